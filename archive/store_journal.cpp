#include "archive/store_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>

#include "archive/blank_records.h"
#include "archive/glob.h"
#include "archive/records.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kSignature = {'V', 'L', 'T', 'J', 'N', 'L', '2', '\n'};
// No entry of a real store comes near this; a larger size is damage, not something to allocate.
constexpr std::uint32_t kMaxPayload = 64u << 20;
// The last-number files hold one 10-byte record; anything much larger is no such file.
constexpr std::size_t kMaxPosFile = 4096;

std::uint32_t Fnv1a(std::span<const std::uint8_t> b) {
  std::uint32_t h = 2166136261u;
  for (const std::uint8_t c : b) h = (h ^ c) * 16777619u;
  return h;
}

void PutU(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutBytes(Bytes& out, const Bytes& b) {
  PutU(out, b.size(), 4);
  out.insert(out.end(), b.begin(), b.end());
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
  bool Sized(Bytes& out) {
    std::uint64_t n = 0;
    if (!U(n, 4) || b_.size() - pos_ < n) return false;
    out.assign(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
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

void PutAfter(Bytes& p, const JournalEntry& e) {
  PutU(p, e.after, 1);
  if (e.after == JournalEntry::kBytes) PutBytes(p, e.now);
  if (e.after == JournalEntry::kDigest) {
    PutU(p, e.nowSize, 8);
    PutU(p, e.nowDigest, 8);
  }
}

bool GetAfter(Reader& r, JournalEntry& e) {
  std::uint64_t after = 0;
  if (!r.U(after, 1) || after > JournalEntry::kLater) return false;
  e.after = static_cast<JournalEntry::After>(after);
  if (e.after == JournalEntry::kBytes) return r.Sized(e.now);
  if (e.after == JournalEntry::kDigest) return r.U(e.nowSize, 8) && r.U(e.nowDigest, 8);
  return true;
}

bool DecodePayload(std::span<const std::uint8_t> p, JournalEntry& e) {
  Reader r(p);
  std::uint64_t kind = 0, nameSize = 0;
  if (!r.U(kind, 1) || !r.U(nameSize, 2)) return false;
  Bytes name;
  if (p.size() < 3 + nameSize) return false;
  name.assign(p.begin() + 3, p.begin() + 3 + static_cast<std::ptrdiff_t>(nameSize));
  Reader rest(p.subspan(3 + nameSize));
  e.name.assign(name.begin(), name.end());
  if (kind == JournalEntry::kRegion) {
    std::uint64_t offset = 0, before = 0;
    if (!rest.U(offset, 8) || !rest.U(before, 8) || !rest.Sized(e.old) || !rest.Sized(e.now)) return false;
    e.kind = JournalEntry::kRegion;
    e.offset = static_cast<std::int64_t>(offset);
    e.sizeBefore = static_cast<std::int64_t>(before);
    if (e.offset < 0 || e.sizeBefore < 0) return false;
  } else if (kind == JournalEntry::kWholeFile) {
    std::uint64_t existed = 0;
    if (!rest.U(existed, 1) || existed > 1 || !rest.Sized(e.old) || !GetAfter(rest, e)) return false;
    e.kind = JournalEntry::kWholeFile;
    e.existed = existed == 1;
  } else if (kind == JournalEntry::kMade) {
    e.kind = JournalEntry::kMade;
    if (!GetAfter(rest, e) || (e.after != JournalEntry::kGone && e.after != JournalEntry::kDigest)) return false;
  } else {
    return false;
  }
  return rest.AtEnd();
}

// ---- Reading a journal an entry at a time.

// Reads n bytes at an offset of the journal; false when they are not all there.
using ReadFn = std::function<bool(std::uint64_t at, std::size_t n, std::uint8_t* out)>;

enum class EntryRead { kEntry, kEnd, kDamaged };

// The entry at `at` of a journal of `total` bytes; `next` is where the following one starts.
EntryRead ReadEntryAt(const ReadFn& read, std::uint64_t total, std::uint64_t at, JournalEntry& e, std::uint64_t& next) {
  if (total - at < 4) return EntryRead::kEnd;
  std::uint8_t head[4];
  if (!read(at, 4, head)) return EntryRead::kDamaged;
  const std::uint32_t size = head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::uint32_t>(head[3]) << 24;
  if (size > kMaxPayload) return EntryRead::kDamaged;
  const std::uint64_t end = at + 4 + size + 4;
  if (end > total) return EntryRead::kEnd;  // cut short while it was written
  Bytes payload(size + 4u);
  if (!read(at + 4, payload.size(), payload.data())) return EntryRead::kDamaged;
  const std::span<const std::uint8_t> body(payload.data(), size);
  const std::uint32_t sum = payload[size] | payload[size + 1] << 8 | payload[size + 2] << 16 |
                            static_cast<std::uint32_t>(payload[size + 3]) << 24;
  // A wrong checksum on the last entry is a write cut short (its change was never made); on an entry
  // with more after it, damage.
  if (Fnv1a(body) != sum) return end == total ? EntryRead::kEnd : EntryRead::kDamaged;
  e = JournalEntry{};
  if (!DecodePayload(body, e) || !PlainFileName(e.name)) return EntryRead::kDamaged;
  next = end;
  return EntryRead::kEntry;
}

// Whether bytes start a journal: kWhole for ours, kForeign for anything else, and `empty` when they
// end inside the signature (a store that died as it made the journal).
JournalEnd SignatureOf(std::span<const std::uint8_t> head, std::uint64_t total, bool& empty) {
  empty = total < kSignature.size() && std::equal(head.begin(), head.end(), kSignature.begin());
  if (empty) return JournalEnd::kWhole;
  if (head.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), head.begin()))
    return JournalEnd::kForeign;
  return JournalEnd::kWhole;
}

// ---- What a store writes, and how.

struct Target {
  enum Kind { kRecordFile, kPosFile, kNumberedFile } kind;
  std::size_t recordSize = 0;  ///< kRecordFile
  std::int64_t number = 0;     ///< kNumberedFile: the examination it belongs to
};

std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// A file name "<prefix><N>.dta" with N a number without leading zeros; N, or 0.
std::int64_t NumberedName(const std::string& lower, std::string_view prefix) {
  if (lower.size() <= prefix.size() + 4 || lower.compare(0, prefix.size(), prefix) != 0 ||
      lower.compare(lower.size() - 4, 4, ".dta") != 0)
    return 0;
  const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - 4);
  if (digits.size() > 7 || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoll(digits);
}

std::optional<Target> TargetOf(const std::string& name) {
  static const std::array<std::pair<std::string_view, std::size_t>, 8> kRecordFiles = {{
      {files::kDan, Ishod::kSize},
      {files::kDan2, ishod_d::kSize},
      {files::kKat, katal::kSize},
      {files::kOtv, Otved::kSize},
      {files::kDgnCodes, Zaklu::kSize},
      {files::kEkg2, sizeof(tarr3)},
      {files::kEkgd, sizeof(tarrd)},
      {files::kEkgp, sizeof(tarrp)},
  }};
  const std::string lower = Lower(name);
  for (const auto& [file, size] : kRecordFiles)
    if (lower == Lower(std::string(file))) return Target{Target::kRecordFile, size, 0};
  for (const std::string_view pos : {files::kPos, files::kPos1, files::kPos2})
    if (lower == pos) return Target{Target::kPosFile, 0, 0};
  for (const std::string_view prefix : {"d", "travon"})
    if (const std::int64_t n = NumberedName(lower, prefix); n > 0) return Target{Target::kNumberedFile, 0, n};
  return std::nullopt;
}

// ---- The files as they are now, or as they would be once the later entries are put back.

struct FileNow {
  bool exists = false;
  bool regular = true;
  std::int64_t size = 0;
};

FileNow StatOf(const fs::path& file) {
  struct stat st {};
  FileNow f;
  if (::lstat(file.c_str(), &st) != 0) return f;
  f.exists = true;
  f.regular = S_ISREG(st.st_mode);
  f.size = st.st_size;
  return f;
}

// Reads `size` bytes at `offset` (fewer where the file ends), never through a link.
int ReadAt(const fs::path& file, std::int64_t offset, std::size_t size, Bytes& out) {
  out.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return status::FromErrno(errno);
  out.resize(size);
  std::size_t done = 0;
  int s = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s = status::kReadError;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  ::close(fd);
  return s;
}

// Every byte is the old or the new one (a write, or a putting back, cut short mixes the two).
bool OldOrNew(const Bytes& present, const Bytes& old, const Bytes& now) {
  for (std::size_t i = 0; i < present.size(); ++i) {
    const bool isOld = i < old.size() && present[i] == old[i];
    const bool isNew = i < now.size() && present[i] == now[i];
    if (!isOld && !isNew) return false;
  }
  return true;
}

// The view of the folder during the proof, walked from the last entry to the first: where a later
// entry touches the same file, the file is taken as it will be once that entry is put back.
class FolderView {
 public:
  explicit FolderView(fs::path folder) : folder_(std::move(folder)) {}

  FileNow Stat(const std::string& name) {
    FileNow f = StatOf(folder_ / name);
    if (const auto it = sizes_.find(name); it != sizes_.end() && f.exists) f.size = std::min(f.size, it->second);
    if (const auto it = wholes_.find(name); it != wholes_.end()) {
      f.exists = it->second.has_value();
      f.regular = true;
      f.size = f.exists ? static_cast<std::int64_t>(it->second->size()) : 0;
    }
    return f;
  }
  int Region(const std::string& name, std::int64_t offset, std::size_t size, std::int64_t fileSize, Bytes& out) {
    if (const auto it = regions_.find({name, offset}); it != regions_.end()) {
      out = it->second;
      out.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(fileSize - offset, 0, static_cast<std::int64_t>(size))));
      return 0;
    }
    if (offset >= fileSize) {
      out.clear();
      return 0;
    }
    return ReadAt(folder_ / name, offset, static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), fileSize - offset)), out);
  }
  int Whole(const std::string& name, Bytes& out) {
    if (const auto it = wholes_.find(name); it != wholes_.end()) {
      out = it->second.value_or(Bytes{});
      return 0;
    }
    return ReadAt(folder_ / name, 0, static_cast<std::size_t>(StatOf(folder_ / name).size), out);
  }
  void PutRegion(const std::string& name, std::int64_t offset, const Bytes& old, std::int64_t sizeBefore) {
    regions_[{name, offset}] = old;
    auto [it, made] = sizes_.emplace(name, sizeBefore);
    if (!made) it->second = std::min(it->second, sizeBefore);
  }
  void PutWhole(const std::string& name, std::optional<Bytes> content) { wholes_[name] = std::move(content); }

 private:
  fs::path folder_;
  std::map<std::string, std::int64_t> sizes_;
  std::map<std::pair<std::string, std::int64_t>, Bytes> regions_;
  std::map<std::string, std::optional<Bytes>> wholes_;
};

