#include "archive/pacient_info.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "archive/archive_reading.h"
#include "archive/delta_code.h"
#include "archive/exam_store.h"
#include "archive/slot_records.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/rounding.h"
#include "platform/status.h"

namespace veltrum {
namespace {

// The coded ECG arrays are contiguous bytes of exactly their record size.
template <typename Code>
std::span<std::uint8_t> Bytes(Code& c) {
  return {reinterpret_cast<std::uint8_t*>(&c), sizeof(Code)};
}

// A passport string as the examination shows it: 1251, a..z in capitals, trimmed of codes 0..32.
template <int N>
void FromArchive(FixedString<N>& f) {
  const std::string s = codepage::UpperLatinStr(OemToAnsiStr(f.Str()));
  f.Assign(codepage::Trim(s));
}

template <int N>
void ToArchive(FixedString<N>& f) {
  f.Assign(AnsiToOemStr(f.Str()));
}

template <int N>
void FromArchiveNoTrim(FixedString<N>& f) {
  f.Assign(OemToAnsiStr(f.Str()));
}

int FirstFailure(int a, int b) { return a != 0 ? a : b; }

}  // namespace

TPacientInfo::TPacientInfo() {
  ClearInfo();
  ClearInfoEx();
  ClearKat();
}

std::filesystem::path TPacientInfo::FilePath(std::string_view name) const {
  return ResolveInFolder(FDBPath, name);
}

bool TPacientInfo::FileExists(std::string_view name) const {
  return !FDBPath.empty() && FileExistsInFolder(FDBPath, name);
}

std::filesystem::path TPacientInfo::DoctorDecisionPath() const {
  return FilePath(SlotPartFile(TSlotPart::DoctorDecision, FPacientNum));
}

// ---- Folder and number.

void TPacientInfo::SetDBPath(const std::string& path) {
  if (path == FDBPath) return;
  FDBPath = path;
  FPacientNum = 0;
  FDBSize = 0;
  if (FileExists(files::kDan)) {
    std::int64_t count = 0;
    if (RecordCount(FilePath(files::kDan), Ishod::kSize, count) == 0) FDBSize = static_cast<std::int32_t>(count);
  }
  if (FAutoLoadInfo) LoadInfo(true);
}

void TPacientInfo::SetPacientNum(std::int32_t n) {
  if (n == FPacientNum || n > FDBSize) return;
  FPacientNum = n;
  if (FAutoLoadInfo) LoadInfo(true);
}

// ---- Passport properties.

std::int16_t TPacientInfo::InputYear() const {
  return static_cast<std::int16_t>(FourDigitYear(FKat.Godv, CurrentYear()));
}

std::int16_t TPacientInfo::BirthYear() const {
  int y = FourDigitYear(FInfo.Gr, CurrentYear());
  if (y > InputYear()) y -= 100;
  return static_cast<std::int16_t>(y);
}

void TPacientInfo::SetBirthYear(std::int16_t yy) {
  if (yy >= 0 && yy <= 99) FInfo.Gr = yy;
}

TDateTime TPacientInfo::Birthday() const {
  const int y = BirthYear(), m = FInfoEx.Mes_r, d = FInfoEx.Den_r;
  return IsValidDate(y, m, d) ? EncodeDate(y, m, d) : EncodeDate(2000, 1, 1);
}

void TPacientInfo::SetBirthday(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  FInfoEx.God_r = static_cast<std::uint16_t>(y % 100);
  FInfoEx.Mes_r = static_cast<std::uint16_t>(m);
  FInfoEx.Den_r = static_cast<std::uint16_t>(d);
}

TDateTime TPacientInfo::InputDate() const {
  const int y = InputYear(), m = FKat.Mesv, d = FKat.DenV;
  return IsValidDate(y, m, d) ? EncodeDate(y, m, d) : EncodeDate(2000, 1, 1);
}

void TPacientInfo::SetInputDate(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  FKat.Godv = static_cast<std::uint8_t>(y % 100);
  FKat.Mesv = static_cast<std::uint8_t>(m);
  FKat.DenV = static_cast<std::uint8_t>(d);
}

std::string TPacientInfo::ECGTimeStr() const {
  const int t = FInfo.rast_el;
  if (!(t > 1 && t < 1440)) return {};
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t / 60, t % 60);
  return buf;
}

