#include "archive/catalog_arr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "archive/archive_reading.h"
#include "archive/exam_store.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

constexpr std::string_view kIniSection = "options";
constexpr std::string_view kIniMaxErrors = "FilterMaxErrors";
constexpr int kMaxBudget = 5;
constexpr std::int32_t kFirstFilteringBirthYear = 1915;
constexpr std::uint16_t kNoName = 65535;


std::string_view View(const char* chars, int len) { return {chars, static_cast<std::size_t>(len)}; }
template <int N>
std::string_view View(const FixedString<N>& f) {
  return View(f.chars.data(), f.Length());
}

// The one normalisation of archive texts for the full load and the single refresh alike: trimmed,
// 866 -> 1251, upper-cased with the locale (Cyrillic included), cut to the entry's field. Done in place,
// without a heap string per entry, so that a full archive loads at once.
template <int M, int N>
void NormaliseOem(FixedString<M>& dst, const FixedString<N>& src) {
  const std::string_view t = codepage::Trim(View(src));
  const int n = std::min<int>(static_cast<int>(t.size()), M);
  for (int i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(t[static_cast<std::size_t>(i)]);
    dst.chars[static_cast<std::size_t>(i)] = codepage::UpperLocale1251(static_cast<char>(codepage::OemToAnsiByte(c)));
  }
  dst.len = static_cast<std::uint8_t>(n);
}

template <int M, int N>
void ConvertOem(FixedString<M>& dst, const FixedString<N>& src) {
  const std::string_view t = View(src);
  const int n = std::min<int>(static_cast<int>(t.size()), M);
  for (int i = 0; i < n; ++i) {
    dst.chars[static_cast<std::size_t>(i)] =
        static_cast<char>(codepage::OemToAnsiByte(static_cast<unsigned char>(t[static_cast<std::size_t>(i)])));
  }
  dst.len = static_cast<std::uint8_t>(n);
}

// A criterion text: trimmed and upper-cased with the locale.
FixedString<255> CriterionText(std::string_view s) {
  return FixedString<255>::From(codepage::UpperLocaleStr(codepage::Trim(s)));
}

bool SameLatinNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (codepage::UpperLatin(a[i]) != codepage::UpperLatin(b[i])) return false;
  }
  return true;
}

std::uint16_t AddName(std::vector<TString13>& list, std::uint16_t& count, std::string_view name) {
  if (name.empty()) return kNoName;
  // The name is cut to the list's width before the search, so a long name is found again.
  const std::string_view cut = name.substr(0, TString13::kCapacity);
  for (int i = 0; i < count; ++i) {
    if (SameLatinNoCase(View(list[static_cast<std::size_t>(i)]), cut)) return static_cast<std::uint16_t>(i);
  }
  list.push_back(TString13::From(cut));
  return count++;
}

TString13 NameAt(const std::vector<TString13>& list, std::uint16_t count, int index) {
  if (index < 0 || index >= count) return {};
  return list[static_cast<std::size_t>(index)];
}

// Examination day number of a catalogue record; an invalid date counts as 1 January 2000.
std::int32_t KatalDate(const katal& k, int currentYear) {
  const int year = FourDigitYear(k.Godv, currentYear);
  if (!IsValidDate(year, k.Mesv, k.DenV)) return static_cast<std::int32_t>(EncodeDate(2000, 1, 1));
  return static_cast<std::int32_t>(EncodeDate(year, k.Mesv, k.DenV));
}

int YearOfDay(std::int32_t day) {
  int y, m, d;
  DecodeDate(day, y, m, d);
  return y;
}

// Record index of a whole file, or a zero-filled record where a shorter file has none.
template <class Rec>
Rec RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  if ((index + 1) * Rec::kSize <= bytes.size()) return Rec::Decode(bytes.data() + index * Rec::kSize);
  const std::array<std::uint8_t, Rec::kSize> zero{};
  return Rec::Decode(zero.data());
}

// The catalogue's messages name their module, as the load and the refresh alike have them.
const char* const kMessagePrefix = "CatalogArr.Load: ";

std::string OpenErrorText(const std::string& what) {
  return Ansi(kMessagePrefix) + Ansi("Ошибка при открытии файла <") + what + ">";
}

struct CatalogFiles {
  std::filesystem::path dan, kat, dgn;
};