// ---- One journal on disk.

class JournalOnDisk {
 public:
  explicit JournalOnDisk(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      regular_ = errno != ELOOP;
      status_ = status::FromErrno(errno);
      return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      regular_ = false;
      status_ = status::kAccessDenied;
      return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~JournalOnDisk() {
    if (fd_ >= 0) ::close(fd_);
  }
  JournalOnDisk(const JournalOnDisk&) = delete;
  JournalOnDisk& operator=(const JournalOnDisk&) = delete;

  int Status() const { return status_; }
  /// False for a folder, a link or another entry that is no regular file.
  bool Regular() const { return regular_; }
  std::uint64_t Size() const { return size_; }
  ReadFn Reader() const {
    return [this](std::uint64_t at, std::size_t n, std::uint8_t* out) {
      std::size_t done = 0;
      while (done < n) {
        const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
      }
      return true;
    };
  }

 private:
  int fd_ = -1;
  int status_ = 0;
  bool regular_ = true;
  std::uint64_t size_ = 0;
};

// Where each entry of a journal starts, and what was made of each whole file announced for later.
struct JournalIndex {
  struct Item {
    std::uint64_t at = 0;
    JournalEntry::Kind kind = JournalEntry::kRegion;
    std::string key;  ///< the file, and for a record its offset
  };
  std::vector<Item> items;
  std::map<std::size_t, JournalEntry> made;  ///< index of a kLater whole-file entry → its kMade entry
  std::map<std::string, int> uses;           ///< entries per key
};

std::string KeyOf(const JournalEntry& e) {
  return Lower(e.name) + (e.kind == JournalEntry::kRegion ? "@" + std::to_string(e.offset) : std::string());
}

struct Verdict {
  bool ok = true;
  std::string reason;  ///< UTF-8, for the user
  bool Fail(std::string why) {
    if (ok) reason = std::move(why);
    ok = false;
    return false;
  }
};

// Reads the whole journal once: its entries' places, and whether it ends as a journal of ours does.
JournalEnd IndexJournal(const ReadFn& read, std::uint64_t total, JournalIndex& index, Verdict& v) {
  std::uint8_t head[kSignature.size()] = {};
  const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(total, kSignature.size()));
  const auto fail = [&v](const char* why, JournalEnd end) {
    v.Fail(why);
    return end;
  };
  if (!read(0, headSize, head)) return fail("журнал не читается", JournalEnd::kDamaged);
  bool empty = false;
  if (SignatureOf(std::span(head, headSize), total, empty) == JournalEnd::kForeign)
    return fail("это не журнал этой версии программы", JournalEnd::kForeign);
  if (empty) return JournalEnd::kWhole;
  std::map<std::string, std::size_t> later;  // a whole file announced for later → its entry
  for (std::uint64_t at = kSignature.size();;) {
    JournalEntry e;
    std::uint64_t next = 0;
    const EntryRead r = ReadEntryAt(read, total, at, e, next);
    if (r == EntryRead::kEnd) return JournalEnd::kWhole;
    if (r == EntryRead::kDamaged) return fail("запись журнала повреждена", JournalEnd::kDamaged);
    const std::string key = KeyOf(e);
    if (e.kind == JournalEntry::kMade) {
      const auto it = later.find(key);
      if (it == later.end()) return fail("запись журнала повреждена", JournalEnd::kDamaged);
      index.made[it->second] = e;
      later.erase(it);
    } else {
      if (e.kind == JournalEntry::kWholeFile && e.after == JournalEntry::kLater) later[key] = index.items.size();
      index.items.push_back({at, e.kind, key});
      ++index.uses[key];
    }
    at = next;
  }
}

