#include "archive/store_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "archive/blank_records.h"
#include "archive/records.h"
#include "archive/store_journal_folder.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using journal::Bytes;
using journal::FileNow;
using journal::FolderView;
using journal::StatOf;
using journal::Target;

// The signature and the state byte after it; the signature of the version before, whose journals carry
// no store number.
constexpr std::array<std::uint8_t, 9> kHeader = {'V', 'L', 'T', 'J', 'N', 'L', '4', '\n', 0};
constexpr std::array<std::uint8_t, 8> kEarlierSignature = {'V', 'L', 'T', 'J', 'N', 'L', '3', '\n'};
constexpr std::size_t kStateAt = 8;
constexpr std::array<std::uint8_t, 8> kCommitSignature = {'V', 'L', 'T', 'C', 'M', 'T', '1', '\n'};
enum JournalState : std::uint8_t { kStoring = 0, kRollingBack = 1 };
constexpr std::uint32_t kMaxPayload = kMaxJournalPayload;
constexpr std::size_t kSlotPartCount = 10, kLastNumberPartCount = 3;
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

// An entry that says what the folder held rather than a change.
bool IsSnapshot(const JournalEntry& e) { return e.kind == JournalEntry::kSlot || e.kind == JournalEntry::kLastNumbers; }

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

void PutParts(Bytes& p, const JournalEntry& e) {
  PutU(p, static_cast<std::uint64_t>(e.kind == JournalEntry::kSlot ? e.slot : e.store), 8);
  PutU(p, e.parts.size(), 1);
  for (const JournalPart& part : e.parts) {
    PutU(p, part.state, 1);
    PutU(p, part.size, 8);
    PutU(p, part.digest, 8);
  }
}

// The parts of a slot or of the last-number files, as many as the kind has; the last-number files with
// the store's number (`numbered`), or with 0 in a journal of the version before.
bool GetParts(Reader& r, bool numbered, JournalEntry& e) {
  std::uint64_t number = 0, count = 0;
  if (!r.U(number, 8) || !r.U(count, 1)) return false;
  const bool isSlot = e.kind == JournalEntry::kSlot;
  (isSlot ? e.slot : e.store) = static_cast<std::int64_t>(number);
  const bool numberFits = isSlot ? e.slot >= 1 : numbered ? e.store >= 1 : e.store == 0;
  if (count != (isSlot ? kSlotPartCount : kLastNumberPartCount) || !numberFits) return false;
  e.parts.resize(count);
  for (JournalPart& part : e.parts) {
    std::uint64_t state = 0;
    if (!r.U(state, 1) || state > JournalPart::kUnreadable || !r.U(part.size, 8) || !r.U(part.digest, 8)) return false;
    part.state = static_cast<JournalPart::State>(state);
  }
  return true;
}

bool DecodePayload(std::span<const std::uint8_t> p, bool numbered, JournalEntry& e) {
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
  } else if (kind == JournalEntry::kSlot || kind == JournalEntry::kLastNumbers) {
    e.kind = static_cast<JournalEntry::Kind>(kind);
    if (!e.name.empty() || !GetParts(rest, numbered, e)) return false;
  } else {
    return false;
  }
  return rest.AtEnd();
}

// ---- Reading a journal an entry at a time.

// Reads n bytes at an offset of the journal; false when they are not all there.
using ReadFn = std::function<bool(std::uint64_t at, std::size_t n, Bytes& out)>;

enum class EntryRead { kEntry, kEnd, kDamaged };

