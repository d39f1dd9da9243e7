/*
 * Gives a view of the data folder as it will be partway through a rollback, without writing
 * anything. The files on disk are the base; PutWhole and PutRegion lay old contents over them in
 * memory, and reads consult that layer before the disk. Entries must go in from last to first,
 * since each stands for an older state than those already there. SlotParts and LastNumberParts
 * turn the view into sizes and digests to compare. TargetOf separately sorts file names into the
 * kinds a store writes.
 */
#include "archive/store_journal_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "archive/glob.h"
#include "archive/records.h"
#include "archive/slot_records.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum::journal {
namespace {

namespace fs = std::filesystem;

struct RecordFile {
  std::string_view name;
  std::size_t recordSize;
};

// The record files of a slot, in the order of a slot entry's parts.
constexpr std::array<RecordFile, 8> kRecordFiles = {{
    {files::kDan, Ishod::kSize},
    {files::kDan2, ishod_d::kSize},
    {files::kKat, katal::kSize},
    {files::kOtv, Otved::kSize},
    {files::kDgnCodes, Zaklu::kSize},
    {files::kEkg2, sizeof(tarr3)},
    {files::kEkgd, sizeof(tarrd)},
    {files::kEkgp, sizeof(tarrp)},
}};

// The files of one examination of its own (its doctor's conclusion, a consultation's sender).
constexpr std::array<std::string_view, 2> kNumberedPrefixes = {"d", "travon"};

// A file name "<prefix><N>.dta" with N a number without leading zeros; N, or 0.
std::int64_t NumberedName(const std::string& lower, std::string_view prefix) {
  // At least one character must lie between the prefix and ".dta", so digits[0] below exists:
  // "d.dta" ends here.
  if (lower.size() <= prefix.size() + 4 || lower.compare(0, prefix.size(), prefix) != 0 ||
      lower.compare(lower.size() - 4, 4, ".dta") != 0)
    return 0;
  const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - 4);
  // Seven digits at most keep std::stoll from overflowing; "d12.dta" gives 12, while "d012.dta"
  // and "dan.dta" give 0.
  if (digits.size() > 7 || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoll(digits);
}

}  // namespace

FileNow StatOf(const fs::path& file) {
  struct stat st {};
  FileNow f;
  // Whatever makes lstat fail, the file counts as absent.
  if (::lstat(file.c_str(), &st) != 0) return f;
  f.exists = true;
  f.regular = S_ISREG(st.st_mode);
  f.size = st.st_size;
  return f;
}

std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::optional<Target> TargetOf(const std::string& name) {
  const std::string lower = Lower(name);
  for (const auto& [file, size] : kRecordFiles)
    if (lower == Lower(std::string(file))) return Target{Target::kRecordFile, size, 0};
  for (const std::string_view pos : {files::kPos, files::kPos1, files::kPos2})
    if (lower == pos) return Target{Target::kPosFile, 0, 0};
  for (const std::string_view prefix : kNumberedPrefixes)
    if (const std::int64_t n = NumberedName(lower, prefix); n > 0) return Target{Target::kNumberedFile, 0, n};
  return std::nullopt;
}

FolderView::FolderView(fs::path folder) : folder_(std::move(folder)) {
  // A listing error ends the loop without a report; OnDisk then uses unlisted names as the caller
  // spelled them. Of two names differing only in case, emplace keeps the first listed.
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    names_.emplace(Lower(name), name);
  }
}

fs::path FolderView::OnDisk(const std::string& name) const {
  const auto it = names_.find(Lower(name));
  return folder_ / (it != names_.end() ? it->second : name);
}

FileNow FolderView::Stat(const std::string& name) const {
  const std::string key = Lower(name);
  FileNow f = StatOf(OnDisk(name));
  // Content put back replaces what lstat saw, even a link; nullopt means the file will not exist.
  if (const auto it = wholes_.find(key); it != wholes_.end()) {
    f.exists = it->second.has_value();
    f.regular = true;
    f.size = f.exists ? static_cast<std::int64_t>(it->second->size()) : 0;
  }
  // Putting records back can only shorten a file: 300 bytes with a size before of 200 gives 200,
  // while 150 stays 150.
  if (const auto it = sizes_.find(key); it != sizes_.end() && f.exists) f.size = std::min(f.size, it->second);
  return f;
}

int FolderView::Region(const std::string& name, std::int64_t offset, std::size_t size, Bytes& out) const {
  const std::string key = Lower(name);
  const std::int64_t fileSize = Stat(name).size;
  // With 250 bytes in the file, a 100-byte record at 200 yields 50 and one at 300 yields 0.
  const auto within = static_cast<std::size_t>(std::clamp<std::int64_t>(fileSize - offset, 0, static_cast<std::int64_t>(size)));
  out.clear();
  // A record is found by its exact start. Regions come before wholes_ because PutWhole drops those
  // put in before it, so any still here are from older entries.
  if (const auto it = regions_.find({key, offset}); it != regions_.end()) {
    out.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(std::min(within, it->second.size())));
    return 0;
  }
  if (within == 0) return 0;
  if (const auto it = wholes_.find(key); it != wholes_.end()) {
    const Bytes& content = it->second.value();  // a file that will be gone has size 0
    out.assign(content.begin() + offset, content.begin() + offset + static_cast<std::ptrdiff_t>(within));
    return 0;
  }
  return ReadRegion(OnDisk(name), offset, within, ShortRead::kFileEnds, out);
}

