#pragma once
// A store's rollback journal cut right after its first change of one file: what the store leaves when it
// is killed just after that write (a change is made only once its entry is on disk).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/store_journal.h"

namespace veltrum::test_support {

/// The journal's header and entries up to its first record change of `file`; empty when there is none.
inline std::vector<std::uint8_t> CutAfterFirstChangeOf(std::span<const std::uint8_t> journal, const std::string& file) {
  std::vector<JournalEntry> entries;
  if (DecodeJournal(journal, entries) != JournalEnd::kWhole) return {};
  std::vector<std::uint8_t> cut(JournalHeader().begin(), JournalHeader().end());
  for (const JournalEntry& e : entries) {
    const std::vector<std::uint8_t> one = EncodeJournalEntry(e);
    cut.insert(cut.end(), one.begin(), one.end());
    if (e.kind == JournalEntry::kRegion && e.name == file) return cut;
  }
  return {};
}

}  // namespace veltrum::test_support
