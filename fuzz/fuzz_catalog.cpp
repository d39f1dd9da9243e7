// Fuzz target: the catalogue load and its filter. Input: [records 0..63][kat.dta shorter by][dgncodes.dta
// shorter by][16 bytes of criteria][dan.dta][kat.dta][dgncodes.dta], each file padded with zeros to its
// length. The list holds entries of the archive only, in number order, exact fits counted right, and
// the chosen examination is one of the list; a refreshed entry keeps all of that true.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "archive/catalog_arr.h"
#include "archive/records.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace veltrum;
namespace fs = std::filesystem;

void PutFile(const fs::path& file, fuzz::Input& in, std::size_t bytes) {
  std::vector<std::uint8_t> b(bytes, 0);
  const auto part = in.Take(bytes);
  std::copy(part.begin(), part.end(), b.begin());
  fuzz::Put(file, b);
}

void CheckList(const TCatalogArr& cat) {
  fuzz::Check(cat.ActualListSize() >= 0 && static_cast<std::uint32_t>(cat.ActualListSize()) <= cat.DBSize(),
              "the list is no longer than the archive");
  int exact = 0, previous = -1;
  for (int i = 0; i < cat.ActualListSize(); ++i) {
    const int index = cat.GetRecIndex(i);
    fuzz::Check(index > previous && static_cast<std::uint32_t>(index) < cat.DBSize(), "entries in number order");
    fuzz::Check(!cat.GetShortInfo(index).FIO.Empty(), "no empty record listed");
    exact += cat.GetExactFit(i) ? 1 : 0;
    previous = index;
  }
  fuzz::Check(exact == cat.ExactFitListSize(), "exact fits counted");
  if (cat.ActualListSize() > 0)
    fuzz::Check(cat.LastNum() == cat.GetRecIndex(cat.LastNumActual()) + 1, "the chosen examination is listed");
  else
    fuzz::Check(cat.LastNum() == -1, "no choice in an empty list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool configured = [] {
    setenv("XDG_CONFIG_HOME", (fuzz::Scratch("catalog") / "config").c_str(), 1);  // the budget is written
    return true;
  }();
  (void)configured;
  fuzz::SilenceMessages();
  const fs::path dir = fuzz::Scratch("catalog") / "DTA";
  fs::create_directories(dir);
  fuzz::Input in(data, size);
  const std::size_t n = in.Byte() % 64;
  const std::size_t katShort = std::min<std::size_t>(in.Byte() % 4, n), dgnShort = std::min<std::size_t>(in.Byte() % 4, n);
  const auto criteriaBytes = in.Take(16);
  fuzz::Input criteria(criteriaBytes.data(), criteriaBytes.size());
  PutFile(dir / "dan.dta", in, n * Ishod::kSize);
  PutFile(dir / "kat.dta", in, (n - katShort) * katal::kSize);
  PutFile(dir / "dgncodes.dta", in, (n - dgnShort) * Zaklu::kSize);

  TCatalogArr cat;
  cat.SetDBPath(dir.string());
  cat.SetMaxErrors(criteria.Byte() % 7);
  const int flags = criteria.Byte();
  cat.SetDBLastNum(static_cast<std::int8_t>(criteria.Byte()));
  cat.SetActive(true);
  fuzz::Check(cat.DBLoaded() && cat.DBSize() == n, "every record of dan.dta loaded");
  CheckList(cat);
  const std::string name = criteria.Text(8).substr(0, flags & 7);
  cat.SetFilter(name, flags & 8 ? "-" : "", flags & 16 ? "DOCTOR" : "", 1900 + criteria.Byte(),
                static_cast<TGender>(flags >> 6 & 1 ? fgFemale : fgAny), flags & 32 ? 46000 : 0, 0);
  cat.SetDinMode(flags & 1);
  TResults results;
  if (const int code = criteria.Byte(); code != 0) results.set(code);
  cat.SetResults(results);
  CheckList(cat);
  cat.LoadOnePacientRec(criteria.Byte() % 70);
  CheckList(cat);
  (void)cat.GetDoctorStr(criteria.Byte()), (void)cat.GetAreaStr(criteria.Byte());
  return 0;
}
