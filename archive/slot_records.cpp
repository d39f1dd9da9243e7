/*
 * Reads the records that make up one examination number and condenses them into digests, so that a
 * later reading can be compared with an earlier one. ReadSlotRecords gathers the parts through
 * ReadSlotPart, and IdentityOf turns them into one digest per part plus a key for the examination
 * as a whole. That key rests partly on a mark which GiveNewExaminationMark advances from the
 * record currently in the slot, so the slot has to be read before the new record is marked. The
 * remaining functions word the messages about changes that could not be stored.
 */
#include "archive/slot_records.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "archive/glob.h"
#include "archive/records.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

struct PartFile {
  std::string_view name;  ///< empty: d<N>.dta
  std::size_t recordSize;
};

// The entries stand in the order of TSlotPart, because FileOf uses the enumerator's value as the
// index: ResultCodes is 3 and picks kDgnCodes. Reordering one without the other would read the
// wrong file with the wrong record size.
constexpr std::array<PartFile, kSlotParts> kPartFiles = {{
    {files::kDan, Ishod::kSize},
    {files::kDan2, ishod_d::kSize},
    {files::kKat, katal::kSize},
    {files::kDgnCodes, Zaklu::kSize},
    {{}, 0},
    {files::kEkg2, sizeof(tarr3)},
    {files::kOtv, Otved::kSize},
    {files::kEkgd, sizeof(tarrd)},
    {files::kEkgp, sizeof(tarrp)},
}};

const PartFile& FileOf(TSlotPart p) { return kPartFiles[static_cast<std::size_t>(p)]; }

// FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. The running
// hash is a parameter, so a digest can be continued over further data.
std::uint64_t Fnv1a64(std::uint64_t h, const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

}  // namespace

std::string SlotPartFile(TSlotPart part, std::int32_t number) {
  if (part != TSlotPart::DoctorDecision) return std::string(FileOf(part).name);
  std::string name(1, 'd');  // built in steps: GCC 12 warns falsely about "d" + std::string
  name += std::to_string(number);
  name += ".dta";
  return name;
}

std::string TravonFile(std::int32_t number) {
  std::string name = "Travon";
  name += std::to_string(number);
  name += ".dta";
  return name;
}

std::size_t SlotPartRecordSize(TSlotPart part) { return FileOf(part).recordSize; }

// Failures are reported through the status with the bytes left empty, except that a whole-file
// read leaves its bytes as ReadWholeFile left them. Numbers start at 1.
TSlotPartBytes ReadSlotPart(const std::filesystem::path& folder, std::int32_t number, TSlotPart part) {
  TSlotPartBytes r;
  if (number < 1) {
    r.status = status::kOutsideArchive;
    return r;
  }
  const std::string name = SlotPartFile(part, number);
  const std::filesystem::path file = ResolveInFolder(folder, name);
  // Anything under the conclusion's name (a folder, a file without permission) is a conclusion that
  // cannot be read, not a missing one.
  std::error_code ec;
  if (part == TSlotPart::DoctorDecision ? !std::filesystem::exists(file, ec) : !FileExistsInFolder(folder, name)) {
    r.status = status::kFileNotFound;
    return r;
  }
  if (part == TSlotPart::DoctorDecision) {
    r.status = ReadWholeFile(file, r.bytes);
    return r;
  }
  // The buffer takes the part's record size before the read. Examination 1 is record 0 of the
  // file, hence number - 1.
  r.bytes.assign(FileOf(part).recordSize, std::uint8_t{0});
  r.status = ReadRecord(file, number - 1, r.bytes);
  // Bytes of a failed read are dropped, so the part's digest then depends on the status alone.
  if (r.status != 0) r.bytes.clear();
  return r;
}

TSlotRecords ReadSlotRecords(const std::filesystem::path& folder, std::int32_t number) {
  TSlotRecords r;
  r.number = number;
  for (int p = 0; p < kSlotParts; ++p) r.parts[static_cast<std::size_t>(p)] = ReadSlotPart(folder, number, static_cast<TSlotPart>(p));
  return r;
}

// The status is hashed ahead of the bytes, so an empty conclusion that was read and a missing one
// get different input although neither has bytes. It is split low byte first, which keeps the
// digest independent of the machine's byte order.
std::uint64_t SlotPartDigest(const TSlotPartBytes& part) {
  const auto s = static_cast<std::uint32_t>(part.status);
  const std::uint8_t head[4] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                                static_cast<std::uint8_t>(s >> 16), static_cast<std::uint8_t>(s >> 24)};
  const std::uint64_t h = Fnv1a64(14695981039346656037ull, head, sizeof head);
  return Fnv1a64(h, part.bytes.data(), part.bytes.size());
}

TSlotIdentity IdentityOf(const TSlotRecords& records) {
  TSlotIdentity id;
  id.number = records.number;
  for (std::size_t p = 0; p < records.parts.size(); ++p) id.digests[p] = SlotPartDigest(records.parts[p]);
  id.examination = ExaminationKeyOf(records);
  return id;
}

