// Fuzz target: LoadDecision, the reading of the conclusion file t_zakl.txt into the three lists.
// Input: the file. Every listed line is a text line (more than 2 characters) with a style 0..3, and
// there are no more of them than lines in the file.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "archive/archive_maker.h"
#include "archive/veltrum_ecg_db.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace veltrum;

TVeltrumECG_DB& Database() {
  static const std::unique_ptr<TVeltrumECG_DB> db = [] {
    const std::filesystem::path dir = fuzz::Scratch("decision") / "DTA";
    std::string error;
    fuzz::Check(MakeArchive(dir, 1, error) == kMakeArchiveOk, "archive made");
    auto d = std::make_unique<TVeltrumECG_DB>();
    d->SetDBPath(dir.string());
    return d;
  }();
  return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SilenceMessages();
  TVeltrumECG_DB& db = Database();
  fuzz::Put(std::filesystem::path(db.DBPath()) / "t_zakl.txt", {data, size});
  db.LoadDecision();
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i < size; ++i) lineEnds += data[i] == '\n' || data[i] == '\r' ? 1 : 0;
  std::size_t listed = 0;
  for (const DecisionList* list : {&db.DMain, &db.DDin, &db.DRecom}) {
    for (const DecisionLine& l : *list) {
      fuzz::Check(l.text.size() > 2, "a listed line is a text line");
      fuzz::Check(l.style >= 0 && l.style <= 3, "a style is 0..3");
      fuzz::Check(l.text.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
    }
    listed += list->size();
  }
  fuzz::Check(listed <= lineEnds + 1, "no more lines listed than the file holds");
  return 0;
}