CatalogFiles FilesOf(const std::string& folder) {
  return {ResolveInFolder(folder, files::kDan), ResolveInFolder(folder, files::kKat),
          ResolveInFolder(folder, files::kDgnCodes)};
}

}  // namespace

std::string CatalogNotReadText(int status, const std::string& failedFile) {
  return Ansi(kMessagePrefix) + Ansi(StoreFailureText(status, failedFile)) + Ansi(". Список пациентов не прочитан.");
}

// ---- Name comparisons.

int CountFIOErrors(std::string_view criterion, std::string_view text, int maxErrors) {
  const int n = static_cast<int>(std::min(criterion.size(), text.size()));
  if (n == 0 || criterion[0] != text[0]) return maxErrors + 1;
  int count = 0;
  for (int i = 1; i < n && count <= maxErrors; ++i) {
    if (criterion[static_cast<std::size_t>(i)] != text[static_cast<std::size_t>(i)]) ++count;
  }
  return count;
}

namespace {

struct DinParts {
  std::string_view surname;
  char initial = 0;  // first non-blank character after the surname; 0 = none
};

DinParts SplitDin(std::string_view s) {
  DinParts p;
  const std::size_t blank = s.find(' ');
  p.surname = s.substr(0, blank);
  if (blank == std::string_view::npos) return p;
  const std::string_view rest = codepage::Trim(s.substr(blank));
  if (!rest.empty()) p.initial = rest.front();
  return p;
}

}  // namespace

int CountFIOErrorsDin(std::string_view criterion, std::string_view text) {
  const DinParts a = SplitDin(criterion);
  const DinParts b = SplitDin(text);
  if (a.surname.size() != b.surname.size() || a.surname.empty() || a.surname[0] != b.surname[0]) return 2;
  int count = 0;
  for (std::size_t i = 1; i < a.surname.size() && count <= 1; ++i) {
    if (a.surname[i] != b.surname[i]) ++count;
  }
  if (count == 2) return 2;
  const bool ha = a.initial != 0, hb = b.initial != 0;
  if (!ha && !hb) return count;
  if (ha != hb) return count + 1;
  return count + (a.initial != b.initial ? 1 : 0);
}

// ---- Construction and properties.

TCatalogArr::TCatalogArr() {
  // The settings file may hold any number; the budget is kept inside 0..5 as the filter defines it.
  const int stored = ReadProfileInt(EcgIniPath(), kIniSection, kIniMaxErrors, 1);
  FMaxErrors = static_cast<std::uint8_t>(std::clamp(stored, 0, kMaxBudget));
}

void TCatalogArr::SetActive(bool value) {
  FActive = value;
  if (!value) return;
  if (FDBLoaded) {
    FillList();
  } else {
    Load();
  }
}

void TCatalogArr::SetDBPath(const std::string& path) {
  FDBPath = path;
  FDBLoaded = false;
  FActive = false;
}

void TCatalogArr::SetDBLastNum(std::int32_t value) {
  FDBLastNum = value;
  FindLastNum();
}

void TCatalogArr::SetFIO(std::string_view value) {
  FFIO = CriterionText(value);
  FillList();
}
void TCatalogArr::SetArea(std::string_view value) {
  FArea = CriterionText(value);
  FillList();
}
void TCatalogArr::SetDoctor(std::string_view value) {
  FDoctor = CriterionText(value);
  FillList();
}
void TCatalogArr::SetBirthYear(std::int32_t value) {
  FBirthYear = value;
  FillList();
}
void TCatalogArr::SetGender(TGender value) {
  FGender = value;
  FillList();
}
void TCatalogArr::SetFromThisDate(TDateTime value) {
  FFromThisDate = value;
  FillList();
}
void TCatalogArr::SetUpToThatDate(TDateTime value) {
  FUpToThatDate = value;
  FillList();
}
void TCatalogArr::SetExcludePacienNum(std::int32_t value) {
  FExcludePacienNum = value;
  FillList();
}
void TCatalogArr::SetDinMode(bool value) {
  FDinMode = value;
  FillList();
}
void TCatalogArr::SetResults(const TResults& value) {
  FResults = value;
  FillList();
}

int TCatalogArr::SetMaxErrors(std::uint8_t value) {
  if (value == FMaxErrors) return 0;
  FMaxErrors = std::min<std::uint8_t>(value, kMaxBudget);
  const int st = WriteProfileInt(EcgIniPath(), kIniSection, kIniMaxErrors, FMaxErrors);
  FillList();
  if (OnChangeMaxErrors) OnChangeMaxErrors(*this);
  return st;
}