// The archive's size, from its passport file (0 when it cannot be told).
std::int64_t ArchiveSize(const fs::path& folder) {
  std::int64_t count = 0;
  if (!FileExistsInFolder(folder, files::kDan) || RecordCount(ResolveInFolder(folder, files::kDan), Ishod::kSize, count) != 0)
    return 0;
  return count;
}

bool ProveRegion(FolderView& view, const JournalEntry& e, const Target& t, Verdict& v) {
  const auto R = static_cast<std::int64_t>(t.recordSize);
  const std::size_t oldSize = static_cast<std::size_t>(std::clamp<std::int64_t>(e.sizeBefore - e.offset, 0, R));
  if (t.kind != Target::kRecordFile || e.now.size() != t.recordSize || e.offset % R != 0 || e.old.size() != oldSize)
    return v.Fail("запись журнала не совпадает с записями файла " + e.name);
  const FileNow f = view.Stat(e.name);
  if (!f.exists || !f.regular) return v.Fail("файла " + e.name + " нет в папке");
  if (e.sizeBefore > f.size || f.size > std::max(e.sizeBefore, e.offset + R))
    return v.Fail("запись журнала выходит за пределы файла " + e.name);
  Bytes present;
  if (view.Region(e.name, e.offset, t.recordSize, f.size, present) != 0) return v.Fail("файл " + e.name + " не читается");
  if (!OldOrNew(present, e.old, e.now)) return v.Fail("файл " + e.name + " не совпадает с журналом");
  return true;
}