// The entry at `at` of a journal of `total` bytes (`numbered`: of this version); `next` is where the
// following one starts.
EntryRead ReadEntryAt(const ReadFn& read, std::uint64_t total, bool numbered, std::uint64_t at, JournalEntry& e,
                      std::uint64_t& next) {
  if (total - at < 4) return EntryRead::kEnd;
  Bytes head;
  if (!read(at, 4, head)) return EntryRead::kDamaged;
  const std::uint32_t size = head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::uint32_t>(head[3]) << 24;
  if (size > kMaxPayload) return EntryRead::kDamaged;
  const std::uint64_t end = at + 4 + size + 4;
  if (end > total) return EntryRead::kEnd;  // cut short while it was written
  Bytes payload;
  if (!read(at + 4, size + 4u, payload)) return EntryRead::kDamaged;
  const std::span<const std::uint8_t> body(payload.data(), size);
  const std::uint32_t sum = payload[size] | payload[size + 1] << 8 | payload[size + 2] << 16 |
                            static_cast<std::uint32_t>(payload[size + 3]) << 24;
  // A wrong checksum on the last entry is a write cut short (its change was never made); on an entry
  // with more after it, damage.
  if (Fnv1a(body) != sum) return end == total ? EntryRead::kEnd : EntryRead::kDamaged;
  e = JournalEntry{};
  if (!DecodePayload(body, numbered, e) || (!IsSnapshot(e) && !PlainFileName(e.name))) return EntryRead::kDamaged;
  next = end;
  return EntryRead::kEntry;
}

// How a journal's header reads.
struct Header {
  bool empty = false;        ///< the bytes end inside the header (a store that died as it made the journal)
  bool numbered = true;      ///< of this version (else of the version before: no store number)
  bool rollingBack = false;  ///< its state byte: a rollback of it began
};

// Whether bytes start a journal: kWhole for ours, of this version or the one before, kForeign for
// anything else, kDamaged for a state byte of no meaning.
JournalEnd HeaderOf(std::span<const std::uint8_t> head, std::uint64_t total, Header& h) {
  const auto signedAs = [&head](std::span<const std::uint8_t> sig) {
    return std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min(head.size(), sig.size())), sig.begin());
  };
  const std::span<const std::uint8_t> signature(kHeader.data(), kStateAt);
  h = {};
  h.numbered = !signedAs(kEarlierSignature);
  h.empty = total < kHeader.size() && (signedAs(signature) || !h.numbered);
  if (h.empty) return JournalEnd::kWhole;
  if (head.size() < kHeader.size() || !(signedAs(signature) || !h.numbered)) return JournalEnd::kForeign;
  if (head[kStateAt] > kRollingBack) return JournalEnd::kDamaged;
  h.rollingBack = head[kStateAt] == kRollingBack;
  return JournalEnd::kWhole;
}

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
    return [this](std::uint64_t at, std::size_t n, Bytes& out) {
      return ReadRegion(fd_, static_cast<std::int64_t>(at), n, ShortRead::kFailure, out) == 0;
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
  std::vector<std::uint64_t> at;              ///< every entry but kMade
  std::map<std::size_t, JournalEntry> made;   ///< index of a kLater whole-file entry → its kMade entry
  std::size_t changes = 0;                    ///< entries that put something back
  bool rollingBack = false;                   ///< the state byte: a rollback of it began
  bool numbered = true;                       ///< of this version: its first entry holds the store's number
  std::int64_t store = 0;                     ///< the store's number (0: none)
};