void TCatalogArr::SetDates(TDateTime sDate, TDateTime eDate) {
  FFromThisDate = sDate;
  FUpToThatDate = eDate;
  FillList();
}

void TCatalogArr::SetFilter(std::string_view fio, std::string_view area, std::string_view doctor,
                            std::int32_t birthYear, TGender gender, TDateTime sDate, TDateTime eDate) {
  FFIO = CriterionText(fio);
  FArea = CriterionText(area);
  FDoctor = CriterionText(doctor);
  FBirthYear = birthYear;
  FGender = gender;
  FFromThisDate = sDate;
  FUpToThatDate = eDate;
  FExcludePacienNum = -1;
  FillList();
}

// ---- Filter.

bool TCatalogArr::AreaOrDoctorFits(std::string_view criterion, std::int16_t index,
                                   const std::vector<TString13>& list, int& e) const {
  if (criterion.empty()) return true;
  if (index < 0) {
    ++e;  // no name: a mismatch without asking for one
    return true;
  }
  const TString13 name = NameAt(list, static_cast<std::uint16_t>(list.size()), index);
  if (CountFIOErrors(criterion, View(name), FMaxErrors) >= 1) {
    ++e;  // another area or doctor costs one error however many letters differ
    if (FMaxErrors < e) return false;
  }
  return true;
}

bool TCatalogArr::PassesFilter(int i, bool& exact) const {
  const TShortInfoRec& r = FBuffer[static_cast<std::size_t>(i)];
  int e = 0;
  if (i + 1 == FExcludePacienNum) return false;
  if (r.FIO.Empty()) return false;  // an empty archive record
  if (FFromThisDate != 0 && r.Date < FFromThisDate) return false;
  if (FUpToThatDate != 0 && r.Date > FUpToThatDate) return false;
  if (!FFIO.Empty()) {
    e += FDinMode ? CountFIOErrorsDin(View(FFIO), View(r.FIO)) : CountFIOErrors(View(FFIO), View(r.FIO), FMaxErrors);
    if (FMaxErrors < e) return false;
  }
  if (FResults.any()) {
    bool hit = false;
    for (int k = 1; k <= 10 && !hit; ++k) hit = FResults.test(r.FZaklu.zakl[k]);
    if (!hit) return false;
  }
  if (FBirthYear >= kFirstFilteringBirthYear && FBirthYear != r.BirthYear) {
    ++e;
    if (FMaxErrors < e) return false;
  }
  if (FGender != fgAny && r.Gender != (FGender == fgMale)) return false;
  if (!AreaOrDoctorFits(View(FArea), r.Area, FAreaList, e)) return false;
  if (!AreaOrDoctorFits(View(FDoctor), r.Doctor, FDoctorList, e)) return false;
  if (FMaxErrors < e) return false;
  exact = e == 0;
  return true;
}

void TCatalogArr::FillList() {
  if (!FActive || !FDBLoaded) return;
  FLastNum = -1;
  FActualListSize = 0;
  FExactFitListSize = 0;
  FFiltered = FFromThisDate != 0 || FUpToThatDate != 0 || FResults.any() || !FFIO.Empty() || FGender != fgAny ||
              FBirthYear >= kFirstFilteringBirthYear || !FArea.Empty() || !FDoctor.Empty();
  const int n = static_cast<int>(FBuffer.size());
  FFB.resize(FBuffer.size());
  FExactFit.resize(FBuffer.size());
  for (int i = 0; i < n; ++i) {
    bool exact = false;
    if (!PassesFilter(i, exact)) continue;
    FFB[static_cast<std::size_t>(FActualListSize)] = i;
    FExactFit[static_cast<std::size_t>(FActualListSize)] = exact;
    ++FActualListSize;
    if (exact) ++FExactFitListSize;
  }
  FindLastNum();
  if (OnCatalogCreated) OnCatalogCreated(*this);
}

