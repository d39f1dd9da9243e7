// Fuzz target: the rollback journal a crashed store leaves in the data folder. Input: the bytes of
// veltrum.jnl. The folder holds one passport record file, dan.dta, made anew for each input. Decoding
// never names anything outside the folder (an entry that says what the folder held names no file), a recovery that reports success leaves no journal behind, and
// one that sets the journal aside leaves dan.dta as it was.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "archive/store_journal.h"
#include "fuzz/fuzz_support.h"
#include "platform/record_file.h"

namespace {

using namespace veltrum;
namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SilenceMessages();
  const fs::path dir = fuzz::Scratch("store_journal") / "DTA";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<std::uint8_t> record(2 * 142, 7);
  fuzz::Put(dir / "dan.dta", record);
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<JournalEntry> entries;
  DecodeJournal(bytes, entries);
  for (const JournalEntry& e : entries) {
    const bool snapshot = e.kind == JournalEntry::kSlot || e.kind == JournalEntry::kLastNumbers;
    fuzz::Check(snapshot ? e.name.empty() : !e.name.empty() && e.name.find('/') == std::string::npos && e.name != "..",
                "a plain name");
  }
  fuzz::Put(dir / kStoreJournalName, bytes);
  const StoreRecovery r = RecoverUnfinishedStore(dir);
  if (r.result == StoreRecovery::kRolledBack)
    fuzz::Check(!fs::exists(fs::symlink_status(dir / kStoreJournalName)), "a rolled back journal is removed");
  if (r.result == StoreRecovery::kSetAside) {
    std::vector<std::uint8_t> now;
    ReadWholeFile(dir / "dan.dta", now);
    fuzz::Check(now == record, "a journal set aside changes nothing");
  }
  for (const auto& e : fs::directory_iterator(dir.parent_path()))
    fuzz::Check(e.path() == dir, "nothing is written beside the folder");
  return 0;
}
