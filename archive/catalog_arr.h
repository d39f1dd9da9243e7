#pragma once
// The in-memory catalogue of every examination with the archive window's tolerant filter.
// One load reads dan.dta, kat.dta and dgncodes.dta whole; every change of a criterion rebuilds the list
// without touching the files. Name, area, doctor and birth year may miss the criteria within an error
// budget of 0..5; each listed entry records whether it matched exactly. Text is working code page 1251.
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/glob.h"
#include "archive/records.h"

namespace veltrum {

/// One catalogue entry; entry i (0-based) is examination i + 1.
struct TShortInfoRec {
  FixedString<20> FIO;      ///< trimmed, upper-cased with the locale
  TString13 Policy;         ///< Ishod.Mr, normalised like the name
  std::int32_t Date = 0;    ///< examination day number (day 0 = 1899-12-30)
  std::uint16_t BirthYear = 0;
  bool Gender = false;      ///< true = male
  FixedString<24> Comment;  ///< Ishod.Q, only converted
  TString13 DoctorStr;      ///< not filled: names are reached through Doctor and Area
  TString13 AreaStr;
  std::int16_t Doctor = -1;  ///< index into the doctor list; -1 = none
  std::int16_t Area = -1;    ///< index into the area list; -1 = none
  Zaklu FZaklu;              ///< urgency and the ten result codes
};

/// A set of result codes 0..255.
using TResults = std::bitset<256>;

/// Errors of a name against a criterion under budget maxErrors: maxErrors + 1 when either is empty or
/// the first characters differ, else the differing positions 2..min length (stops once above the budget).
/// A criterion that is a prefix of the name (or the reverse) costs nothing.
int CountFIOErrors(std::string_view criterion, std::string_view text, int maxErrors);

/// Dynamics mode: surname (up to the first blank) and initial. 0, 1 or 2: one differing surname letter,
/// or a missing or different initial, costs one error each; a surname of another length or first letter 2.
int CountFIOErrorsDin(std::string_view criterion, std::string_view text);

/// The catalogue's message for an archive it could not read (another program stores into it): the
/// reason with the file it concerns, and that the list of patients was not read (code page 1251).
std::string CatalogNotReadText(int status, const std::string& failedFile);

/// The catalogue. Created inactive and unloaded; the owner sets DBLastNum, the events, DBPath and then
/// Active := true, which loads. Every criterion setter rebuilds the list at once.
class TCatalogArr {
 public:
  using TNotifyEvent = std::function<void(TCatalogArr&)>;

  /// Reads the error budget from ecg.ini (section options, key FilterMaxErrors, default 1).
  TCatalogArr();

  bool Active() const { return FActive; }
  /// true: FillList when loaded, else Load; false: only stored.
  void SetActive(bool value);
  const std::string& DBPath() const { return FDBPath; }
  /// Stores the folder and marks the catalogue unloaded and inactive; nothing is read.
  void SetDBPath(const std::string& path);
  std::int32_t DBLastNum() const { return FDBLastNum; }
  /// Stores the archive's last number and chooses LastNum again (no event).
  void SetDBLastNum(std::int32_t value);

  std::string FIO() const { return FFIO.Str(); }
  std::string Area() const { return FArea.Str(); }
  std::string Doctor() const { return FDoctor.Str(); }
  /// Texts are trimmed and upper-cased with the locale before they are stored.
  void SetFIO(std::string_view value);
  void SetArea(std::string_view value);
  void SetDoctor(std::string_view value);
  std::int32_t BirthYear() const { return FBirthYear; }
  /// Used only when at least 1915.
  void SetBirthYear(std::int32_t value);
  TGender Gender() const { return FGender; }
  void SetGender(TGender value);
  TDateTime FromThisDate() const { return FFromThisDate; }
  TDateTime UpToThatDate() const { return FUpToThatDate; }
  /// 0 = no bound; both bounds are inclusive.
  void SetFromThisDate(TDateTime value);
  void SetUpToThatDate(TDateTime value);
  std::int32_t ExcludePacienNum() const { return FExcludePacienNum; }
  /// The examination number left out; -1 = none.
  void SetExcludePacienNum(std::int32_t value);
  bool DinMode() const { return FDinMode; }
  void SetDinMode(bool value);
  const TResults& Results() const { return FResults; }
  void SetResults(const TResults& value);
  std::uint8_t MaxErrors() const { return FMaxErrors; }
  /// Budget := value (at most 5), written to ecg.ini, then FillList and OnChangeMaxErrors; the same value
  /// does nothing. Returns the status of the settings write (0 when nothing was written).
  int SetMaxErrors(std::uint8_t value);