void TCatalogArr::FindLastNum() {
  if (FActualListSize <= 0) return;
  int p = -1;
  if (FFiltered) {
    p = 0;
  } else {
    if (FDBLastNum > 0) {
      for (int k = 0; k < FActualListSize && p < 0; ++k) {
        if (FFB[static_cast<std::size_t>(k)] + 1 == FDBLastNum) p = k;
      }
    }
    if (p == -1) {
      // The newest exact fit of the leading run: a later or equal date moves the choice forward, and the
      // walk ends at the first earlier date after a chosen position other than the first.
      auto dateAt = [this](int k) { return FBuffer[static_cast<std::size_t>(FFB[static_cast<std::size_t>(k)])].Date; };
      for (int k = 0; k < FActualListSize; ++k) {
        if (p > 0 && dateAt(k) < dateAt(p)) break;
        if (!FExactFit[static_cast<std::size_t>(k)] || (p >= 0 && dateAt(k) < dateAt(p))) continue;
        p = k;
      }
    }
    if (p == -1) p = FActualListSize - 1;
  }
  FLastNumActual = p;
  FLastNum = FFB[static_cast<std::size_t>(p)] + 1;
}

// ---- Loading.

void TCatalogArr::FillEntry(TShortInfoRec& r, const Ishod& ish, const katal& kat, int currentYear,
                            bool emptyListNameIsNone) {
  r.Date = KatalDate(kat, currentYear);
  r.BirthYear = static_cast<std::uint16_t>(FourDigitYear(ish.Gr, currentYear));
  if (r.BirthYear > YearOfDay(r.Date)) r.BirthYear = static_cast<std::uint16_t>(r.BirthYear - 100);
  NormaliseOem(r.FIO, ish.FIO);
  NormaliseOem(r.Policy, ish.Mr);
  // The sex field read as the examination reads it: an empty one (a verification's) is male there too.
  FixedString<1> sex;
  ConvertOem(sex, ish.POL);
  r.Gender = SexOfField(View(sex)) == sMale;
  ConvertOem(r.Comment, ish.Q);
  TString13 doctor, area;
  NormaliseOem(doctor, ish.wrac);
  NormaliseOem(area, ish.Ucast);
  // The full load lists an entry without a name under "-"; the single refresh leaves it without one.
  const std::string_view dash = "-";
  const std::string_view d = doctor.Empty() && !emptyListNameIsNone ? dash : View(doctor);
  const std::string_view a = area.Empty() && !emptyListNameIsNone ? dash : View(area);
  r.Doctor = static_cast<std::int16_t>(AddDoctor(d));
  r.Area = static_cast<std::int16_t>(AddArea(a));
}

void TCatalogArr::ResizeEntries(std::uint32_t count) {
  FBuffer.resize(count);
  FFB.resize(count);
  FExactFit.resize(count);
}

// A load's message is shown once the folder's lock is let go: no box waits for the user while another
// program's store waits for this reader.
bool TCatalogArr::Load() {
  std::string error;
  {
    const TArchiveReading reading(FDBPath);
    // The archive could not be read (another program stores into it): the catalogue keeps what it held.
    error = reading.Held() ? ReadAll() : CatalogNotReadText(reading.Status(), reading.FailedFile());
  }
  if (!error.empty()) {
    Messages().Show(MessageKind::Error, error);
    return false;
  }
  FillList();
  return true;
}

std::string TCatalogArr::ReadAll() {
  FDoctorList.clear();
  FAreaList.clear();
  FDoctorListCount = 0;
  FAreaListCount = 0;
  FDBLoaded = false;
  const CatalogFiles f = FilesOf(FDBPath);
  std::vector<std::uint8_t> dan, kat, dgn;
  if (ReadWholeFile(f.dan, dan) != 0)
    return OpenErrorText(codepage::Utf8ToAnsi1251((std::filesystem::path(FDBPath) / files::kDan).string()));
  if (ReadWholeFile(f.kat, kat) != 0) return OpenErrorText("kat.dta");
  if (ReadWholeFile(f.dgn, dgn) != 0) return OpenErrorText("dgncodes.dta");

  FDBSize = static_cast<std::uint32_t>(dan.size() / Ishod::kSize);
  FBuffer.assign(FDBSize, TShortInfoRec{});
  ResizeEntries(FDBSize);
  AddDoctor("-");
  AddArea("-");
  FRegistredResults.reset();
  const int currentYear = CurrentYear();
  for (std::size_t i = 0; i < FDBSize; ++i) {
    TShortInfoRec& r = FBuffer[i];
    FillEntry(r, Ishod::Decode(dan.data() + i * Ishod::kSize), RecordAt<katal>(kat, i), currentYear, false);
    r.FZaklu = RecordAt<Zaklu>(dgn, i);
    for (int k = 1; k <= 10; ++k) {
      if (r.FZaklu.zakl[k] != 0) FRegistredResults.set(r.FZaklu.zakl[k]);
    }
  }
  FDBLoaded = true;
  return {};
}

