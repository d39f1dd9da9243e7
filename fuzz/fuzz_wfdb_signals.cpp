// Fuzz target: the WFDB signal reader, through the files as import-wfdb reads them. Input: [seconds to
// read][header length, 2 bytes][header][signal file]. The signal file is written under the first name the
// header gives when that is a plain file name. Every signal of a file has as many samples as its file
// holds frames (no more than asked for), each a finite number of signal units.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/wfdb/wfdb_reader.h"

namespace {

bool PlainName(const std::string& s) {
  if (s.empty() || s.size() > 64 || s[0] == '.') return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  namespace fs = std::filesystem;
  const fs::path dir = fuzz::Scratch("wfdb_signals");
  fuzz::Input in(data, size);
  const double seconds = in.Byte();
  const std::string text = in.Text(in.Word());
  const auto signal = in.Rest();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  fuzz::Put(dir / "rec.hea", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  tool::WfdbHeader h;
  std::string error;
  if (tool::ParseWfdbHeader(text, h, error) && PlainName(h.signals.front().file))
    fuzz::Put(dir / h.signals.front().file, signal);

  tool::WfdbRecord rec;
  if (!tool::ReadWfdbRecord(dir / "rec.hea", seconds, rec, error)) return 0;
  fuzz::Check(rec.signals.size() == h.signals.size(), "one signal per signal line");
  std::map<std::string, std::size_t> frames;
  for (std::size_t k = 0; k < rec.signals.size(); ++k) {
    const std::size_t n = rec.signals[k].units.size();
    const auto [it, added] = frames.emplace(h.signals[k].file, n);
    fuzz::Check(added || it->second == n, "the signals of a file have the same length");
    fuzz::Check(static_cast<double>(n) <= std::ceil(seconds * h.frequency), "no more than asked for");
    for (double u : rec.signals[k].units) fuzz::Check(std::isfinite(u), "finite signal units");
  }
  return 0;
}