void TPacientInfo::SetFIO(const std::string& s) { FInfo.FIO.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetFirstName(const std::string& s) { FInfoEx.Ima.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetMiddleName(const std::string& s) { FInfoEx.Otec.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetLastName(const std::string& s) { FInfoEx.Fam.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetPolicyNum(const std::string& s) { FInfo.Mr.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetAddress(const std::string& s) { FInfo.adres.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetArea(const std::string& s) { FInfo.Ucast.Assign(codepage::UpperLatinStr(s)); }
void TPacientInfo::SetDoctor(const std::string& s) { FInfo.wrac.Assign(codepage::UpperLatinStr(s)); }

TSex TPacientInfo::Sex() const { return SexOfField(FInfo.POL.Str()); }
void TPacientInfo::SetSex(TSex s) { FInfo.POL.Assign(Ansi(s == sFemale ? "Ж" : "М")); }

// Setters that ignore negative values.
void TPacientInfo::SetDaysAfterInfarct(std::int16_t v) { if (v >= 0) FInfo.dni = v; }
void TPacientInfo::SetADS(std::int16_t v) { if (v >= 0) FInfo.ads = v; }
void TPacientInfo::SetADD(std::int16_t v) { if (v >= 0) FInfo.add = v; }
void TPacientInfo::SetDiagnosCode1(std::int16_t v) { if (v >= 0) FInfo.kd1 = v; }
void TPacientInfo::SetDiagnosCode2(std::int16_t v) { if (v >= 0) FInfo.kd2 = v; }
void TPacientInfo::SetInterelectrodeDistance(std::int16_t v) { if (v >= 0) FInfo.rast_el = v; }
void TPacientInfo::SetTestECGType(std::int16_t v) { if (v >= 0) FInfo.tm10 = v; }
void TPacientInfo::SetMedicamentCode(std::int16_t v) { if (v >= 0) FInfo.medik = v; }
void TPacientInfo::SetTestNeb(std::int16_t v) { if (v >= 0) FInfo.rost = v; }
// Setters with a range.
void TPacientInfo::SetConstitution(std::int16_t v) { if (v >= 0 && v <= 2) FInfo.kons = v; }
void TPacientInfo::SetLongLeadType(std::int16_t v) { if (v >= 0 && v <= 2) FInfo.ves = v; }
void TPacientInfo::SetAdditLeadsType(std::int16_t v) { if (v >= 0 && v <= 6) FInfo.tm10 = v; }

// ---- Samples in memory.

void TPacientInfo::SetT_WithOut_Filter(const tarr& t) {
  FT_WithOut_Filter = t;
  SetT_With_Filter(FT_WithOut_Filter);
}

void TPacientInfo::SetT_With_Filter(const tarr& t) {
  FT_With_Filter = t;
  FECG.data = t;
  CalcMinMaxAvr();
}

void TPacientInfo::SetECG(const TECG& e) {
  FECG = e;
  FOO.Strok1 = static_cast<std::int16_t>(e.strok & 0xFFFF);
  FOO.ecg_type = e.ekgtype;
  FT_WithOut_Filter = e.data;
  FT_With_Filter = e.data;
  CalcMinMaxAvr();
}

// Blocks of 25 samples for the display's quick extremes; the mean truncated toward zero.
void TPacientInfo::CalcMinMaxAvr() {
  for (int lead = 1; lead <= 12; ++lead) {
    std::int32_t sum = 0;
    for (int b = 1; b <= 100; ++b) {
      std::int16_t lo = FECG.data[lead][25 * (b - 1) + 1], hi = lo;
      for (int i = 25 * (b - 1) + 1; i <= 25 * b; ++i) {
        const std::int16_t v = FECG.data[lead][i];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        sum += v;
      }
      FECG.min[lead][b] = lo;
      FECG.max[lead][b] = hi;
    }
    FECG._avr[lead] = static_cast<std::int16_t>(TruncToZero(sum / 2500.0));
  }
}

// ---- Clearing.

void TPacientInfo::ClearAll() {
  ClearInfo();
  ClearInfoEx();
  ClearKat();
  FPacientNum = 0;
}

void TPacientInfo::ClearInfo() { FInfo = Ishod{}; }

void TPacientInfo::ClearInfoEx() {
  FInfoEx.Fam.Clear();
  FInfoEx.Ima.Clear();
  FInfoEx.Otec.Clear();
  FInfoEx.Den_r = 1;
  FInfoEx.Mes_r = 1;
  FInfoEx.God_r = 0;
}

void TPacientInfo::ClearKat() {
  FKat.Fi5.Clear();
  FKat.Godv = 0;
  FKat.Mesv = 1;
  FKat.DenV = 1;
  FKat.Kr = 0;
  FKat.Kw = 0;
}

// ---- Loading.

namespace {

template <typename Rec>
bool DecodePart(const TSlotPartBytes& part, Rec& r) {
  if (part.status != 0 || part.bytes.size() != Rec::kSize) return false;
  r = Rec::Decode(part.bytes.data());
  return true;
}

template <typename Code>
bool CopyPart(const TSlotPartBytes& part, Code& c) {
  if (part.status != 0 || part.bytes.size() != sizeof(Code)) return false;
  std::copy(part.bytes.begin(), part.bytes.end(), Bytes(c).begin());
  return true;
}

}  // namespace

// Every part of the slot is read once, and the examination is decoded from those bytes, so that the
// slot's identity is exactly what the fields came from.
int TPacientInfo::LoadInfo(bool ReloadMainECG) {
  TSlotRecords r;
  r.number = FPacientNum;
  for (TSlotPartBytes& part : r.parts) part.status = status::kFileNotFound;
  if (FPacientNum >= 1 && !FDBPath.empty()) r = ReadSlotRecordsShared(FDBPath, FPacientNum);
  int result = LoadPassport(r[TSlotPart::Passport]);
  LoadPassportEx(r[TSlotPart::PassportEx]);
  LoadCatalogueEntry(r[TSlotPart::Catalogue]);
  LoadLeadTable(r[TSlotPart::Leads]);
  LoadResultCodes(r[TSlotPart::ResultCodes]);
  FMainECGStatus = 0;
  if (!ValidNum()) {
    ClearECGData();
  } else if (ReloadMainECG) {
    result = FirstFailure(result, LoadMainECG(r[TSlotPart::MainECG]));
  }
  if (!FGroupeLoad) {
    LoadLongECG(r[TSlotPart::LongECG]);
    LoadTestECG(r[TSlotPart::TestECG]);
  }
  result = FirstFailure(result, LoadDoctorDecision(r[TSlotPart::DoctorDecision]));
  TookSlot(ValidNum() ? IdentityOf(r) : TSlotIdentity{});
  return result;
}

// Step 1 and 2: the passport, its strings as the examination shows them; cleared after a failure.
int TPacientInfo::LoadPassport(const TSlotPartBytes& part) {
  int s = status::kOutsideArchive;
  if (ValidNum()) {
    s = part.status;
    if (s == 0 && !DecodePart(part, FInfo)) s = status::kReadError;
    if (s == 0) {
      FIsh = FInfo;
      FromArchive(FInfo.FIO);
      FromArchive(FInfo.POL);
      FromArchive(FInfo.Mr);
      FromArchive(FInfo.adres);
      FromArchive(FInfo.Ucast);
      FromArchive(FInfo.wrac);
      FromArchive(FInfo.Q);
    }
  }
  if (s > 0) {
    ClearInfo();
    FIsh = Ishod{};
  }
  return s;
}

// The extended passport is read so that a save writes back what the file holds.
void TPacientInfo::LoadPassportEx(const TSlotPartBytes& part) {
  ishod_d ex{};
  if (ValidNum() && DecodePart(part, ex)) {
    FInfoEx = ex;
    FromArchiveNoTrim(FInfoEx.Fam);
    FromArchiveNoTrim(FInfoEx.Ima);
    FromArchiveNoTrim(FInfoEx.Otec);
    return;
  }
  FInfoEx = ishod_d{};
  ClearInfoEx();
}

// Step 3: the catalogue entry; Fi5 in capitals, not trimmed.
void TPacientInfo::LoadCatalogueEntry(const TSlotPartBytes& part) {
  if (ValidNum() && DecodePart(part, FKat)) {
    FKT = FKat;
    FKat.Fi5.Assign(codepage::UpperLatinStr(OemToAnsiStr(FKat.Fi5.Str())));
    return;
  }
  ClearKat();
  FKT = katal{};
}

// Step 4: the lead table; the default one when it cannot be read.
void TPacientInfo::LoadLeadTable(const TSlotPartBytes& part) {
  Otved o = Otved::Default(FPacientNum);
  if (ValidNum()) {
    Otved read{};
    if (DecodePart(part, read)) o = read;
  }
  FOO = o;
  FECG.ekgtype = FOO.ecg_type;
  FECG.strok = FOO.Strok1;
  FECG.numotv = FOO.Ot1;
}

// Step 5: the result codes; none when they cannot be read.
void TPacientInfo::LoadResultCodes(const TSlotPartBytes& part) {
  Zaklu z{};
  if (ValidNum()) DecodePart(part, z);
  FZaklu_ = z;
}

// Step 6: the coded main ECG; a failed read gives a zero code (a flat ECG), never the previous one,
// and its status, so that a missing or short ekg2.dta is not taken for a recorded flat line.
int TPacientInfo::LoadMainECG(const TSlotPartBytes& part) {
  tarr3 code{};
  FMainECGStatus = part.status;
  if (FMainECGStatus == 0 && !CopyPart(part, code)) FMainECGStatus = status::kReadError;
  if (FMainECGStatus != 0) code = tarr3{};
  FT3 = code;
  DecodeMainECGIntoSamples();
  return FMainECGStatus;
}

void TPacientInfo::DecodeMainECGIntoSamples() {
  FECG.ekgtype = FOO.ecg_type;
  FECG.idate = InputDate();
  FT_WithOut_Filter = tarr{};
  DecodeMainECG(FT3, FT_WithOut_Filter);
  SetT_WithOut_Filter(FT_WithOut_Filter);
}

void TPacientInfo::ClearECGData() {
  FT3 = tarr3{};
  FTD = tarrd{};
  FTP = tarrp{};
  FLongECG_ = TLongECG{};
  FTestECG_ = TTestECG{};
  FECG.idate = InputDate();
  SetT_WithOut_Filter(tarr{});
}

TSlotPartBytes TPacientInfo::ReadPart(TSlotPart part) const {
  if (FPacientNum < 1 || FDBPath.empty()) return {status::kFileNotFound, {}};
  return ReadSlotPartShared(FDBPath, FPacientNum, part);
}

void TPacientInfo::LoadLongECG() { LoadLongECG(ReadPart(TSlotPart::LongECG)); }

void TPacientInfo::LoadLongECG(const TSlotPartBytes& part) {
  if (!ValidNum()) return;
  tarrd code{};
  if (!CopyPart(part, code)) code = tarrd{};
  FTD = code;
  FLongECG_ = TLongECG{};
  DecodeLongECG(FTD, LongLeadReg(), FLongECG_);
}

void TPacientInfo::LoadTestECG() { LoadTestECG(ReadPart(TSlotPart::TestECG)); }

void TPacientInfo::LoadTestECG(const TSlotPartBytes& part) {
  if (!ValidNum()) return;
  tarrp code{};
  if (!CopyPart(part, code)) code = tarrp{};
  FTP = code;
  DecodeTestECG(FTP, TestECGType(), FTestECG_);
}

int TPacientInfo::LoadDoctorDecision() { return LoadDoctorDecision(ReadPart(TSlotPart::DoctorDecision)); }

int TPacientInfo::LoadDoctorDecision(const TSlotPartBytes& part) {
  FDoctorDecision.clear();
  FDoctorDecisionStatus = 0;
  FUnreadDecisionNum = 0;
  if (FPacientNum < 1 || FDBPath.empty() || part.status == status::kFileNotFound) return 0;
  // Anything of that name that cannot be read (no permission, a folder) is a failed load, not "none".
  FDoctorDecisionStatus = part.status;
  if (FDoctorDecisionStatus == 0) FDoctorDecision = part.bytes;
  else FUnreadDecisionNum = FPacientNum;
  return FDoctorDecisionStatus;
}

// ---- The slot this examination was read from.

namespace {

constexpr std::uint32_t Bit(TSlotPart p) { return 1u << static_cast<int>(p); }

// The parts of the passport, its extended record and the catalogue entry are one change as the user
// knows it ("данные пациента"): another program's change of one of them goes against a change of any.
constexpr std::uint32_t kPatientData = Bit(TSlotPart::Passport) | Bit(TSlotPart::PassportEx) | Bit(TSlotPart::Catalogue);
constexpr std::uint32_t kInfoParts = kPatientData | Bit(TSlotPart::ResultCodes) | Bit(TSlotPart::DoctorDecision);
// A new examination owns its slot whole: every part is written, whatever this object read.
constexpr std::uint32_t kAllPartsForced = (1u << kSlotParts) - 1;
// The one answer of a save without a valid number: nothing is stored. A save whose callers need another
// answer gives it before it stores.
constexpr int kNoNumberToStore = status::kNoValidNumber;

// The parts a check weighs together, each group of `parts` by itself.
std::vector<std::uint32_t> GroupsOf(std::uint32_t parts) {
  std::vector<std::uint32_t> groups;
  if (parts & kPatientData) groups.push_back(parts & kPatientData);
  for (int p = 0; p < kSlotParts; ++p)
    if ((parts & ~kPatientData) & (1u << p)) groups.push_back(1u << p);
  return groups;
}

}  // namespace

void TPacientInfo::TookSlot(const TSlotIdentity& id) {
  FSlot = id;
  FReadDigests = FAnalysedDigests = PartDigests();
  FUnsavedParts.clear();
}

// `parts` of the slot are now as `now` holds them, and the object holds them so.
void TPacientInfo::TookParts(const TSlotRecords& now, std::uint32_t parts) {
  const TPartDigests form = PartDigests();
  FSlot.examination = ExaminationKeyOf(now);
  for (int p = 0; p < kSlotParts; ++p) {
    if ((parts & (1u << p)) == 0) continue;
    const auto i = static_cast<std::size_t>(p);
    FSlot.digests[i] = SlotPartDigest(now.parts[i]);
    FReadDigests[i] = FAnalysedDigests[i] = form[i];
  }
}

void TPacientInfo::SetAnalysisResult(const std::string& comment, const Zaklu& codes) {
  SetComment(comment);
  FZaklu_ = codes;
  const TPartDigests form = PartDigests();
  for (const TSlotPart p : {TSlotPart::Passport, TSlotPart::ResultCodes})
    FAnalysedDigests[static_cast<std::size_t>(p)] = form[static_cast<std::size_t>(p)];
}

// What a save would write into each part now, as the digests of the slot's identity (the main ECG,
// which only its own saves write: 0).
TPacientInfo::TPartDigests TPacientInfo::PartDigests() const {
  TPartDigests form{};
  const auto put = [&form](TSlotPart p, TSlotPartBytes bytes) {
    form[static_cast<std::size_t>(p)] = SlotPartDigest(bytes);
  };
  const auto code = [](const auto& c) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&c);
    return std::vector<std::uint8_t>(b, b + sizeof c);
  };
  put(TSlotPart::Passport, {0, PassportRecord()});
  put(TSlotPart::PassportEx, {0, RecordBytes(PassportExRecord())});
  put(TSlotPart::Catalogue, {0, RecordBytes(CatalogueRecord())});
  put(TSlotPart::ResultCodes, {0, RecordBytes(FZaklu_)});
  put(TSlotPart::DoctorDecision, FDoctorDecision.empty() ? TSlotPartBytes{status::kFileNotFound, {}}
                                                           : TSlotPartBytes{0, FDoctorDecision});
  put(TSlotPart::Leads, {0, RecordBytes(FOO)});
  put(TSlotPart::LongECG, {0, code(FTD)});
  put(TSlotPart::TestECG, {0, code(FTP)});
  return form;
}

// Under the store's lock, for a save of `parts` (`forced`: written whatever they hold, the save's own
// recording): a part this object did not change is not written, and one another program changed
// meanwhile is taken as it is now; the save is refused when the slot holds another examination, or when
// another program changed a part of a group the save changes to something else than the save writes.
int TPacientInfo::ChooseWrites(TExaminationStore& store, std::uint32_t parts, std::uint32_t forced) {
  FWrites = 0;
  FSlotReplaced = false;
  if (const int s = store.Status()) return s;
  if (FSlot.number != FPacientNum || FPacientNum < 1) return RefuseSave(true, parts, forced);
  const TSlotRecords now = store.ReadSlot(FPacientNum);
  if (const std::uint64_t key = ExaminationKeyOf(now); key != FSlot.examination) {
    FReplacement = {FPacientNum, key};
    return RefuseSave(true, parts, forced);
  }
  const auto disk = [&now](int p) { return SlotPartDigest(now.parts[static_cast<std::size_t>(p)]); };
  const TPartDigests form = PartDigests();
  std::uint32_t writes = 0, adopt = 0;
  for (const std::uint32_t group : GroupsOf(parts | forced)) {
    std::uint32_t mine = 0, theirs = 0;
    bool clash = false;
    for (int p = 0; p < kSlotParts; ++p) {
      if ((group & (1u << p)) == 0) continue;
      const auto i = static_cast<std::size_t>(p);
      if (form[i] != FReadDigests[i] || (forced & (1u << p)) != 0) mine |= 1u << p;
      if (disk(p) == FSlot.digests[i]) continue;
      theirs |= 1u << p;
      clash = clash || disk(p) != form[i];
    }
    if (mine == 0) adopt |= theirs;
    else if (clash) return RefuseSave(false, parts, forced);
    writes |= mine;
  }
  AdoptParts(now, adopt);
  FWrites = writes;
  return 0;
}

bool TPacientInfo::HoldsReplacement() const {
  return FReplacement.number >= 1 && FReplacement.number == FSlot.number && FReplacement.examination == FSlot.examination;
}

// The user's changes of the save's parts that were not kept, and the store refused.
int TPacientInfo::RefuseSave(bool replaced, std::uint32_t parts, std::uint32_t forced) {
  FSlotReplaced = replaced;
  FUnsavedParts.clear();
  const TPartDigests form = PartDigests();
  for (int p = 0; p < kSlotParts; ++p) {
    const auto i = static_cast<std::size_t>(p);
    if ((forced & (1u << p)) != 0 || ((parts & (1u << p)) != 0 && form[i] != FAnalysedDigests[i]))
      FUnsavedParts.push_back(static_cast<TSlotPart>(p));
  }
  return status::kSlotChanged;  // the commit puts back whatever the store wrote
}

void TPacientInfo::AdoptParts(const TSlotRecords& now, std::uint32_t parts) {
  for (int p = 0; p < kSlotParts; ++p)
    if (parts & (1u << p)) AdoptPart(now.parts[static_cast<std::size_t>(p)], static_cast<TSlotPart>(p));
  TookParts(now, parts);
}

// A part another program changed and this object did not: taken as it is stored now.
void TPacientInfo::AdoptPart(const TSlotPartBytes& bytes, TSlotPart part) {
  switch (part) {
    case TSlotPart::Passport: LoadPassport(bytes); break;
    case TSlotPart::PassportEx: LoadPassportEx(bytes); break;
    case TSlotPart::Catalogue: LoadCatalogueEntry(bytes); break;
    case TSlotPart::ResultCodes: LoadResultCodes(bytes); break;
    case TSlotPart::DoctorDecision: LoadDoctorDecision(bytes); break;
    case TSlotPart::Leads: LoadLeadTable(bytes); break;
    case TSlotPart::LongECG: LoadLongECG(bytes); break;
    case TSlotPart::TestECG: LoadTestECG(bytes); break;
    case TSlotPart::MainECG: break;  // never: another ECG is another examination
  }
}

bool TPacientInfo::Writes(TSlotPart part) const { return (FWrites & Bit(part)) != 0; }

// The one body of every save of this examination: the store opened (or joined), the slot checked for
// `parts` (`forced`: written whatever they hold), the save's `writes`, then the commit, which puts
// everything back after a failure of any step; after a good one the parts are taken as stored.
int TPacientInfo::StoreSave(std::uint32_t parts, std::uint32_t forced, const SaveWrites& writes, TSlotRecords* stored) {
  if (!ValidNum()) return kNoNumberToStore;
  TExaminationStore store(FDBPath);
  int s = ChooseWrites(store, parts, forced);
  if (s == 0) s = writes(store);
  TSlotRecords written = s == 0 ? store.ReadSlot(FPacientNum) : TSlotRecords{};
  s = store.Commit(s);
  FSaveFailedFile = store.FailedFile();
  FWrites = 0;
  if (s == 0) TookParts(written, parts | forced);
  if (stored != nullptr) *stored = std::move(written);
  return s;
}

void TPacientInfo::NewExamination(std::int32_t n) {
  const bool groupeLoad = FGroupeLoad;
  const bool autoLoad = FAutoLoadInfo;
  FInfo = Ishod{};
  FInfoEx = ishod_d{};
  ClearInfoEx();
  ClearKat();
  FIsh = Ishod{};
  FKT = katal{};
  FZaklu_ = Zaklu{};
  FOO = Otved::Default(n);
  FPacientNum = n;
  ClearECGData();
  FDoctorDecision.clear();
  FMainECGStatus = FDoctorDecisionStatus = 0;
  FUnreadDecisionNum = 0;
  FGroupeLoad = groupeLoad;
  FAutoLoadInfo = autoLoad;
  TookSlot(TSlotIdentity{});
}

// ---- Saving. Every write goes through the store of the folder (archive/exam_store.h): a save is
// all or nothing, and one made inside an open store becomes part of it. A save of an existing
// examination writes the parts this object changed, and only over what it read of them (ChooseWrites).

int TPacientInfo::SaveInfo(bool ReloadInfo, bool ReloadMainECG) {
  // Without the passport file there is no archive to store into (WriteInfo checks it again under the lock).
  if (ValidNum() && !FileExists(files::kDan)) {
    FSaveFailedFile = FilePath(files::kDan).string();
    return status::kOutsideArchive;
  }
  int s = StoreSave(kInfoParts, 0, [this](TExaminationStore& store) { return WriteInfo(store); });
  if (s == status::kOutsideArchive && FSaveFailedFile.empty()) FSaveFailedFile = FilePath(files::kDan).string();
  // After a failure the fields keep what the caller gave them, so that a second try stores them.
  if (s == 0 && ReloadInfo) s = LoadInfo(ReloadMainECG);
  return s;
}

int TPacientInfo::WriteInfo(TExaminationStore& store) {
  if (!FileExists(files::kDan)) return status::kOutsideArchive;
  int s = 0;
  if (Writes(TSlotPart::Passport)) s = store.WriteRecord(FilePath(files::kDan), FPacientNum - 1, PassportRecord());
  if (s == 0 && Writes(TSlotPart::PassportEx) && FileExists(files::kDan2))
    s = WriteRecOf(store, files::kDan2, PassportExRecord());
  if (s == 0 && Writes(TSlotPart::Catalogue) && FileExists(files::kKat)) s = WriteRecOf(store, files::kKat, CatalogueRecord());
  if (s == 0 && Writes(TSlotPart::ResultCodes) && FileExists(files::kDgnCodes))
    s = WriteRecOf(store, files::kDgnCodes, FZaklu_);
  // A conclusion that could not be read is left as it is: the empty stream does not stand for it.
  if (s == 0 && Writes(TSlotPart::DoctorDecision) && FUnreadDecisionNum != FPacientNum) s = WriteDoctorDecision(store);
  return s;
}

template <typename Rec>
std::vector<std::uint8_t> TPacientInfo::RecordBytes(const Rec& r) {
  std::vector<std::uint8_t> b(Rec::kSize);
  r.Encode(b.data());
  return b;
}

template <typename Rec>
int TPacientInfo::WriteRecOf(TExaminationStore& store, std::string_view name, const Rec& r) {
  return store.WriteRecord(FilePath(name), FPacientNum - 1, RecordBytes(r));
}

// The passport as stored: strings in 866, the 3-min long recording (in memory only) as 1.
std::vector<std::uint8_t> TPacientInfo::PassportRecord() const {
  Ishod rec = FInfo;
  if (rec.ves == 2) rec.ves = 1;
  ToArchive(rec.FIO);
  ToArchive(rec.POL);
  ToArchive(rec.Mr);
  ToArchive(rec.adres);
  ToArchive(rec.Ucast);
  ToArchive(rec.wrac);
  ToArchive(rec.Q);
  return RecordBytes(rec);
}

ishod_d TPacientInfo::PassportExRecord() const {
  ishod_d rec = FInfoEx;
  ToArchive(rec.Fam);
  ToArchive(rec.Ima);
  ToArchive(rec.Otec);
  return rec;
}

katal TPacientInfo::CatalogueRecord() const {
  katal rec = FKat;
  ToArchive(rec.Fi5);
  return rec;
}

int TPacientInfo::WriteDoctorDecision(TExaminationStore& store) {
  const auto p = DoctorDecisionPath();
  if (FDoctorDecision.empty()) return store.RemoveFile(p);
  return store.WriteWholeFile(p, FDoctorDecision);
}

int TPacientInfo::WriteMainECG(TExaminationStore& store) {
  EncodeMainECG(FT_WithOut_Filter, FT3);
  // Without its ECG file the examination cannot be stored at all (a folder in its place, say).
  if (!FileExists(files::kEkg2)) return store.Refuse(status::kFileNotFound, FilePath(files::kEkg2).string());
  int s = store.WriteRecord(FilePath(files::kEkg2), FPacientNum - 1, Bytes(FT3));
  if (s == 0 && Writes(TSlotPart::Leads) && FileExists(files::kOtv)) s = WriteRecOf(store, files::kOtv, FOO);
  return s;
}

int TPacientInfo::SaveECG() {
  if (!ValidNum()) return LoadInfo(true);  // the recording's caller shows the examination as read
  const int s = StoreSave(Bit(TSlotPart::Leads), Bit(TSlotPart::MainECG), [this](TExaminationStore& store) { return WriteMainECG(store); });
  return s != 0 ? s : LoadInfo(true);
}

// A new examination owns its slot whole: every record of it is written (the long and the test
// recording blank unless it has them), and d<N>.dta is removed unless it has a conclusion, so nothing
// of the examination the ring stored there before stays.
int TPacientInfo::SaveNewExamination(TExaminationStore& store) {
  GiveNewExaminationMark(FInfoEx, store.ReadSlot(FPacientNum)[TSlotPart::PassportEx]);
  FWrites = kAllPartsForced;
  int s = WriteInfo(store);
  if (s == 0) s = WriteMainECG(store);
  if (s == 0 && FileExists(files::kEkgd)) s = store.WriteRecord(FilePath(files::kEkgd), FPacientNum - 1, Bytes(FTD));
  if (s == 0 && FileExists(files::kEkgp)) s = store.WriteRecord(FilePath(files::kEkgp), FPacientNum - 1, Bytes(FTP));
  FWrites = 0;
  return s;
}

void TPacientInfo::SetNewNumber(std::int32_t n) {
  FPacientNum = n;
  FOO.nkat_w = n;
  FUnreadDecisionNum = 0;
  FDoctorDecisionStatus = 0;
}

// The recording and the passport that names it are one store: a failed write leaves both as they were,
// so that the passport never names a long lead (LongLeadReg, LongLeadType) the archive does not hold.
// The codes and the conclusion are not its parts: the window's unsaved analysis goes with its way out.
int TPacientInfo::SaveLongECG() {
  EncodeLongECG(FLongECG_, FTD);
  TSlotRecords now;
  const int s = StoreSave(kPatientData, Bit(TSlotPart::LongECG), [this](TExaminationStore& store) {
    int w = 0;
    if (FileExists(files::kEkgd)) w = store.WriteRecord(FilePath(files::kEkgd), FPacientNum - 1, Bytes(FTD));
    return w != 0 ? w : WriteInfo(store);
  }, &now);
  if (s != 0) return s;
  // Taken as stored; the parts this save does not write keep what the window holds.
  AdoptParts(now, kPatientData | Bit(TSlotPart::LongECG));
  return now[TSlotPart::Passport].status;
}

// The test recording and its lead table; the caller stores the passport that names the test in the
// same store (see TExaminationStore).
int TPacientInfo::SaveTestECG() {
  EncodeTestECG(FTestECG_, FTP);
  if (!ValidNum()) return 0;  // the caller's store of the passport answers for the examination
  return StoreSave(Bit(TSlotPart::Leads), Bit(TSlotPart::TestECG), [this](TExaminationStore& store) {
    int w = 0;
    if (FileExists(files::kEkgp)) w = store.WriteRecord(FilePath(files::kEkgp), FPacientNum - 1, Bytes(FTP));
    if (w == 0 && Writes(TSlotPart::Leads) && FileExists(files::kOtv)) w = WriteRecOf(store, files::kOtv, FOO);
    return w;
  });
}

int TPacientInfo::SaveDoctorDecision() {
  if (FPacientNum < 1 || FDBPath.empty()) return 0;  // kept with the examination until it is stored
  if (FUnreadDecisionNum == FPacientNum) return FDoctorDecisionStatus;  // what the file holds is unknown
  return StoreSave(Bit(TSlotPart::DoctorDecision), 0, [this](TExaminationStore& store) {
    return Writes(TSlotPart::DoctorDecision) ? WriteDoctorDecision(store) : 0;
  });
}

// A new examination not stored yet has no file to delete: its store removes the slot's d<N>.dta.
int TPacientInfo::DeleteDoctorDecision() {
  int s = 0;
  if (FPacientNum >= 1 && !FDBPath.empty() && FSlot.number == FPacientNum) {
    std::vector<std::uint8_t> kept;
    bool taken = false;
    s = StoreSave(0, Bit(TSlotPart::DoctorDecision), [&](TExaminationStore& store) {
      kept.swap(FDoctorDecision);  // the stored state is taken without it
      taken = true;
      return store.RemoveFile(DoctorDecisionPath());
    });
    if (s != 0 && taken) kept.swap(FDoctorDecision);
  }
  if (s == 0 && FUnreadDecisionNum == FPacientNum) FUnreadDecisionNum = 0;
  if (s == 0) FDoctorDecision.clear();
  return s;
}

// ---- Exchange with a 12-lead array.

void TPacientInfo::SaveLongECGToT(tarr& t) const {
  FillAll(t, std::int16_t{0});
  const int n = LongLeadType() == 2 ? 9 : 3;
  for (int b = 1; b <= n; ++b)
    for (int i = 1; i <= 2500; ++i) t[b][i] = FLongECG_[2500 * (b - 1) + i];
}

void TPacientInfo::LoadLongECGFromT(const tarr& t) {
  FLongECG_ = TLongECG{};
  const int n = LongLeadType() == 2 ? 9 : 3;
  for (int b = 1; b <= n; ++b)
    for (int i = 1; i <= 2500; ++i) FLongECG_[2500 * (b - 1) + i] = t[b][i];
}

void TPacientInfo::SaveTestECGToT(tarr& t) const {
  FillAll(t, std::int16_t{0});
  for (int c = 1; c <= 3; ++c)
    for (int i = 1; i <= 1250; ++i) t[c][i] = FTestECG_[c][i];
}

void TPacientInfo::LoadTestECGFromT(const tarr& t) {
  for (int c = 1; c <= 3; ++c)
    for (int i = 1; i <= 1250; ++i) FTestECG_[c][i] = t[c][i];
}

}  // namespace veltrum