void TCatalogArr::LoadOnePacientRec(std::int32_t pacientNum) {
  std::string error;
  bool read = false;
  {
    const TArchiveReading reading(FDBPath);
    if (reading.Held()) read = ReadOne(pacientNum, error);
    else error = CatalogNotReadText(reading.Status(), reading.FailedFile());
  }
  if (!error.empty()) Messages().Show(MessageKind::Error, error);
  if (read) FillList();
}

// False when there is no entry to refresh; `error` then says why, when it is to be told.
bool TCatalogArr::ReadOne(std::int32_t pacientNum, std::string& error) {
  const CatalogFiles f = FilesOf(FDBPath);
  std::int64_t danCount = 0, katCount = 0, dgnCount = 0;
  if (RecordCount(f.dan, Ishod::kSize, danCount) != 0) error = OpenErrorText("dan.dta");
  else if (RecordCount(f.kat, katal::kSize, katCount) != 0) error = OpenErrorText("kat.dta");
  else if (RecordCount(f.dgn, Zaklu::kSize, dgnCount) != 0) error = OpenErrorText("dgncodes.dta");
  if (!error.empty()) return false;
  FDBSize = static_cast<std::uint32_t>(danCount);
  if (pacientNum > danCount) {
    error = Ansi(kMessagePrefix) + Ansi("Ошибка при чтении данных пациента. Слишком большой номер - ") +
            std::to_string(pacientNum);
    return false;
  }
  if (pacientNum < 1) return false;  // no examination 0: nothing to refresh
  std::array<std::uint8_t, Ishod::kSize> ishBuf{};
  if (ReadRecord(f.dan, pacientNum - 1, ishBuf) != 0) return false;
  // Missing records of shorter files read as zero-filled ones, as in the full load.
  std::array<std::uint8_t, katal::kSize> katBuf{};
  std::array<std::uint8_t, Zaklu::kSize> dgnBuf{};
  if (ReadRecord(f.kat, pacientNum - 1, katBuf) != 0) katBuf.fill(0);
  if (ReadRecord(f.dgn, pacientNum - 1, dgnBuf) != 0) dgnBuf.fill(0);
  // The archive may have grown since the last full load: the entry is made, never written out of bounds.
  if (static_cast<std::size_t>(pacientNum) > FBuffer.size()) ResizeEntries(static_cast<std::uint32_t>(pacientNum));
  TShortInfoRec& r = FBuffer[static_cast<std::size_t>(pacientNum - 1)];
  FillEntry(r, Ishod::Decode(ishBuf.data()), katal::Decode(katBuf.data()), CurrentYear(), true);
  r.FZaklu = Zaklu::Decode(dgnBuf.data());
  // A finding of an examination stored since the full load is offered by the findings menu too.
  for (int k = 1; k <= 10; ++k) {
    if (r.FZaklu.zakl[k] != 0) FRegistredResults.set(r.FZaklu.zakl[k]);
  }
  return true;
}

// ---- Accessors.

std::int32_t TCatalogArr::GetRecIndex(int i) const {
  if (i < 0 || i >= FActualListSize) return -1;
  return FFB[static_cast<std::size_t>(i)];
}

TShortInfoRec TCatalogArr::GetShortInfo(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FBuffer.size()) return {};
  return FBuffer[static_cast<std::size_t>(index)];
}

bool TCatalogArr::GetExactFit(int i) const {
  if (i < 0 || i >= FActualListSize) return false;
  return FExactFit[static_cast<std::size_t>(i)];
}

TString13 TCatalogArr::GetDoctorStr(int index) const { return NameAt(FDoctorList, FDoctorListCount, index); }
TString13 TCatalogArr::GetAreaStr(int index) const { return NameAt(FAreaList, FAreaListCount, index); }

std::uint16_t TCatalogArr::AddDoctor(std::string_view name) { return AddName(FDoctorList, FDoctorListCount, name); }
std::uint16_t TCatalogArr::AddArea(std::string_view name) { return AddName(FAreaList, FAreaListCount, name); }

}  // namespace veltrum