std::string KeyOf(const JournalEntry& e) {
  return journal::Lower(e.name) + (e.kind == JournalEntry::kRegion ? "@" + std::to_string(e.offset) : std::string());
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

// What the journal says it held comes before what it changes: the last-number files first, a slot
// before its first change.
bool InOrder(const JournalEntry& e, bool first, std::set<std::int64_t>& slots, Verdict& v) {
  if (first != (e.kind == JournalEntry::kLastNumbers))
    return first ? v.Fail("журнал не говорит, что хранили файлы номера последнего исследования")
                 : v.Fail("запись журнала повреждена");
  if (e.kind == JournalEntry::kSlot) slots.insert(e.slot);
  const std::int64_t slot = SlotOfChange(e);
  if (slot > 0 && slots.count(slot) == 0)
    return v.Fail("журнал не говорит, что хранило исследование " + std::to_string(slot) + " до сохранения");
  return true;
}

// Reads the whole journal once: its entries' places, and whether it ends as a journal of ours does.
JournalEnd IndexJournal(const ReadFn& read, std::uint64_t total, JournalIndex& index, Verdict& v) {
  Bytes head;
  const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(total, kHeader.size()));
  const auto fail = [&v](const char* why, JournalEnd end) {
    v.Fail(why);
    return end;
  };
  if (!read(0, headSize, head)) return fail("журнал не читается", JournalEnd::kDamaged);
  Header h;
  const JournalEnd start = HeaderOf(head, total, h);
  if (start == JournalEnd::kForeign) return fail("это не журнал этой версии программы", JournalEnd::kForeign);
  if (start == JournalEnd::kDamaged) return fail("запись журнала повреждена", JournalEnd::kDamaged);
  index.rollingBack = h.rollingBack;
  index.numbered = h.numbered;
  if (h.empty) return JournalEnd::kWhole;
  std::map<std::string, std::size_t> later;  // a whole file announced for later → its entry
  std::set<std::int64_t> slots;
  for (std::uint64_t at = kHeader.size();;) {
    JournalEntry e;
    std::uint64_t next = 0;
    const EntryRead r = ReadEntryAt(read, total, index.numbered, at, e, next);
    if (r == EntryRead::kEnd) return JournalEnd::kWhole;
    if (r == EntryRead::kDamaged) return fail("запись журнала повреждена", JournalEnd::kDamaged);
    if (!InOrder(e, index.at.empty(), slots, v)) return JournalEnd::kDamaged;
    if (e.kind == JournalEntry::kLastNumbers) index.store = e.store;
    const std::string key = KeyOf(e);
    if (e.kind == JournalEntry::kMade) {
      const auto it = later.find(key);
      if (it == later.end()) return fail("запись журнала повреждена", JournalEnd::kDamaged);
      index.made[it->second] = e;
      later.erase(it);
    } else {
      if (e.kind == JournalEntry::kWholeFile && e.after == JournalEntry::kLater) later[key] = index.at.size();
      if (!IsSnapshot(e)) ++index.changes;
      index.at.push_back(at);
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

// Every byte is the old or the new one (a write, or a putting back, cut short mixes the two).
bool OldOrNew(const Bytes& present, const Bytes& old, const Bytes& now) {
  for (std::size_t i = 0; i < present.size(); ++i) {
    const bool isOld = i < old.size() && present[i] == old[i];
    const bool isNew = i < now.size() && present[i] == now[i];
    if (!isOld && !isNew) return false;
  }
  return true;
}

// Whether an entry's change is there, as the folder will be once the later entries are put back.
enum class Change {
  kUndone,  ///< the old bytes: not made yet, or put back already
  kCut,     ///< a mix of the two: a write or a putting back cut short
  kMade,    ///< the new bytes
  kEither,  ///< no telling (the change left the bytes as they were; the last-number files' rotation)
};

Change ChangeOf(bool isOld, bool isNew) {
  if (isOld && isNew) return Change::kEither;
  return isOld ? Change::kUndone : isNew ? Change::kMade : Change::kCut;
}

// A store makes its changes one after another and dies at one of them; putting back runs from the
// last change to the first. So, from the last entry to the first: changes not there, at most one cut
// short, then changes that are there.
class ChangeOrder {
 public:
  explicit ChangeOrder(bool asked) : asked_(asked) {}
  bool Step(Change c) {
    if (!asked_ || c == Change::kEither) return true;
    if (c == Change::kMade) {
      phase_ = kMadeSeen;
      return true;
    }
    if (phase_ != kUndoneOnly) return false;
    if (c == Change::kCut) phase_ = kCutSeen;
    return true;
  }

 private:
  enum { kUndoneOnly, kCutSeen, kMadeSeen } phase_ = kUndoneOnly;
  bool asked_;
};

std::string SlotMismatch(std::int64_t slot, const std::string& file) {
  return "исследование " + std::to_string(slot) + " в файле " + file + " не совпадает с журналом";
}

bool ProveRegion(const FolderView& view, const JournalEntry& e, const Target& t, Verdict& v, Change& c) {
  const auto R = static_cast<std::int64_t>(t.recordSize);
  const std::size_t oldSize = static_cast<std::size_t>(std::clamp<std::int64_t>(e.sizeBefore - e.offset, 0, R));
  if (t.kind != Target::kRecordFile || e.now.size() != t.recordSize || e.offset % R != 0 || e.old.size() != oldSize)
    return v.Fail("запись журнала не совпадает с записями файла " + e.name);
  const FileNow f = view.Stat(e.name);
  if (!f.exists || !f.regular) return v.Fail("файла " + e.name + " нет в папке");
  if (e.sizeBefore > f.size || f.size > std::max(e.sizeBefore, e.offset + R))
    return v.Fail("запись журнала выходит за пределы файла " + e.name);
  Bytes present;
  if (view.Region(e.name, e.offset, t.recordSize, present) != 0) return v.Fail("файл " + e.name + " не читается");
  if (!OldOrNew(present, e.old, e.now)) return v.Fail("файл " + e.name + " не совпадает с журналом");
  c = e.old == e.now ? Change::kEither : ChangeOf(present == e.old, present == e.now);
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
bool BlankRecordFile(const FolderView& view, const std::string& name, std::size_t recordSize, std::int64_t size) {
  if (size % static_cast<std::int64_t>(recordSize) != 0) return false;
  Bytes blank(recordSize), rec;
  for (std::int64_t n = 1; n * static_cast<std::int64_t>(recordSize) <= size; ++n) {
    if (view.Region(name, (n - 1) * static_cast<std::int64_t>(recordSize), recordSize, rec) != 0) return false;
    BlankRecord(name, static_cast<std::int32_t>(n), blank);
    if (rec != blank) return false;
  }
  return true;
}

// The bounds of a whole-file entry: a store never removes, cuts or grows a record file by a whole-file
// change; a last-number file holds one small record; an examination's own file belongs to the archive.
bool WholeFileInBounds(const JournalEntry& e, const Target& t, const FileNow& f, std::int64_t archiveSize) {
  if (t.kind == Target::kNumberedFile && archiveSize > 0 && t.number > archiveSize) return false;
  if (t.kind == Target::kPosFile && (e.old.size() > kMaxPosFile || e.now.size() > kMaxPosFile)) return false;
  if (t.kind == Target::kRecordFile && e.existed) {
    const bool sameSize = e.after == JournalEntry::kBytes ? e.now.size() == e.old.size()
                          : e.after == JournalEntry::kDigest ? e.nowSize == e.old.size()
                                                             : e.after == JournalEntry::kLater;
    if (!sameSize || e.old.size() % t.recordSize != 0 || !f.exists || f.size != static_cast<std::int64_t>(e.old.size()))
      return false;
  }
  return f.size <= static_cast<std::int64_t>(kMaxPayload);
}

bool ProveWholeFile(const FolderView& view, const JournalEntry& e, const std::optional<JournalEntry>& made, const Target& t,
                    std::int64_t archiveSize, Verdict& v, Change& c) {
  const FileNow f = view.Stat(e.name);
  const std::string mismatch = "файл " + e.name + " не совпадает с журналом";
  if (f.exists && !f.regular) return v.Fail("файл " + e.name + " не является обычным файлом");
  // A record file a store made (a blank record file of a new destination) is removed again only while it
  // holds nothing but blank records.
  if (t.kind == Target::kRecordFile && !e.existed) {
    if (f.exists && !BlankRecordFile(view, e.name, t.recordSize, f.size)) return v.Fail(mismatch);
    c = f.exists ? Change::kMade : Change::kUndone;
    return true;
  }
  if (!WholeFileInBounds(e, t, f, archiveSize)) return v.Fail("запись журнала выходит за пределы файла " + e.name);
  Bytes present;
  if (f.exists && view.Whole(e.name, present) != 0) return v.Fail("файл " + e.name + " не читается");
  const bool isOld = f.exists == e.existed && (!f.exists || present == e.old);
  const bool isNew = IsAfter(e, made, f.exists, present);
  // Put back in place and cut short: each byte old or new.
  const bool cut = e.existed && f.exists && e.after == JournalEntry::kBytes &&
                   (present.size() == e.old.size() || present.size() == e.now.size()) && OldOrNew(present, e.old, e.now);
  // The last-number files go away for a moment while they are rotated, in an order of their own.
  const bool pos = t.kind == Target::kPosFile;
  if (!isOld && !isNew && !cut && !(pos && !f.exists)) return v.Fail(mismatch);
  c = pos ? Change::kEither : ChangeOf(isOld, isNew);
  return true;
}

// A slot, or the last-number files, as they will be once the later entries are put back, hold what the
// entry says they held before the store.
bool ProveParts(const FolderView& view, const JournalEntry& e, Verdict& v) {
  const bool slot = e.kind == JournalEntry::kSlot;
  const std::vector<JournalPart> now = slot ? view.SlotParts(e.slot) : view.LastNumberParts();
  const std::vector<std::string> names = slot ? FolderView::SlotPartNames(e.slot) : FolderView::LastNumberNames();
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (e.parts[i].state == JournalPart::kUnreadable) continue;  // what could not be read then tells nothing
    if (now[i].state == JournalPart::kUnreadable) return v.Fail("файл " + names[i] + " не читается");
    if (now[i] != e.parts[i]) return v.Fail(slot ? SlotMismatch(e.slot, names[i]) : "файл " + names[i] + " не совпадает с журналом");
  }
  return true;
}

bool EntryAt(const ReadFn& read, std::uint64_t total, const JournalIndex& index, std::size_t i, JournalEntry& e) {
  std::uint64_t next = 0;
  return ReadEntryAt(read, total, index.numbered, index.at[i], e, next) == EntryRead::kEntry;
}

// One change entry: proven, in its place in the order, then put into the view.
bool ProveChange(FolderView& view, const JournalEntry& e, const std::optional<JournalEntry>& made, std::int64_t archiveSize,
                 ChangeOrder& order, Verdict& v) {
  const std::optional<Target> t = journal::TargetOf(e.name);
  if (!t) return v.Fail("журнал называет файл " + e.name + ", который сохранение не пишет");
  const bool region = e.kind == JournalEntry::kRegion;
  Change c = Change::kEither;
  if (!(region ? ProveRegion(view, e, *t, v, c) : ProveWholeFile(view, e, made, *t, archiveSize, v, c))) return false;
  if (!order.Step(c)) return v.Fail(region ? SlotMismatch(SlotOfChange(e), e.name) : "файл " + e.name + " не совпадает с журналом");
  if (region) view.PutRegion(e.name, e.offset, e.old, e.sizeBefore);
  else view.PutWhole(e.name, e.existed ? std::optional(e.old) : std::nullopt);
  return true;
}

// The proof, from the last entry to the first.
bool ProveJournal(const fs::path& folder, const ReadFn& read, std::uint64_t total, const JournalIndex& index, Verdict& v) {
  const std::int64_t archiveSize = ArchiveSize(folder);
  FolderView view(folder);
  ChangeOrder order(!index.rollingBack);
  for (std::size_t i = index.at.size(); i-- > 0;) {
    JournalEntry e;
    if (!EntryAt(read, total, index, i, e)) return v.Fail("журнал не читается");
    const auto made = index.made.count(i) != 0 ? std::optional(index.made.at(i)) : std::nullopt;
    if (!(IsSnapshot(e) ? ProveParts(view, e, v) : ProveChange(view, e, made, archiveSize, order, v))) return false;
  }
  return true;
}

// ---- Putting back.

// Writes `want` over the file's bytes from `offset` in place, only where they differ (a disk that is
// full still takes an overwrite), then cuts the file to `cutTo` when it is longer (-1: no cut).
// `changed` is set when anything was written or cut.
int PutBackInPlace(const fs::path& file, std::int64_t offset, const Bytes& want, std::int64_t cutTo, bool& changed) {
  // What already holds its old bytes is not opened for writing (a file that refused the change may
  // refuse that too).
  Bytes present;
  const FileNow f = StatOf(file);
  if (f.exists && f.regular && ReadRegion(file, offset, want.size(), ShortRead::kFileEnds, present) == 0 && present == want &&
      (cutTo < 0 || f.size <= cutTo))
    return 0;
  const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return status::FromErrno(errno);
  // Only the bytes that differ are written: where the file ends early, all of them.
  Bytes now;
  std::size_t first = 0, last = want.size();
  if (ReadRegion(fd, offset, want.size(), ShortRead::kFailure, now) == 0) {
    while (first < last && now[first] == want[first]) ++first;
    while (last > first && now[last - 1] == want[last - 1]) --last;
  }
  int s = 0;
  if (first < last) changed = true;
  for (std::size_t done = first; s == 0 && done < last;) {
    const ssize_t n = ::pwrite(fd, want.data() + done, last - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) s = status::kWriteError;
    else done += static_cast<std::size_t>(n);
  }
  struct stat st {};
  if (s == 0 && cutTo >= 0 && ::fstat(fd, &st) == 0 && st.st_size > cutTo) {
    changed = true;
    if (::ftruncate(fd, cutTo) != 0) s = status::kWriteError;
  }
  if (s == 0 && ::fdatasync(fd) != 0) s = status::kWriteError;
  ::close(fd);
  return s;
}

int PutBack(const fs::path& folder, const JournalEntry& e, bool& changed) {
  const fs::path file = folder / e.name;
  if (e.kind == JournalEntry::kRegion) return PutBackInPlace(file, e.offset, e.old, e.sizeBefore, changed);
  const FileNow f = StatOf(file);
  if (!e.existed) {
    changed = changed || f.exists;
    return DeleteFileIfExists(file);
  }
  if (!f.exists) {  // removed: made anew
    changed = true;
    return WriteWholeFileAtomic(file, e.old);
  }
  return PutBackInPlace(file, 0, e.old, static_cast<std::int64_t>(e.old.size()), changed);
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

// Marks the journal as one whose rollback began (its state byte, in place: no free space needed), so
// that a putting back that fails half way, and leaves changes out of order, is still proven next time.
// A mark that cannot be written leaves that to a putting back that does not fail.
void MarkRollingBack(const fs::path& journal) {
  const int fd = ::open(journal.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  const std::uint8_t state = kRollingBack;
  if (::pwrite(fd, &state, 1, static_cast<off_t>(kStateAt)) == 1) ::fdatasync(fd);
  ::close(fd);
}

// Puts every change back, from the last entry to the first. A failure is told; the rest are still put
// back. Where every byte held its old value already, nothing was restored (kNone).
StoreRecovery PutEveryChangeBack(const fs::path& folder, const ReadFn& read, std::uint64_t total, const JournalIndex& index) {
  StoreRecovery r{StoreRecovery::kRolledBack, 0, {}, {}};
  bool changed = false;
  for (std::size_t i = index.at.size(); i-- > 0;) {
    JournalEntry e;
    int s = EntryAt(read, total, index, i, e) ? 0 : status::kReadError;
    if (s == 0 && IsSnapshot(e)) continue;
    if (s == 0) s = PutBack(folder, e, changed);
    if (s != 0 && r.status == 0) r = {StoreRecovery::kFailed, s, s == status::kReadError ? kStoreJournalName : e.name, {}};
  }
  if (r.result == StoreRecovery::kRolledBack && !changed) r.result = StoreRecovery::kNone;
  return r;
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

std::span<const std::uint8_t> JournalHeader() { return kHeader; }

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
  } else if (e.kind == JournalEntry::kMade) {
    PutAfter(p, e);
  } else {
    PutParts(p, e);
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
  const ReadFn read = [bytes](std::uint64_t at, std::size_t n, Bytes& out) {
    if (at > bytes.size() || bytes.size() - at < n) return false;
    out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    return true;
  };
  Header h;
  const JournalEnd start = HeaderOf(bytes.first(std::min(bytes.size(), kHeader.size())), bytes.size(), h);
  if (start != JournalEnd::kWhole || h.empty) return start;
  for (std::uint64_t at = kHeader.size();;) {
    JournalEntry e;
    std::uint64_t next = 0;
    const EntryRead r = ReadEntryAt(read, bytes.size(), h.numbered, at, e, next);
    if (r == EntryRead::kEnd) return JournalEnd::kWhole;
    if (r == EntryRead::kDamaged) return JournalEnd::kDamaged;
    entries.push_back(std::move(e));
    at = next;
  }
}

std::int64_t SlotOfChange(const JournalEntry& e) {
  if (e.kind != JournalEntry::kRegion && e.kind != JournalEntry::kWholeFile) return 0;
  const std::optional<Target> t = journal::TargetOf(e.name);
  if (!t) return 0;
  if (t->kind == Target::kNumberedFile) return t->number;
  if (t->kind == Target::kRecordFile && e.kind == JournalEntry::kRegion) return e.offset / static_cast<std::int64_t>(t->recordSize) + 1;
  return 0;
}

JournalEntry SlotAsItIs(const fs::path& folder, std::int64_t number) {
  JournalEntry e{JournalEntry::kSlot};
  e.slot = number;
  e.parts = FolderView(folder).SlotParts(number);
  return e;
}

JournalEntry LastNumbersAsTheyAre(const fs::path& folder) {
  JournalEntry e{JournalEntry::kLastNumbers};
  e.store = LastCompletedStore(folder) + 1;
  e.parts = FolderView(folder).LastNumberParts();
  return e;
}

std::int64_t LastCompletedStore(const fs::path& folder) {
  Bytes record;
  if (ReadRegion(folder / kStoreCommitName, 0, kCommitSignature.size() + 8, ShortRead::kFileEnds, record) != 0 ||
      record.size() != kCommitSignature.size() + 8 || !std::equal(kCommitSignature.begin(), kCommitSignature.end(), record.begin()))
    return 0;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(record[kCommitSignature.size() + i]) << (8 * i);
  return n >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(n);
}

int MarkStoreCompleted(const fs::path& folder, std::int64_t number) {
  Bytes record(kCommitSignature.begin(), kCommitSignature.end());
  PutU(record, static_cast<std::uint64_t>(number), 8);
  return WriteWholeFileAtomic(folder / kStoreCommitName, record);
}

StoreRecovery RecoverUnfinishedStore(const fs::path& folder) {
  const fs::path journal = folder / kStoreJournalName;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(journal, ec))) return {};
  StoreRecovery r;
  {
    const JournalOnDisk file(journal);
    if (!file.Regular()) return SetAsideResult(folder, "журнал не является обычным файлом");
    if (file.Status() == status::kAccessDenied) return SetAsideResult(folder, "журнал не читается");
    if (file.Status() != 0) return {StoreRecovery::kFailed, file.Status(), kStoreJournalName, {}};
    const ReadFn read = file.Reader();
    JournalIndex index;
    Verdict v;
    if (IndexJournal(read, file.Size(), index, v) != JournalEnd::kWhole || !ProveJournal(folder, read, file.Size(), index, v))
      return SetAsideResult(folder, v.reason);
    // A journal of this folder whose store the folder counts as completed is not undone, even where its
    // changes are all still there.
    if (index.store != 0 && index.store <= LastCompletedStore(folder))
      return SetAsideResult(folder, "сохранение, к которому он относится, уже завершено");
    if (index.changes != 0) {
      if (!index.rollingBack) MarkRollingBack(journal);
      r = PutEveryChangeBack(folder, read, file.Size(), index);
      if (r.result == StoreRecovery::kFailed) return r;
    }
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