int FolderView::Whole(const std::string& name, Bytes& out) const {
  const std::string key = Lower(name);
  const FileNow f = Stat(name);
  out.clear();
  if (!f.exists) return 0;
  const auto size = static_cast<std::size_t>(f.size);
  if (const auto it = wholes_.find(key); it != wholes_.end()) {
    // The size from Stat can be smaller than the kept content, when a PutRegion after the PutWhole
    // shortened the file.
    out.assign(it->second->begin(), it->second->begin() + static_cast<std::ptrdiff_t>(size));
  } else if (const int s = ReadRegion(OnDisk(name), 0, size, ShortRead::kFileEnds, out); s != 0) {
    return s;
  }
  // The records put back since.
  for (auto it = regions_.lower_bound({key, 0}); it != regions_.end() && it->first.first == key; ++it) {
    const auto at = static_cast<std::size_t>(it->first.second);
    for (std::size_t i = 0; i < it->second.size() && at + i < out.size(); ++i) out[at + i] = it->second[i];
  }
  return 0;
}

void FolderView::PutRegion(const std::string& name, std::int64_t offset, const Bytes& old, std::int64_t sizeBefore) {
  const std::string key = Lower(name);
  // A second entry for the same record replaces the first: in the backward walk it carries the
  // older bytes.
  regions_[{key, offset}] = old;
  auto [it, made] = sizes_.emplace(key, sizeBefore);
  // The smallest size wins: 300, then 200, leaves 200.
  if (!made) it->second = std::min(it->second, sizeBefore);
}

// A whole file put back stands for every record of it put back later in the walk.
void FolderView::PutWhole(const std::string& name, std::optional<Bytes> content) {
  const std::string key = Lower(name);
  // key + '\0' is the smallest string above key, so the range covers this file's offsets from 0 up
  // and no other name.
  regions_.erase(regions_.lower_bound({key, 0}), regions_.lower_bound({key + '\0', 0}));
  sizes_.erase(key);
  wholes_[key] = std::move(content);
}

JournalPart FolderView::RecordPart(const std::string& name, std::int64_t offset, std::size_t size) const {
  const FileNow f = Stat(name);
  if (!f.exists) return {JournalPart::kMissing, 0, 0};
  if (!f.regular) return {JournalPart::kOther, 0, 0};
  Bytes bytes;
  if (Region(name, offset, size, bytes) != 0) return {JournalPart::kUnreadable, 0, 0};
  // A file that ends before the record gives kFile with size 0, which differs from kMissing.
  return {JournalPart::kFile, bytes.size(), ContentDigest(bytes)};
}

JournalPart FolderView::WholePart(const std::string& name) const {
  const FileNow f = Stat(name);
  if (!f.exists) return {JournalPart::kMissing, 0, 0};
  // The 64 MiB limit is tested before Whole allocates a buffer for the content.
  if (!f.regular || f.size > static_cast<std::int64_t>(kMaxJournalPayload)) return {JournalPart::kOther, 0, 0};
  Bytes bytes;
  if (Whole(name, bytes) != 0) return {JournalPart::kUnreadable, 0, 0};
  return {JournalPart::kFile, bytes.size(), ContentDigest(bytes)};
}

// A name's position decides how SlotParts reads it, so the record files must come first, in the
// order of kRecordFiles.
std::vector<std::string> FolderView::SlotPartNames(std::int64_t number) {
  std::vector<std::string> names;
  for (const RecordFile& f : kRecordFiles) names.emplace_back(f.name);
  names.push_back(SlotPartFile(TSlotPart::DoctorDecision, static_cast<std::int32_t>(number)));
  names.push_back(TravonFile(static_cast<std::int32_t>(number)));
  return names;
}

std::vector<std::string> FolderView::LastNumberNames() { return {std::string(files::kPos), std::string(files::kPos1), std::string(files::kPos2)}; }

std::vector<JournalPart> FolderView::SlotParts(std::int64_t number) const {
  const std::vector<std::string> names = SlotPartNames(number);
  std::vector<JournalPart> parts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Numbers start at 1: with 100-byte records, slot 3 begins at offset 200. Names past
    // kRecordFiles are read whole.
    parts.push_back(i < kRecordFiles.size() ? RecordPart(names[i], (number - 1) * static_cast<std::int64_t>(kRecordFiles[i].recordSize),
                                                         kRecordFiles[i].recordSize)
                                            : WholePart(names[i]));
  }
  return parts;
}

std::vector<JournalPart> FolderView::LastNumberParts() const {
  std::vector<JournalPart> parts;
  for (const std::string& name : LastNumberNames()) parts.push_back(WholePart(name));
  return parts;
}

}  // namespace veltrum::journal