// The content a whole-file entry's change leaves matches `present`.
bool IsAfter(const JournalEntry& e, const std::optional<JournalEntry>& made, bool exists, const Bytes& present) {
  const JournalEntry& a = e.after == JournalEntry::kLater && made ? *made : e;
  switch (a.after) {
    case JournalEntry::kGone: return !exists;
    case JournalEntry::kBytes: return exists && present == a.now;
    case JournalEntry::kDigest: return exists && present.size() == a.nowSize && ContentDigest(present) == a.nowDigest;
    case JournalEntry::kLater: return false;
  }
  return false;
}

// Every record of the file is the blank one a new record file is made of.
bool BlankRecordFile(FolderView& view, const std::string& name, std::size_t recordSize, std::int64_t size) {
  if (size % static_cast<std::int64_t>(recordSize) != 0) return false;
  Bytes blank(recordSize), rec;
  for (std::int64_t n = 1; n * static_cast<std::int64_t>(recordSize) <= size; ++n) {
    if (view.Region(name, (n - 1) * static_cast<std::int64_t>(recordSize), recordSize, size, rec) != 0) return false;
    BlankRecord(name, static_cast<std::int32_t>(n), blank);
    if (rec != blank) return false;
  }
  return true;
}

bool ProveWholeFile(FolderView& view, const JournalEntry& e, const std::optional<JournalEntry>& made, const Target& t,
                    std::int64_t archiveSize, Verdict& v) {
  const std::string bounds = "запись журнала выходит за пределы файла " + e.name;
  if (t.kind == Target::kNumberedFile && archiveSize > 0 && t.number > archiveSize) return v.Fail(bounds);
  if (t.kind == Target::kPosFile && (e.old.size() > kMaxPosFile || e.now.size() > kMaxPosFile)) return v.Fail(bounds);
  const FileNow f = view.Stat(e.name);
  if (f.exists && !f.regular) return v.Fail("файл " + e.name + " не является обычным файлом");
  if (t.kind == Target::kRecordFile) {
    // A store never removes, cuts or grows a record file by a whole-file change. One it made (a blank
    // record file of a new destination) is removed again only while it holds nothing but blank records.
    if (!e.existed) {
      if (!f.exists || BlankRecordFile(view, e.name, t.recordSize, f.size)) return true;
      return v.Fail("файл " + e.name + " не совпадает с журналом");
    }
    const bool sameSize = e.after == JournalEntry::kBytes ? e.now.size() == e.old.size()
                          : e.after == JournalEntry::kDigest ? e.nowSize == e.old.size()
                                                             : e.after == JournalEntry::kLater;
    if (!sameSize || e.old.size() % t.recordSize != 0 || !f.exists || f.size != static_cast<std::int64_t>(e.old.size()))
      return v.Fail(bounds);
  }
  if (f.size > static_cast<std::int64_t>(kMaxPayload)) return v.Fail(bounds);
  Bytes present;
  if (f.exists && view.Whole(e.name, present) != 0) return v.Fail("файл " + e.name + " не читается");
  if (f.exists == e.existed && (!f.exists || present == e.old)) return true;  // not changed, or put back
  if (IsAfter(e, made, f.exists, present)) return true;
  // The last-number files go away for a moment while they are rotated.
  if (t.kind == Target::kPosFile && !f.exists) return true;
  // Put back in place and cut short: each byte old or new.
  if (e.existed && f.exists && e.after == JournalEntry::kBytes &&
      (present.size() == e.old.size() || present.size() == e.now.size()) && OldOrNew(present, e.old, e.now))
    return true;
  return v.Fail("файл " + e.name + " не совпадает с журналом");
}

