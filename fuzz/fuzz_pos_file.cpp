// Fuzz target: the last-number file and its check against the archive. Input: [which of pos.dta,
// pos_1.dta, pos_2.dta exist (bits 0..2)][length of each (mod 21)][their bytes]. The folder also holds
// a small archive of three examinations on three days. Loading never fails hard, a number in doubt is
// replaced only by an examination of the archive, and a save that reports success is read back.
#include <cstdint>
#include <filesystem>

#include "archive/archive_maker.h"
#include "archive/last_num_check.h"
#include "archive/pos_obj.h"
#include "archive/records.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_names.h"

namespace {

using namespace veltrum;
namespace fs = std::filesystem;

constexpr int kArchiveSize = 5;

const fs::path& Archive() {
  static const fs::path dir = [] {
    const fs::path d = fuzz::Scratch("pos_file") / "DTA";
    std::string error;
    fuzz::Check(MakeArchive(d, kArchiveSize, error) == kMakeArchiveOk, "archive made");
    for (int n = 1; n <= 3; ++n) {
      std::array<std::uint8_t, Ishod::kSize> ish{};
      Ishod r;
      r.FIO.Assign("PATIENT " + std::to_string(n));
      r.Encode(ish.data());
      WriteRecord(d / "dan.dta", n - 1, ish);
      std::array<std::uint8_t, katal::kSize> kat{};
      katal k;
      k.Godv = 24;
      k.Mesv = 3;
      k.DenV = static_cast<std::uint8_t>(n);
      k.Encode(kat.data());
      WriteRecord(d / "kat.dta", n - 1, kat);
    }
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SilenceMessages();
  const fs::path& dir = Archive();
  fuzz::Input in(data, size);
  const int mask = in.Byte();
  const std::string_view names[3] = {files::kPos, files::kPos1, files::kPos2};
  std::size_t lengths[3];
  for (auto& l : lengths) l = in.Byte() % 21;
  for (const auto& n : {files::kPos, files::kPos1, files::kPos2, files::kPosTmp}) fs::remove(dir / n);
  for (int i = 0; i < 3; ++i)
    if (mask & (1 << i)) fuzz::Put(dir / names[i], in.Take(lengths[i]));

  TPosObj pos;
  pos.SetMaxNum(kArchiveSize);
  pos.SetPath(dir.string());
  const std::int32_t loaded = pos.Num();
  const LastNumCheck check = CheckLastNum(pos, dir.string());
  fuzz::Check(check.loaded == loaded, "the check reports the number loaded");
  if (check.replaced) fuzz::Check(pos.Num() >= 1 && pos.Num() <= 3, "a replaced number is a stored examination");
  else fuzz::Check(pos.Num() == loaded, "an unreplaced number is kept");
  (void)pos.Date();
  pos.IncLastNum();
  fuzz::Check(pos.Num() >= 1 && pos.Num() <= kArchiveSize, "the next number lies in the archive");
  const std::int32_t next = pos.Num();
  if (pos.Save() == 0) {
    TPosObj again;
    again.SetPath(dir.string());
    fuzz::Check(again.Loaded() == lsLoaded && again.Num() == next, "a saved number is read back from pos.dta");
  }
  return 0;
}
