#include "archive/pacient_info.h"

#include <array>
#include <cstdio>
#include <span>

#include "archive/delta_code.h"
#include "archive/exam_store.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/rounding.h"
#include "platform/status.h"

namespace veltrum {
namespace {

// Read one record, decode.
template <typename Rec>
int ReadRec(const std::filesystem::path& file, std::int32_t n, Rec& r) {
  std::array<std::uint8_t, Rec::kSize> b{};
  const int s = ReadRecord(file, n - 1, b);
  if (s == 0) r = Rec::Decode(b.data());
  return s;
}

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
  std::string name = std::to_string(FPacientNum);
  name.insert(name.begin(), 'd');
  name += ".dta";
  return FilePath(name);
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

int TPacientInfo::LoadInfo(bool ReladMainECG) {
  int result = LoadPassport();
  LoadPassportEx();
  LoadCatalogueEntry();
  LoadLeadTable();
  LoadResultCodes();
  FMainECGStatus = 0;
  if (!ValidNum()) {
    ClearECGData();
  } else if (ReladMainECG) {
    result = FirstFailure(result, LoadMainECG());
  }
  if (!FGroupeLoad) {
    LoadLongECG();
    LoadTestECG();
  }
  return FirstFailure(result, LoadDoctorDecision());
}

// Step 1 and 2: the passport, its strings as the examination shows them; cleared after a failure.
int TPacientInfo::LoadPassport() {
  int s = status::kOutsideArchive;
  if (ValidNum()) {
    s = ReadRec(FilePath(files::kDan), FPacientNum, FInfo);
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
void TPacientInfo::LoadPassportEx() {
  ishod_d ex{};
  if (ValidNum() && FileExists(files::kDan2) && ReadRec(FilePath(files::kDan2), FPacientNum, ex) == 0) {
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
void TPacientInfo::LoadCatalogueEntry() {
  int s = status::kOutsideArchive;
  if (ValidNum()) {
    s = ReadRec(FilePath(files::kKat), FPacientNum, FKat);
    if (s == 0) {
      FKT = FKat;
      FKat.Fi5.Assign(codepage::UpperLatinStr(OemToAnsiStr(FKat.Fi5.Str())));
    }
  }
  if (s > 0) {
    ClearKat();
    FKT = katal{};
  }
}

// Step 4: the lead table; the default one when it cannot be read.
void TPacientInfo::LoadLeadTable() {
  Otved o = Otved::Default(FPacientNum);
  if (ValidNum() && FileExists(files::kOtv)) {
    Otved read{};
    if (ReadRec(FilePath(files::kOtv), FPacientNum, read) == 0) o = read;
  }
  FOO = o;
  FECG.ekgtype = FOO.ecg_type;
  FECG.strok = FOO.Strok1;
  FECG.numotv = FOO.Ot1;
}

// Step 5: the result codes; none when they cannot be read.
void TPacientInfo::LoadResultCodes() {
  Zaklu z{};
  if (ValidNum() && FileExists(files::kDgnCodes)) ReadRec(FilePath(files::kDgnCodes), FPacientNum, z);
  FZaklu_ = z;
}

// Step 6: the coded main ECG; a failed read gives a zero code (a flat ECG), never the previous one,
// and its status, so that a missing or short ekg2.dta is not taken for a recorded flat line.
int TPacientInfo::LoadMainECG() {
  tarr3 code{};
  FMainECGStatus = ReadRecord(FilePath(files::kEkg2), FPacientNum - 1, Bytes(code));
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

void TPacientInfo::LoadLongECG() {
  if (!ValidNum()) return;
  tarrd code{};
  if (!FileExists(files::kEkgd) || ReadRecord(FilePath(files::kEkgd), FPacientNum - 1, Bytes(code)) != 0)
    code = tarrd{};
  FTD = code;
  FLongECG_ = TLongECG{};
  DecodeLongECG(FTD, LongLeadReg(), FLongECG_);
}

void TPacientInfo::LoadTestECG() {
  if (!ValidNum()) return;
  tarrp code{};
  if (!FileExists(files::kEkgp) || ReadRecord(FilePath(files::kEkgp), FPacientNum - 1, Bytes(code)) != 0)
    code = tarrp{};
  FTP = code;
  DecodeTestECG(FTP, TestECGType(), FTestECG_);
}

int TPacientInfo::LoadDoctorDecision() {
  FDoctorDecision.clear();
  FDoctorDecisionStatus = 0;
  FUnreadDecisionNum = 0;
  if (FPacientNum < 1 || FDBPath.empty()) return 0;
  const auto p = DoctorDecisionPath();
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) return 0;
  // Anything of that name that cannot be read (no permission, a folder) is a failed load, not "none".
  FDoctorDecisionStatus = ReadWholeFile(p, FDoctorDecision);
  if (FDoctorDecisionStatus != 0) FUnreadDecisionNum = FPacientNum;
  return FDoctorDecisionStatus;
}

// ---- Saving. Every write goes through the store of the folder (archive/exam_store.h): a save is
// all or nothing, and one made inside an open store becomes part of it.

int TPacientInfo::SaveInfo(bool ReloadInfo, bool ReladMainECG) {
  if (!ValidNum()) return status::kNoValidNumber;
  int s = 0;
  {
    TExaminationStore store(FDBPath);
    s = WriteInfo(store);
    s = FirstFailure(s, store.Commit());
    FSaveFailedFile = store.FailedFile();
    if (s == status::kOutsideArchive && FSaveFailedFile.empty()) FSaveFailedFile = FilePath(files::kDan).string();
  }
  // After a failure the fields keep what the caller gave them, so that a second try stores them.
  if (s == 0 && ReloadInfo) s = LoadInfo(ReladMainECG);
  return s;
}

int TPacientInfo::WriteInfo(TExaminationStore& store) {
  const std::int16_t longLeadType = FInfo.ves;
  if (longLeadType == 2) FInfo.ves = 1;  // 3 min exists only in memory
  int s = WritePassport(store);
  FInfo.ves = longLeadType;
  if (s == 0) s = WritePassportEx(store);
  if (s == 0) s = WriteCatalogueEntry(store);
  if (s == 0) s = WriteResultCodes(store);
  // A conclusion that could not be read is left as it is: the empty stream does not stand for it.
  if (s == 0 && FUnreadDecisionNum != FPacientNum) s = WriteDoctorDecision(store);
  return s;
}

template <typename Rec>
int TPacientInfo::WriteRecOf(TExaminationStore& store, std::string_view name, const Rec& r) {
  std::array<std::uint8_t, Rec::kSize> b{};
  r.Encode(b.data());
  return store.WriteRecord(FilePath(name), FPacientNum - 1, b);
}

int TPacientInfo::WritePassport(TExaminationStore& store) {
  if (!FileExists(files::kDan)) return status::kOutsideArchive;
  Ishod rec = FInfo;
  ToArchive(rec.FIO);
  ToArchive(rec.POL);
  ToArchive(rec.Mr);
  ToArchive(rec.adres);
  ToArchive(rec.Ucast);
  ToArchive(rec.wrac);
  ToArchive(rec.Q);
  return WriteRecOf(store, files::kDan, rec);
}

int TPacientInfo::WritePassportEx(TExaminationStore& store) {
  if (!FileExists(files::kDan2)) return 0;
  ishod_d rec = FInfoEx;
  ToArchive(rec.Fam);
  ToArchive(rec.Ima);
  ToArchive(rec.Otec);
  return WriteRecOf(store, files::kDan2, rec);
}

int TPacientInfo::WriteCatalogueEntry(TExaminationStore& store) {
  if (!FileExists(files::kKat)) return 0;
  katal rec = FKat;
  ToArchive(rec.Fi5);
  return WriteRecOf(store, files::kKat, rec);
}

int TPacientInfo::WriteResultCodes(TExaminationStore& store) {
  if (!FileExists(files::kDgnCodes)) return 0;
  return WriteRecOf(store, files::kDgnCodes, FZaklu_);
}

int TPacientInfo::WriteDoctorDecision(TExaminationStore& store) {
  const auto p = DoctorDecisionPath();
  if (FDoctorDecision.empty()) return store.RemoveFile(p);
  return store.WriteWholeFile(p, FDoctorDecision);
}

int TPacientInfo::WriteMainECG(TExaminationStore& store) {
  EncodeMainECG(FT_WithOut_Filter, FT3);
  // Without its ECG file the examination cannot be stored at all (a folder in its place, say).
  if (!FileExists(files::kEkg2)) return status::kFileNotFound;
  int s = store.WriteRecord(FilePath(files::kEkg2), FPacientNum - 1, Bytes(FT3));
  if (s == 0 && FileExists(files::kOtv)) s = WriteRecOf(store, files::kOtv, FOO);
  return s;
}

int TPacientInfo::SaveECG() {
  if (!ValidNum()) return LoadInfo(true);
  int s = 0;
  {
    TExaminationStore store(FDBPath);
    s = WriteMainECG(store);
    s = FirstFailure(s, store.Commit());
    FSaveFailedFile = store.FailedFile();
  }
  return s != 0 ? s : LoadInfo(true);
}

int TPacientInfo::SaveNewExamination(TExaminationStore& store) {
  int s = WriteInfo(store);
  if (s == 0) s = WriteMainECG(store);
  return s;
}

void TPacientInfo::TakeNewNumber(std::int32_t n) {
  FPacientNum = n;
  FOO.nkat_w = n;
  FUnreadDecisionNum = 0;
  FDoctorDecisionStatus = 0;
}

// The recording and the passport that names it are one store: a failed write leaves both as they were,
// so that the passport never names a long lead (LongLeadReg, LongLeadType) the archive does not hold.
int TPacientInfo::SaveLongECG() {
  EncodeLongECG(FLongECG_, FTD);
  if (!ValidNum()) return SaveInfo(true, false);
  int s = 0;
  {
    TExaminationStore store(FDBPath);
    if (FileExists(files::kEkgd)) s = store.WriteRecord(FilePath(files::kEkgd), FPacientNum - 1, Bytes(FTD));
    if (s == 0) s = WriteInfo(store);
    s = FirstFailure(s, store.Commit());
    FSaveFailedFile = store.FailedFile();
  }
  return s != 0 ? s : LoadInfo(false);
}

// The test recording and its lead table; the caller stores the passport that names the test in the
// same store (see TExaminationStore).
int TPacientInfo::SaveTestECG() {
  EncodeTestECG(FTestECG_, FTP);
  if (!ValidNum()) return 0;
  TExaminationStore store(FDBPath);
  int s = 0;
  if (FileExists(files::kEkgp)) s = store.WriteRecord(FilePath(files::kEkgp), FPacientNum - 1, Bytes(FTP));
  if (s == 0 && FileExists(files::kOtv)) s = WriteRecOf(store, files::kOtv, FOO);
  s = FirstFailure(s, store.Commit());
  FSaveFailedFile = store.FailedFile();
  return s;
}

int TPacientInfo::SaveDoctorDecision() {
  if (FPacientNum < 1 || FDBPath.empty()) return 0;
  if (FUnreadDecisionNum == FPacientNum) return FDoctorDecisionStatus;  // what the file holds is unknown
  TExaminationStore store(FDBPath);
  const int w = WriteDoctorDecision(store);  // before Commit: the order of a call's arguments is not fixed
  const int s = FirstFailure(w, store.Commit());
  FSaveFailedFile = store.FailedFile();
  return s;
}

int TPacientInfo::DeleteDoctorDecision() {
  int s = 0;
  if (FPacientNum >= 1 && !FDBPath.empty()) {
    TExaminationStore store(FDBPath);
    s = store.RemoveFile(DoctorDecisionPath());  // before Commit: the order of a call's arguments is not fixed
    s = FirstFailure(s, store.Commit());
  }
  if (s == 0 && FUnreadDecisionNum == FPacientNum) FUnreadDecisionNum = 0;
  FDoctorDecision.clear();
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