// ---- Putting back.

// Writes `want` over the file's bytes from `offset` in place, only where they differ (a disk that is
// full still takes an overwrite), then cuts the file to `cutTo` when it is longer (-1: no cut).
int PutBackInPlace(const fs::path& file, std::int64_t offset, const Bytes& want, std::int64_t cutTo) {
  // What already holds its old bytes is not opened for writing (a file that refused the change may
  // refuse that too).
  Bytes present;
  const FileNow f = StatOf(file);
  if (f.exists && f.regular && ReadAt(file, offset, want.size(), present) == 0 && present == want &&
      (cutTo < 0 || f.size <= cutTo))
    return 0;
  const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return status::FromErrno(errno);
  Bytes now(want.size());
  const ssize_t got = want.empty() ? 0 : ::pread(fd, now.data(), now.size(), static_cast<off_t>(offset));
  std::size_t first = 0, last = want.size();
  if (got == static_cast<ssize_t>(now.size())) {
    while (first < last && now[first] == want[first]) ++first;
    while (last > first && now[last - 1] == want[last - 1]) --last;
  }
  int s = 0;
  for (std::size_t done = first; s == 0 && done < last;) {
    const ssize_t n = ::pwrite(fd, want.data() + done, last - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) s = status::kWriteError;
    else done += static_cast<std::size_t>(n);
  }
  struct stat st {};
  if (s == 0 && cutTo >= 0 && ::fstat(fd, &st) == 0 && st.st_size > cutTo && ::ftruncate(fd, cutTo) != 0)
    s = status::kWriteError;
  if (s == 0 && ::fdatasync(fd) != 0) s = status::kWriteError;
  ::close(fd);
  return s;
}

