// Fuzz target: the rollback journal a crashed store leaves in the data folder. Input: the bytes of
// veltrum.jnl. The folder holds one small record file, a.dta, made anew for each input. Decoding never
// names anything outside the folder, and a recovery that reports success leaves no journal behind.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "archive/store_journal.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace veltrum;
namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SilenceMessages();
  const fs::path dir = fuzz::Scratch("store_journal") / "DTA";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<std::uint8_t> record(64, 7);
  fuzz::Put(dir / "a.dta", record);
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<JournalEntry> entries;
  if (DecodeJournal(bytes, entries))
    for (const JournalEntry& e : entries)
      fuzz::Check(!e.name.empty() && e.name.find('/') == std::string::npos && e.name != "..", "a plain name");
  fuzz::Put(dir / kStoreJournalName, bytes);
  const StoreRecovery r = RecoverUnfinishedStore(dir);
  if (r.result == StoreRecovery::kRolledBack)
    fuzz::Check(!fs::exists(fs::symlink_status(dir / kStoreJournalName)), "a rolled back journal is removed");
  for (const auto& e : fs::directory_iterator(dir.parent_path()))
    fuzz::Check(e.path() == dir, "nothing is written beside the folder");
  return 0;
}
