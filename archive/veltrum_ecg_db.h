#pragma once
// The database object: the one way to the archive as a whole. It knows the data and rule-base
// folders, the archive size, the last examination number, the current examination and the one
// compared in dynamics, the settings record, the reference lists, the owner organisation and the
// three lists of conclusion lines read back from t_zakl.txt after each analysis.
// Free of any user interface: its one message goes through Messages() (platform/message_box.h).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/last_num_check.h"
#include "archive/pacient_info.h"
#include "archive/pos_obj.h"
#include "archive/records.h"

namespace veltrum {

/// One conclusion line with its text style 0..3 (0 the default).
struct DecisionLine {
  std::string text;  ///< code page 1251
  int style = 0;
  friend bool operator==(const DecisionLine&, const DecisionLine&) = default;
};
using DecisionList = std::vector<DecisionLine>;

/// One slot of the diagnosis chooser: its text and the diagnosis number it returns
/// (i for the i-th standard diagnosis, i + 22 for the i-th own one, 0 for "-").
struct DiaListEntry {
  std::string text;  ///< code page 1251
  int number = 0;
  friend bool operator==(const DiaListEntry&, const DiaListEntry&) = default;
};

/// What start-up shows while it writes a recordings' file record by record (a progress window).
struct FileCreationProgress {
  std::function<void()> Begin;                  ///< before the first record of a file
  std::function<void(int k, int dbSize)> Step;  ///< before record k (1..DBSize) is written
  std::function<void()> End;                    ///< after the file, written or not
};

class TVeltrumECG_DB {
 public:
  TVeltrumECG_DB();
  TVeltrumECG_DB(const TVeltrumECG_DB&) = delete;
  TVeltrumECG_DB& operator=(const TVeltrumECG_DB&) = delete;

  /// True when kat.dta, ekg2.dta and dan.dta all exist in the folder (tested in this order).
  static bool CheckDB(const std::string& path);

  const std::string& DBPath() const { return FDBPath; }
  /// A new folder: both examinations, the archive size, settings and lists, the last number (with a
  /// message box when it was not read or came from a backup; a number in doubt is checked against the
  /// catalogue and the newest examination taken, with a warning, see CheckLastNum), then OnChangeDB.
  void SetDBPath(const std::string& path);
  /// Whether the folder's opening could read it: 0, or why not (a store another program has under way
  /// there was waited for and the wait ended without the lock: status::kFolderBusy; a crashed store's
  /// rollback failed), with the file that concerns. Its records are then not read at the start.
  int OpeningStatus() const { return FOpeningStatus; }
  const std::string& OpeningFailedFile() const { return FOpeningFailedFile; }
  /// What the check of the last number found when the folder was set.
  const LastNumCheck& LastNumChecked() const { return FLastNumCheck; }
  const std::string& USPath() const { return FUSPath; }
  void SetUSPath(const std::string& path) { FUSPath = path; }
  std::int32_t DBSize() const { return FDBSize; }
  /// Today's date (system clock).
  int Day() const;
  int Month() const;
  int Year() const;

  TPacientInfo& Pacient() { return *FPacient; }
  /// The examination compared in dynamics; number 0 means no comparison.
  TPacientInfo& Pacient4Di() { return *FPacient4Di; }
  TPosObj& LastNum() { return FPosObj; }
  /// The last number as pos.dta (else a backup) holds it now, for a window that shows it or asks about
  /// it: another program may have stored since LastNum was read. LastNum's when no file can be read.
  std::int32_t LastNumOnDisk() const;
  Nas& Na() { return FNA; }
  /// The settings record as another reading of nast.nsi gives it, with the owner organisation it names.
  void SetSettings(const Nas& na);
  tuc& Areas() { return FAreas; }
  twrac& Doctors() { return FDoctors; }
  Tdia& StdDiagns() { return FStdDiagns; }
  Tdia& Diagns() { return FDiagns; }
  const std::string& OwnerOrganization() const { return FOwnerOrganization; }
  std::function<void(TVeltrumECG_DB&)> OnChangeDB;

  /// Reads nast.nsi into Na (kept as it was when unreadable) and decodes the owner organisation.
  void LoadSettings();
  /// Rewrites nast.nsi through a temporary file; 0 or an I/O status.
  int SaveSettings();
  /// Reads uca.nsi, wra.nsi, dia.dta (rule-base folder) and dgn.nsi; unreadable ones keep their record.
  void LoadLists();
  /// Rewrites uca.nsi, wra.nsi and dgn.nsi through temporary files; the first failure, 0 when none.
  /// `failedFile`, when given, receives the path of the file that failed first.
  int SaveLists(std::string* failedFile = nullptr);
  /// Each list file alone (uca.nsi, wra.nsi, dgn.nsi), through a temporary file; 0 or an I/O status.
  int SaveAreas();
  int SaveDoctors();
  int SaveDiagns();

