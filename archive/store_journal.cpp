#include "archive/store_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/codepage.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {'V', 'L', 'T', 'J', 'N', 'L', '1', '\n'};
// No entry of a real store comes near this; a larger size is damage, not something to allocate.
constexpr std::uint32_t kMaxPayload = 64u << 20;

std::uint32_t Fnv1a(std::span<const std::uint8_t> b) {
  std::uint32_t h = 2166136261u;
  for (const std::uint8_t c : b) h = (h ^ c) * 16777619u;
  return h;
}

void PutU(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool U(std::uint64_t& v, int bytes) {
    if (b_.size() - pos_ < static_cast<std::size_t>(bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }
  bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    if (b_.size() - pos_ < n) return false;
    out = b_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

bool PlainFileName(const std::string& n) {
  if (n.empty() || n.size() > 255 || n == "." || n == "..") return false;
  return std::none_of(n.begin(), n.end(), [](char c) { return c == '/' || c == '\0'; });
}

bool DecodePayload(std::span<const std::uint8_t> p, JournalEntry& e) {
  Reader r(p);
  std::uint64_t kind = 0, nameSize = 0;
  std::span<const std::uint8_t> name;
  if (!r.U(kind, 1) || !r.U(nameSize, 2) || !r.Bytes(nameSize, name)) return false;
  e.name.assign(name.begin(), name.end());
  std::uint64_t size = 0;
  std::span<const std::uint8_t> old;
  if (kind == JournalEntry::kRegion) {
    std::uint64_t offset = 0, before = 0;
    if (!r.U(offset, 8) || !r.U(before, 8) || !r.U(size, 4) || !r.Bytes(size, old)) return false;
    e.kind = JournalEntry::kRegion;
    e.offset = static_cast<std::int64_t>(offset);
    e.sizeBefore = static_cast<std::int64_t>(before);
    if (e.offset < 0 || e.sizeBefore < 0) return false;
  } else if (kind == JournalEntry::kWholeFile) {
    std::uint64_t existed = 0;
    if (!r.U(existed, 1) || !r.U(size, 4) || !r.Bytes(size, old) || existed > 1) return false;
    e.kind = JournalEntry::kWholeFile;
    e.existed = existed == 1;
  } else {
    return false;
  }
  e.old.assign(old.begin(), old.end());
  return r.AtEnd();
}

// Writes the old bytes of a region back, only from the first to the last byte that differs now (on a
// disk that is full an overwrite in place still succeeds), and cuts the file to its earlier size.
int PutRegionBack(const std::filesystem::path& file, const JournalEntry& e) {
  const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return status::FromErrno(errno);
  std::vector<std::uint8_t> now(e.old.size());
  const ssize_t got = e.old.empty() ? 0 : ::pread(fd, now.data(), now.size(), static_cast<off_t>(e.offset));
  std::size_t first = 0, last = e.old.size();
  if (got == static_cast<ssize_t>(now.size())) {
    while (first < last && now[first] == e.old[first]) ++first;
    while (last > first && now[last - 1] == e.old[last - 1]) --last;
  }
  int s = 0;
  std::size_t done = first;
  while (s == 0 && done < last) {
    const ssize_t n = ::pwrite(fd, e.old.data() + done, last - done, static_cast<off_t>(e.offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) s = status::kWriteError;
    else done += static_cast<std::size_t>(n);
  }
  struct stat st {};
  if (s == 0 && ::fstat(fd, &st) == 0 && st.st_size > e.sizeBefore && ::ftruncate(fd, e.sizeBefore) != 0)
    s = status::kWriteError;
  if (s == 0 && ::fdatasync(fd) != 0) s = status::kWriteError;
  ::close(fd);
  return s;
}

int PutBack(const std::filesystem::path& folder, const JournalEntry& e) {
  const std::filesystem::path file = folder / e.name;
  if (e.kind == JournalEntry::kRegion) return PutRegionBack(file, e);
  if (!e.existed) return DeleteFileIfExists(file);
  return WriteWholeFileAtomic(file, e.old);
}

}  // namespace

std::span<const std::uint8_t> JournalSignature() { return kSignature; }

std::vector<std::uint8_t> EncodeJournalEntry(const JournalEntry& e) {
  std::vector<std::uint8_t> p;
  PutU(p, e.kind, 1);
  PutU(p, e.name.size(), 2);
  for (const char c : e.name) p.push_back(static_cast<std::uint8_t>(c));
  if (e.kind == JournalEntry::kRegion) {
    PutU(p, static_cast<std::uint64_t>(e.offset), 8);
    PutU(p, static_cast<std::uint64_t>(e.sizeBefore), 8);
  } else {
    PutU(p, e.existed ? 1 : 0, 1);
  }
  PutU(p, e.old.size(), 4);
  p.insert(p.end(), e.old.begin(), e.old.end());
  std::vector<std::uint8_t> out;
  out.reserve(p.size() + 8);
  PutU(out, p.size(), 4);
  out.insert(out.end(), p.begin(), p.end());
  PutU(out, Fnv1a(p), 4);
  return out;
}

bool DecodeJournal(std::span<const std::uint8_t> bytes, std::vector<JournalEntry>& entries) {
  entries.clear();
  if (bytes.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return false;
  Reader r(bytes.subspan(kSignature.size()));
  for (;;) {
    std::uint64_t size = 0, sum = 0;
    std::span<const std::uint8_t> payload;
    if (!r.U(size, 4) || size > kMaxPayload || !r.Bytes(size, payload) || !r.U(sum, 4)) return true;
    if (Fnv1a(payload) != sum) return true;
    JournalEntry e;
    if (!DecodePayload(payload, e)) return true;
    if (!PlainFileName(e.name)) return false;
    entries.push_back(std::move(e));
  }
}

int RollBackEntries(const std::filesystem::path& folder, const std::vector<JournalEntry>& entries,
                    std::string* failedFile) {
  int first = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const int s = PutBack(folder, *it);
    if (s == 0 || first != 0) continue;
    first = s;
    if (failedFile != nullptr) *failedFile = it->name;
  }
  return first;
}

StoreRecovery RecoverUnfinishedStore(const std::filesystem::path& folder) {
  StoreRecovery r;
  const std::filesystem::path journal = folder / kStoreJournalName;
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(journal, ec);
  if (ec || !std::filesystem::exists(st)) return r;
  r.result = StoreRecovery::kFailed;
  r.file = kStoreJournalName;
  std::vector<std::uint8_t> bytes;
  if (!std::filesystem::is_regular_file(st)) {
    r.status = status::kAccessDenied;
  } else if ((r.status = ReadWholeFile(journal, bytes)) != 0) {
    return r;
  }
  std::vector<JournalEntry> entries;
  if (r.status != 0 || !DecodeJournal(bytes, entries)) {
    std::filesystem::path aside = journal;
    aside += ".bad";
    if (r.status == 0) r.status = status::kReadError;
    RenameFile(journal, aside);
    return r;
  }
  if ((r.status = RollBackEntries(folder, entries, &r.file)) != 0) return r;
  if ((r.status = DeleteFileIfExists(journal)) != 0) return r;
  r.result = StoreRecovery::kRolledBack;
  r.file.clear();
  return r;
}

std::string StoreRecoveryText(const StoreRecovery& r) {
  switch (r.result) {
    case StoreRecovery::kNone: return {};
    case StoreRecovery::kRolledBack:
      return codepage::Utf8ToAnsi1251(
          "Предыдущее сохранение ЭКГ не было завершено (сбой или аварийное завершение программы). "
          "Архив возвращён к состоянию до начала этого сохранения.");
    case StoreRecovery::kFailed: break;
  }
  return codepage::Utf8ToAnsi1251("Не удалось отменить незавершённое сохранение ЭКГ: " +
                                  status::TextAboutFile(r.status, r.file) +
                                  ". Архив может содержать частично записанное исследование.");
}

}  // namespace veltrum
