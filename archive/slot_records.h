#pragma once
// What one examination number (a slot of the archive) holds on disk: its record in each record file and
// its doctor's conclusion d<N>.dta. Two programs may store into one data folder at any time (two
// workstations on a shared folder, a workstation and a tool), and the ring of numbers reuses a slot when
// the archive is full. So
// - an examination object keeps the identity of the slot as it read it (TSlotIdentity), and writes a
//   part of an existing examination only while the slot still holds that examination and that part as
//   read (TPacientInfo): a window never writes its copy over an examination another program stored, nor
//   over a part another program changed;
// - a new examination's store keeps the records the slot held (TSlotRecords), so that "Не сохранять"
//   can put the slot back as it was.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace veltrum {

struct ishod_d;

/// The parts of a slot, in the order a store writes them.
enum class TSlotPart : int {
  Passport,        ///< dan.dta
  PassportEx,      ///< dan2.dta
  Catalogue,       ///< kat.dta
  ResultCodes,     ///< dgncodes.dta
  DoctorDecision,  ///< d<N>.dta (a whole file)
  MainECG,         ///< ekg2.dta
  Leads,           ///< Otv.dta
  LongECG,         ///< ekgd.dta
  TestECG,         ///< ekgp.dta
};
inline constexpr int kSlotParts = 9;

/// The file of a part (for d<N>.dta the slot's own name) and its record size (0 for the whole file).
std::string SlotPartFile(TSlotPart part, std::int32_t number);
/// The consultation file of examination `number` ("Travon<N>.dta"), kept in the folder beside its slot.
std::string TravonFile(std::int32_t number);
std::size_t SlotPartRecordSize(TSlotPart part);

/// One part as read: the read's status (0, or the status of a missing, short or unreadable file) and
/// the bytes read.
struct TSlotPartBytes {
  int status = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const TSlotPartBytes&, const TSlotPartBytes&) = default;
};

/// Every part of one slot as read from the folder.
struct TSlotRecords {
  std::int32_t number = 0;
  std::array<TSlotPartBytes, kSlotParts> parts;
  TSlotPartBytes& operator[](TSlotPart p) { return parts[static_cast<std::size_t>(p)]; }
  const TSlotPartBytes& operator[](TSlotPart p) const { return parts[static_cast<std::size_t>(p)]; }
};

/// Reads one part of slot `number` of `folder` (files found without regard to case).
TSlotPartBytes ReadSlotPart(const std::filesystem::path& folder, std::int32_t number, TSlotPart part);
/// Reads every part.
TSlotRecords ReadSlotRecords(const std::filesystem::path& folder, std::int32_t number);

/// A slot as its reader saw it: a digest of each part (its status and bytes) and of what tells its
/// examination from another one stored into the slot later (ExaminationKeyOf). Number 0: none taken.
struct TSlotIdentity {
  std::int32_t number = 0;
  std::array<std::uint64_t, kSlotParts> digests{};
  std::uint64_t examination = 0;
  friend bool operator==(const TSlotIdentity&, const TSlotIdentity&) = default;
};

std::uint64_t SlotPartDigest(const TSlotPartBytes& part);
TSlotIdentity IdentityOf(const TSlotRecords& records);

/// The examination a slot holds, as a digest of what its store wrote and no correction of it changes:
/// its main ECG, the time of its recording (dan.dta) and the mark its store gave it (dan2.dta). Its
/// passport, codes, conclusion and extra recordings may change: it is still the same examination. The
/// ECG and the time alone cannot tell the same ECG stored again (an import repeated within the minute, a
/// group copy, which carries date and time, put back into the folder), so each new examination takes a
/// mark: the two words of the extended passport the system sets no value of its own in (D_w1 low, D_w2
/// high), the next one after the mark the slot held (0 = none: stored before marks, or by a program that
/// writes them 0). A folder without dan2.dta has no marks, and the ECG and the time decide.
std::uint64_t ExaminationKeyOf(const TSlotRecords& records);

std::uint32_t ExaminationMark(const ishod_d& record);
/// A new examination's extended passport `record` takes the mark after the one the slot's record holds
/// now (`now`: as read; an unreadable or missing record counts as mark 0); never 0.
void GiveNewExaminationMark(ishod_d& record, const TSlotPartBytes& now);
/// The same over the bytes of a record (ishod_d::kSize), as a copy of an examination writes them.
void GiveNewExaminationMark(std::span<std::uint8_t> record, const TSlotPartBytes& now);

/// What a window had changed in its copy and could not store: the parts as the user knows them, in
/// Russian, each named once ("паспортные данные", "заключение врача", ...).
std::vector<std::string> SlotPartNames(const std::vector<TSlotPart>& parts);

/// The user's text (UTF-8) of a store refused because another program changed examination `number`
/// since the window read it; `unsaved` are the window's changes that were not kept.
std::string SlotChangedText(std::int32_t number, const std::vector<TSlotPart>& unsaved);
/// The same for a window that keeps what the user typed after the refusal (the conclusion editor, the
/// patient dialog): `replaced`, another examination is in the slot now and the typed work is never
/// written into it; otherwise another program changed this examination, and a second save replaces
/// what it stored.
std::string SlotChangedKeptText(std::int32_t number, const std::vector<TSlotPart>& unsaved, bool replaced);

}  // namespace veltrum