int PutBack(const fs::path& folder, const JournalEntry& e) {
  const fs::path file = folder / e.name;
  if (e.kind == JournalEntry::kRegion) return PutBackInPlace(file, e.offset, e.old, e.sizeBefore);
  if (!e.existed) return DeleteFileIfExists(file);
  const FileNow f = StatOf(file);
  if (!f.exists) return WriteWholeFileAtomic(file, e.old);  // removed: made anew
  return PutBackInPlace(file, 0, e.old, static_cast<std::int64_t>(e.old.size()));
}

// Moves the journal aside under a free name; its name, or empty when it could not be moved.
std::string SetAside(const fs::path& folder) {
  for (int i = 1; i < 100; ++i) {
    std::string name = kSetAsideJournalName;
    if (i > 1) name += "." + std::to_string(i);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder / name, ec))) continue;
    return RenameFile(folder / kStoreJournalName, folder / name) == 0 ? name : std::string();
  }
  return {};
}

StoreRecovery SetAsideResult(const fs::path& folder, const std::string& reason) {
  StoreRecovery r;
  r.reason = reason;
  r.file = SetAside(folder);
  if (r.file.empty()) {
    r.result = StoreRecovery::kFailed;
    r.status = status::kAccessDenied;
    r.file = kStoreJournalName;
  } else {
    r.result = StoreRecovery::kSetAside;
  }
  return r;
}

}  // namespace

std::uint64_t ContentDigest(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint8_t c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::span<const std::uint8_t> JournalSignature() { return kSignature; }

std::vector<std::uint8_t> EncodeJournalEntry(const JournalEntry& e) {
  Bytes p;
  PutU(p, e.kind, 1);
  PutU(p, e.name.size(), 2);
  for (const char c : e.name) p.push_back(static_cast<std::uint8_t>(c));
  if (e.kind == JournalEntry::kRegion) {
    PutU(p, static_cast<std::uint64_t>(e.offset), 8);
    PutU(p, static_cast<std::uint64_t>(e.sizeBefore), 8);
    PutBytes(p, e.old);
    PutBytes(p, e.now);
  } else if (e.kind == JournalEntry::kWholeFile) {
    PutU(p, e.existed ? 1 : 0, 1);
    PutBytes(p, e.old);
    PutAfter(p, e);
  } else {
    PutAfter(p, e);
  }
  Bytes out;
  out.reserve(p.size() + 8);
  PutU(out, p.size(), 4);
  out.insert(out.end(), p.begin(), p.end());
  PutU(out, Fnv1a(p), 4);
  return out;
}

JournalEnd DecodeJournal(std::span<const std::uint8_t> bytes, std::vector<JournalEntry>& entries) {
  entries.clear();
  const ReadFn read = [bytes](std::uint64_t at, std::size_t n, std::uint8_t* out) {
    if (at > bytes.size() || bytes.size() - at < n) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, out);
    return true;
  };
  bool empty = false;
  if (SignatureOf(bytes.first(std::min(bytes.size(), kSignature.size())), bytes.size(), empty) == JournalEnd::kForeign)
    return JournalEnd::kForeign;
  if (empty) return JournalEnd::kWhole;
  for (std::uint64_t at = kSignature.size();;) {
    JournalEntry e;
    std::uint64_t next = 0;
    const EntryRead r = ReadEntryAt(read, bytes.size(), at, e, next);
    if (r == EntryRead::kEnd) return JournalEnd::kWhole;
    if (r == EntryRead::kDamaged) return JournalEnd::kDamaged;
    entries.push_back(std::move(e));
    at = next;
  }
}