  void SetDates(TDateTime sDate, TDateTime eDate);
  /// All criteria at once; ExcludePacienNum := -1; one FillList.
  void SetFilter(std::string_view fio, std::string_view area, std::string_view doctor, std::int32_t birthYear,
                 TGender gender, TDateTime sDate, TDateTime eDate);

  /// Rebuilds the filtered list (only when active and loaded), then FindLastNum and OnCatalogCreated.
  void FillList();
  /// Reads the three files of the folder whole, under the folder's shared lock; a file that cannot be
  /// read gives its error box, an archive that cannot be read now (another program stores into it and
  /// the wait ended without the lock) its refusal, and the catalogue keeps what it held. True when read.
  bool Load();
  /// Re-reads one examination's entry after it was saved, then FillList.
  void LoadOnePacientRec(std::int32_t pacientNum);
  /// Chooses LastNum and LastNumActual: the first match when filtered, else DBLastNum's entry, else the
  /// newest exact fit of the leading run, else the last.
  void FindLastNum();

  /// Accessors: an index outside the list gives -1, an empty entry, false or an empty name.
  std::int32_t GetRecIndex(int i) const;
  TShortInfoRec GetShortInfo(int index) const;
  bool GetExactFit(int i) const;
  TString13 GetDoctorStr(int index) const;
  TString13 GetAreaStr(int index) const;
  /// Index of the name in its list, appended when new; 65535 for an empty name.
  std::uint16_t AddDoctor(std::string_view name);
  std::uint16_t AddArea(std::string_view name);

  std::int32_t ActualListSize() const { return FActualListSize; }
  std::int32_t ExactFitListSize() const { return FExactFitListSize; }
  std::int32_t LastNum() const { return FLastNum; }
  std::int32_t LastNumActual() const { return FLastNumActual; }
  /// The statement numbers of the archive's conclusions: those of the full load and of every row loaded since.
  const TResults& RegistredResults() const { return FRegistredResults; }
  bool ListFiltered() const { return FFiltered; }
  std::uint16_t DoctorListCount() const { return FDoctorListCount; }
  std::uint16_t AreaListCount() const { return FAreaListCount; }
  bool DBLoaded() const { return FDBLoaded; }
  std::uint32_t DBSize() const { return FDBSize; }

  TNotifyEvent OnCatalogCreated;   ///< after each rebuild of the list
  TNotifyEvent OnChangeMaxErrors;  ///< after a change of the error budget

 private:
  bool PassesFilter(int i, bool& exact) const;
  bool AreaOrDoctorFits(std::string_view criterion, std::int16_t index, const std::vector<TString13>& list,
                        int& e) const;
  void FillEntry(TShortInfoRec& r, const Ishod& ish, const katal& kat, int currentYear, bool emptyListNameIsNone);
  void ResizeEntries(std::uint32_t count);
  /// The reads of Load and LoadOnePacientRec under the folder's lock: the message to show (none when read).
  std::string ReadAll();
  bool ReadOne(std::int32_t pacientNum, std::string& error);

  bool FFiltered = false;
  bool FActive = false;
  std::string FDBPath;
  bool FDBLoaded = false;
  std::uint32_t FDBSize = 0;
  std::vector<TShortInfoRec> FBuffer;
  std::vector<std::int32_t> FFB;
  std::vector<bool> FExactFit;
  std::vector<TString13> FDoctorList;
  std::vector<TString13> FAreaList;
  std::uint16_t FAreaListCount = 0;
  std::uint16_t FDoctorListCount = 0;
  std::int32_t FActualListSize = 0;
  std::int32_t FExactFitListSize = 0;
  std::int32_t FLastNum = -1;
  std::int32_t FLastNumActual = 0;
  FixedString<255> FFIO;
  FixedString<255> FArea;
  FixedString<255> FDoctor;
  std::int32_t FExcludePacienNum = -1;
  TDateTime FUpToThatDate = 0;
  TDateTime FFromThisDate = 0;
  std::int32_t FBirthYear = 0;
  TGender FGender = fgAny;
  std::uint8_t FMaxErrors = 1;
  bool FDinMode = false;
  std::int32_t FDBLastNum = -1;
  TResults FResults;
  TResults FRegistredResults;
};

}  // namespace veltrum