  /// Reads t_zakl.txt of the data folder into DMain, DDin and DRecom (a missing file gives none).
  void LoadDecision();
  DecisionList DMain, DDin, DRecom;

  /// Fills the 45 diagnosis slots 0..44; NewStyle false shortens and numbers them.
  /// False when a code points outside 0..44: the call ends there and the slots written stay.
  bool FillDiaList(std::vector<DiaListEntry>& list, bool NewStyle) const;

  /// Takes the number after the one pos.dta holds now (not saved) and makes the current examination a
  /// new one under it, empty: nothing of the examination the slot holds passes to it. The number is
  /// provisional: the store takes the one that is free when it stores.
  void NewRecord();
  /// Stores the current examination as a new one, in one store (archive/exam_store.h): under the
  /// folder's lock the number is taken from pos.dta as it is on disk (the examination is renumbered when
  /// another program stored since), the passport, the extended passport, the catalogue entry, the
  /// result codes, the doctor's conclusion (none: d<N>.dta removed), the ECG and the lead table are
  /// written, and pos.dta is advanced last. All or nothing: after a failure no file has changed, the
  /// last number is read again and the examination keeps its fields. 0, or the first failed step.
  int SaveNewRecord(bool ReloadInfo);
  /// The same for an examination object of the caller's (the imports).
  int SaveNewRecordOf(TPacientInfo& p, bool ReloadInfo);
  /// "Не сохранять" of the new examination this object stored last (`p` holds it): its slot and the
  /// last-number files are put back as they were before it, when nothing was stored since (pos.dta
  /// still holds what that store wrote, the slot what `p` read or stored last). 0 when put back;
  /// status::kLastNumChanged or kSlotChanged when another program stored since (the examination stays
  /// under its number); kNoValidNumber when `p` is not that examination; or the store's failure.
  int UndoNewRecord(TPacientInfo& p);
  /// Saves LastNum as it is (set by hand) when pos.dta still holds `readNum`, the number the caller
  /// showed; else status::kLastNumChanged (another program stored since), nothing written. After a
  /// failure LastNum is read again from pos.dta.
  int SaveLastNum(std::int32_t readNum);
  /// Whether making `newNum` the last number instead of `readNum` leaves stored examinations after it,
  /// which the next new examinations would overwrite.
  bool HidesStoredExaminations(std::int32_t readNum, std::int32_t newNum) const;
  /// Makes n the last number when it is the number after the one pos.dta holds; a pos.dta that holds n
  /// already, or another number (another program stored since), is left as it is, so the last number
  /// never goes back. 0 or the failed save's status; after a failure the next new examination of this
  /// database object does not take n again.
  int AdvanceLastNumTo(std::int32_t n);
  /// The file the last failed store of the four above concerns (empty when unknown).
  const std::string& StoreFailedFile() const { return FStoreFailedFile; }

  /// Start-up: creates each missing record file at the archive's size, in this order: ekgp.dta and
  /// ekgd.dta unless the archive or single-ECG switch was given (each shown through `progress`),
  /// then dgncodes.dta and Otv.dta always. A file is written through a temporary file, so one that
  /// fails stays missing. The first failure, 0 when none; `failedFile`, when given, gets its name.
  int CreateMissingFiles(bool archiveOrSingleMode, const FileCreationProgress& progress = {},
                         std::string* failedFile = nullptr);

 private:
  std::filesystem::path DataFile(std::string_view name) const;
  void ReportLastNumLoad();

  TPosObj FPosObj;
  LastNumCheck FLastNumCheck;
  std::int32_t FDBSize = 0;
  std::string FDBPath;
  std::unique_ptr<TPacientInfo> FPacient;
  std::unique_ptr<TPacientInfo> FPacient4Di;
  tuc FAreas{};
  twrac FDoctors{};
  Tdia FStdDiagns{};
  Tdia FDiagns{};
  std::string FOwnerOrganization;
  std::string FUSPath;
  std::string FStoreFailedFile;
  int FOpeningStatus = 0;
  std::string FOpeningFailedFile;
  std::int32_t FUnsavedLastNum = 0;  ///< a stored examination whose number pos.dta could not be given
  /// What the last new examination's store changed, for UndoNewRecord.
  struct NewRecordUndo {
    TSlotRecords before;                      ///< the slot before it (number 0: nothing to undo)
    std::array<TSlotPartBytes, 3> posBefore;  ///< pos.dta, pos_1.dta, pos_2.dta before it
    std::array<TSlotPartBytes, 3> posAfter;   ///< and as it left them
  };
  NewRecordUndo FNewRecordUndo;
  Nas FNA{};
};

/// The main window's database object (its field Velt_DB); null until start-up sets it.
TVeltrumECG_DB* MainDB();
void SetMainDB(TVeltrumECG_DB* db);

}  // namespace veltrum