StoreRecovery RecoverUnfinishedStore(const fs::path& folder) {
  StoreRecovery none;
  const fs::path journal = folder / kStoreJournalName;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(journal, ec))) return none;
  JournalIndex index;
  Verdict v;
  StoreRecovery r{StoreRecovery::kRolledBack, 0, {}, {}};
  {
    const JournalOnDisk file(journal);
    if (!file.Regular()) return SetAsideResult(folder, "журнал не является обычным файлом");
    if (file.Status() == status::kAccessDenied) return SetAsideResult(folder, "журнал не читается");
    if (file.Status() != 0) return {StoreRecovery::kFailed, file.Status(), kStoreJournalName, {}};
    const ReadFn read = file.Reader();
    if (IndexJournal(read, file.Size(), index, v) != JournalEnd::kWhole) return SetAsideResult(folder, v.reason);
    // The proof, from the last entry to the first.
    const std::int64_t archiveSize = ArchiveSize(folder);
    FolderView view(folder);
    std::map<std::string, int> left = index.uses;
    for (std::size_t i = index.items.size(); i-- > 0 && v.ok;) {
      JournalEntry e;
      std::uint64_t next = 0;
      if (ReadEntryAt(read, file.Size(), index.items[i].at, e, next) != EntryRead::kEntry) {
        v.Fail("журнал не читается");
        break;
      }
      const std::optional<Target> t = TargetOf(e.name);
      if (!t) {
        v.Fail("журнал называет файл " + e.name + ", который сохранение не пишет");
        break;
      }
      const auto made = index.made.count(i) != 0 ? std::optional(index.made.at(i)) : std::nullopt;
      const bool proven = e.kind == JournalEntry::kRegion ? ProveRegion(view, e, *t, v)
                                                          : ProveWholeFile(view, e, made, *t, archiveSize, v);
      if (!proven) break;
      if (--left[index.items[i].key] == 0) continue;  // no earlier entry looks at this file again
      if (e.kind == JournalEntry::kRegion) view.PutRegion(e.name, e.offset, e.old, e.sizeBefore);
      else view.PutWhole(e.name, e.existed ? std::optional(e.old) : std::nullopt);
    }
    if (!v.ok) return SetAsideResult(folder, v.reason);
    // Putting back, from the last entry to the first. A failure is told; the rest are still put back.
    for (std::size_t i = index.items.size(); i-- > 0;) {
      JournalEntry e;
      std::uint64_t next = 0;
      int s = ReadEntryAt(read, file.Size(), index.items[i].at, e, next) == EntryRead::kEntry ? 0 : status::kReadError;
      if (s == 0) s = PutBack(folder, e);
      if (s != 0 && r.status == 0) r = {StoreRecovery::kFailed, s, s == status::kReadError ? kStoreJournalName : e.name, {}};
    }
    if (r.result == StoreRecovery::kFailed) return r;
    if (index.items.empty()) r.result = StoreRecovery::kNone;
  }
  if (const int s = DeleteFileIfExists(journal); s != 0) return {StoreRecovery::kFailed, s, kStoreJournalName, {}};
  SyncToDisk(folder, true);
  return r;
}

std::string StoreRecoveryText(const StoreRecovery& r) {
  switch (r.result) {
    case StoreRecovery::kNone: return {};
    case StoreRecovery::kRolledBack:
      return codepage::Utf8ToAnsi1251(
          "Предыдущее сохранение ЭКГ не было завершено (сбой или аварийное завершение программы). "
          "Архив возвращён к состоянию до начала этого сохранения.");
    case StoreRecovery::kSetAside:
      return codepage::Utf8ToAnsi1251("В папке данных найден журнал незавершённого сохранения, который не относится "
                                      "к этому архиву или повреждён (" + r.reason + "). Архив не изменён; журнал "
                                      "отложен под именем " + r.file + ".");
    case StoreRecovery::kFailed: break;
  }
  return codepage::Utf8ToAnsi1251("Не удалось отменить незавершённое сохранение ЭКГ: " +
                                  status::TextAboutFile(r.status, r.file) +
                                  ". Архив может содержать частично записанное исследование.");
}

}  // namespace veltrum