namespace {

// A record of a part decoded, or nothing when it was not read whole.
template <typename Rec>
std::optional<Rec> Decoded(const TSlotPartBytes& part) {
  // The size must match exactly, because Decode receives only a pointer and cannot tell where the
  // bytes end.
  if (part.status != 0 || part.bytes.size() != Rec::kSize) return std::nullopt;
  return Rec::Decode(part.bytes.data());
}

// Continues hash h over each word as eight bytes, low byte first; a negative word enters in two's
// complement, so -1 becomes eight bytes of 255.
std::uint64_t DigestOfWords(std::uint64_t h, std::initializer_list<std::int64_t> words) {
  for (const std::int64_t w : words) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(w) >> (8 * i));
    h = Fnv1a64(h, b, sizeof b);
  }
  return h;
}

}  // namespace

// Starts from the digest of the main ECG and carries the same hash on over the recording time and
// the mark. The mark is an unsigned 32-bit value widened to 64 bits, so no real mark can equal the
// -1 of an unread record.
std::uint64_t ExaminationKeyOf(const TSlotRecords& records) {
  const std::optional<Ishod> passport = Decoded<Ishod>(records[TSlotPart::Passport]);
  const std::optional<ishod_d> ex = Decoded<ishod_d>(records[TSlotPart::PassportEx]);
  // An unread record counts as such (-1), never as a time or a mark of 0.
  return DigestOfWords(SlotPartDigest(records[TSlotPart::MainECG]),
                       {passport ? passport->rast_el : -1, ex ? static_cast<std::int64_t>(ExaminationMark(*ex)) : -1});
}

// D_w1 is the low half: D_w1 = 5 and D_w2 = 1 give 65536 + 5 = 65541.
std::uint32_t ExaminationMark(const ishod_d& record) {
  return static_cast<std::uint32_t>(record.D_w1) | static_cast<std::uint32_t>(record.D_w2) << 16;
}

void GiveNewExaminationMark(ishod_d& record, const TSlotPartBytes& now) {
  const std::optional<ishod_d> before = Decoded<ishod_d>(now);
  // Unsigned arithmetic wraps, so a mark of 4294967295 becomes 0 and the next line turns it into
  // 1. A mark of 65535 becomes 65536, stored as D_w1 = 0 and D_w2 = 1.
  std::uint32_t mark = (before ? ExaminationMark(*before) : 0) + 1;
  if (mark == 0) mark = 1;
  record.D_w1 = static_cast<std::uint16_t>(mark & 0xFFFF);
  record.D_w2 = static_cast<std::uint16_t>(mark >> 16);
}

void GiveNewExaminationMark(std::span<std::uint8_t> record, const TSlotPartBytes& now) {
  // A span of another size is left untouched, as decoding it could run past its end.
  if (record.size() != ishod_d::kSize) return;
  ishod_d r = ishod_d::Decode(record.data());
  GiveNewExaminationMark(r, now);
  r.Encode(record.data());
}

// Names come out in the order of their first mention. Several parts share a name, so Passport
// followed by Catalogue yields one entry; the search compares text, not pointers.
std::vector<std::string> SlotPartNames(const std::vector<TSlotPart>& parts) {
  std::vector<std::string> names;
  const auto add = [&names](const char* n) {
    if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
  };
  for (const TSlotPart p : parts) {
    switch (p) {
      case TSlotPart::Passport:
      case TSlotPart::PassportEx:
      case TSlotPart::Catalogue: add("данные пациента"); break;
      case TSlotPart::ResultCodes: add("коды заключения"); break;
      case TSlotPart::DoctorDecision: add("заключение врача"); break;
      case TSlotPart::MainECG:
      case TSlotPart::Leads: add("ЭКГ"); break;
      case TSlotPart::LongECG: add("длительная запись отведения"); break;
      case TSlotPart::TestECG: add("запись пробы"); break;
    }
  }
  return names;
}

namespace {

// " Не сохранены изменения: данные пациента, заключение врача." (nothing without changes).
std::string UnsavedText(const std::vector<TSlotPart>& unsaved) {
  const std::vector<std::string> names = SlotPartNames(unsaved);
  if (names.empty()) return {};
  std::string text = " Не сохранены изменения: ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text + ".";
}

std::string ChangedText(std::int32_t number) {
  return "Исследование " + std::to_string(number) + " изменено другой программой после того, как оно было открыто здесь.";
}

}  // namespace

std::string SlotChangedText(std::int32_t number, const std::vector<TSlotPart>& unsaved) {
  return ChangedText(number) + UnsavedText(unsaved) + " Показано исследование в том виде, в каком оно записано сейчас.";
}

// With `replaced` set the text says the typed work will not be written into the other examination;
// otherwise it invites a second save. The caller decides which case applies.
std::string SlotChangedKeptText(std::int32_t number, const std::vector<TSlotPart>& unsaved, bool replaced) {
  if (replaced)
    return "Под номером " + std::to_string(number) +
           " другая программа записала другое исследование после того, как это было открыто здесь." +
           UnsavedText(unsaved) + " Набранное осталось в окне, но в другое исследование оно записано не будет.";
  return ChangedText(number) + UnsavedText(unsaved) +
         " Набранное осталось в окне: сохраните его еще раз, чтобы записать вместо записанного другой программой.";
}

}  // namespace veltrum
