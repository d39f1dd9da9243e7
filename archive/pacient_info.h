#pragma once
// One examination of the archive in memory: passport, extended passport, catalogue entry, lead table,
// result codes, the main ECG (coded, unfiltered, filtered, display copy), the long and the test
// recording and the doctor's conclusion, loaded and saved by examination number across the files of
// the data folder. Texts in memory are code page 1251; on disk 866.
//
// Data safety: two-digit years follow FourDigitYear; after a failed or missing read the object holds
// empty data for that number (never the previous examination's); the extended passport is read from
// dan2.dta so a save never wipes it; every save returns its real status; d<N>.dta is rewritten
// through a temporary file. A main ECG or a doctor's conclusion that cannot be read is reported (the
// load's result and its own status below); a conclusion that could not be read is never deleted or
// replaced by a save, since the empty stream does not stand for what the file holds.
//
// Two programs may store into one folder: the object keeps the identity of the slot it read, and a save
// of an existing examination writes only the parts this object changed. A part it did not change is left
// as it is on disk (another program's change of it taken into the object); the save is refused
// (status::kSlotChanged, nothing written) when the slot holds another examination now (ExaminationKeyOf:
// another ECG, recording time or store's mark than read) or a part the save changed was changed meanwhile
// by another program to something else.
// UnsavedParts() then tells what the user had changed (the analysis's comment and codes are not the
// user's), SlotReplaced() whether it was another examination.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/glob.h"
#include "archive/records.h"
#include "archive/slot_records.h"
#include "platform/date_time.h"

namespace veltrum {

class TExaminationStore;

class TPacientInfo {
 public:
  TPacientInfo();
  TPacientInfo(const TPacientInfo&) = delete;
  TPacientInfo& operator=(const TPacientInfo&) = delete;

  // ---- Folder and number.
  const std::string& DBPath() const { return FDBPath; }
  /// A new folder: number 0 (no load), DBSize from dan.dta, then LoadInfo(true) when AutoLoadInfo.
  void SetDBPath(const std::string& path);
  std::int32_t DBSize() const { return FDBSize; }
  std::int32_t PacientNum() const { return FPacientNum; }
  /// Ignored when equal to the current number or above DBSize; else stores it and loads (AutoLoadInfo).
  void SetPacientNum(std::int32_t n);
  bool AutoLoadInfo() const { return FAutoLoadInfo; }
  void SetAutoLoadInfo(bool v) { FAutoLoadInfo = v; }
  bool GroupeLoad() const { return FGroupeLoad; }
  void SetGroupeLoad(bool v) { FGroupeLoad = v; }
  bool FilteredECG() const { return FFilteredECG; }
  void SetFilteredECG(bool v) { FFilteredECG = v; }

  // ---- Passport properties (texts in code page 1251).
  bool Orlix() const { return FOO.ecg_type == 1; }
  TDateTime Birthday() const;
  void SetBirthday(TDateTime d);
  std::int16_t BirthYear2Digit() const { return FInfo.Gr; }
  std::int16_t BirthYear() const;
  void SetBirthYear(std::int16_t yy);
  TDateTime InputDate() const;
  void SetInputDate(TDateTime d);
  std::int16_t InputYear() const;
  std::int16_t InputMonth() const { return FKat.Mesv; }
  std::int16_t InputDay() const { return FKat.DenV; }
  std::uint8_t WorkCode() const { return FKat.Kr; }
  void SetWorkCode(std::uint8_t v) { FKat.Kr = v; }
  std::uint8_t DoctorCode() const { return FKat.Kw; }
  void SetDoctorCode(std::uint8_t v) { FKat.Kw = v; }
  std::int16_t ECGTime() const { return FInfo.rast_el; }
  void SetECGTime(std::int16_t minutes) { FInfo.rast_el = minutes; }
  /// "hh:mm" when 1 < ECGTime < 1440, else empty.
  std::string ECGTimeStr() const;
  std::string FIO() const { return FInfo.FIO.Str(); }
  void SetFIO(const std::string& s);
  std::string FirstName() const { return FInfoEx.Ima.Str(); }
  void SetFirstName(const std::string& s);
  std::string MiddleName() const { return FInfoEx.Otec.Str(); }
  void SetMiddleName(const std::string& s);
  std::string LastName() const { return FInfoEx.Fam.Str(); }
  void SetLastName(const std::string& s);
  TSex Sex() const;
  void SetSex(TSex s);
  std::string SexS() const { return FInfo.POL.Str(); }
  std::int16_t DaysAfterInfarct() const { return FInfo.dni <= 90 ? FInfo.dni : std::int16_t{0}; }
  void SetDaysAfterInfarct(std::int16_t v);
  std::int16_t ADS() const { return FInfo.ads; }
  void SetADS(std::int16_t v);
  std::int16_t ADD() const { return FInfo.add; }
  void SetADD(std::int16_t v);
  std::string PolicyNum() const { return FInfo.Mr.Str(); }
  void SetPolicyNum(const std::string& s);
  std::string Address() const { return FInfo.adres.Str(); }
  void SetAddress(const std::string& s);
  std::string Area() const { return FInfo.Ucast.Str(); }
  void SetArea(const std::string& s);
  std::string Doctor() const { return FInfo.wrac.Str(); }
  void SetDoctor(const std::string& s);
  std::int16_t DiagnosCode1() const { return FInfo.kd1; }
  void SetDiagnosCode1(std::int16_t v);
  std::int16_t DiagnosCode2() const { return FInfo.kd2; }
  void SetDiagnosCode2(std::int16_t v);
  std::string Comment() const { return FInfo.Q.Str(); }
  /// Cut to 24, case kept.
  void SetComment(const std::string& s) { FInfo.Q.Assign(s); }
  /// Shares the field of ECGTime.
  std::int16_t InterelectrodeDistance() const { return FInfo.rast_el; }
  void SetInterelectrodeDistance(std::int16_t v);
  std::int16_t TestECGType() const { return FInfo.tm10; }
  void SetTestECGType(std::int16_t v);
  std::int16_t Constitution() const { return FInfo.kons >= 0 && FInfo.kons <= 2 ? FInfo.kons : std::int16_t{0}; }
  void SetConstitution(std::int16_t v);
  std::int16_t MedicamentCode() const { return FInfo.medik; }
  void SetMedicamentCode(std::int16_t v);
  /// 2 (3 min) exists only in memory; it is stored as 1.
  std::int16_t LongLeadType() const { return FInfo.ves; }
  void SetLongLeadType(std::int16_t v);
  std::int16_t LongLeadReg() const { return FInfo.dlit0; }
  void SetLongLeadReg(std::int16_t v) { FInfo.dlit0 = v; }
  /// Shares the field of TestECGType.
  std::int16_t AdditLeadsType() const { return FInfo.tm10; }
  void SetAdditLeadsType(std::int16_t v);
  std::int16_t TestNeb() const { return FInfo.rost; }
  void SetTestNeb(std::int16_t v);

  // ---- Records and samples.
  /// The passport record as last read from dan.dta (code page 866).
  const Ishod& ish() const { return FIsh; }
  /// The extended-passport copy that nothing fills.
  const ishod_d& ish2() const { return FIsh2; }
  /// The catalogue record as last read from kat.dta.
  const katal& kt() const { return FKT; }
  const tarr3& T3() const { return FT3; }
  const tarrd& TD() const { return FTD; }
  const Otved& OO() const { return FOO; }
  void SetOO(const Otved& o) { FOO = o; }
  const tarr& T_WithOut_Filter() const { return FT_WithOut_Filter; }
  /// Sets the unfiltered samples and, from them, the filtered copy and the display data.
  void SetT_WithOut_Filter(const tarr& t);
  const tarr& T_With_Filter() const { return FT_With_Filter; }
  /// Sets the filtered samples and the display data (with block extremes and means).
  void SetT_With_Filter(const tarr& t);
  const TECG& ECG() const { return FECG; }
  /// The imports deliver their ECGs this way: lead table kind and rows from the ECG, both sample arrays.
  void SetECG(const TECG& e);
  Zaklu& FZaklu() { return FZaklu_; }
  TTestECG& FTestECG() { return FTestECG_; }
  TLongECG& FLongECG() { return FLongECG_; }
  /// The doctor's edited conclusion: the bytes of d<N>.dta; empty = none.
  std::vector<std::uint8_t>& DoctorDecision() { return FDoctorDecision; }

  // ---- Clearing.
  /// A new examination under number n, not stored yet: every field empty and nothing read, so that
  /// nothing of the examination the slot holds now passes to it.
  void NewExamination(std::int32_t n);
  /// Passport, extended passport and catalogue entry cleared; number 0 without loading.
  void ClearAll();
  void ClearInfo();
  void ClearInfoEx();
  void ClearKat();

  // ---- Loading and saving. Results are status codes (platform/status.h).
  /// 0, 103 (number outside the archive) or the I/O status of the passport read; when the passport
  /// was read, the status of the main ECG read (ReloadMainECG) and then of the conclusion load.
  int LoadInfo(bool ReloadMainECG);
  /// The status of the last read of the main ECG from ekg2.dta (0 when read or not asked for); after a
  /// failure the ECG is all zero.
  int MainECGStatus() const { return FMainECGStatus; }
  /// The status of the last load of d<N>.dta (0 when read or when there is none).
  int DoctorDecisionStatus() const { return FDoctorDecisionStatus; }
  /// 1 without a valid number (nothing written); else the first failed step (103 for a missing dan.dta).
  /// All or nothing: after a failure no file has changed and the fields keep what they held (no reload).
  int SaveInfo(bool ReloadInfo, bool ReloadMainECG);
  /// Encodes and writes the main ECG and the lead table, then reloads; the first failed step.
  int SaveECG();
  /// A new examination's writes into an open store: everything SaveInfo writes, then the main ECG and
  /// the lead table (the database object's SaveNewRecord). Its extended passport takes a new
  /// examination's mark (GiveNewExaminationMark).
  int SaveNewExamination(TExaminationStore& store);
  /// The number a new examination took in the store: set without loading; the lead table names it.
  void SetNewNumber(std::int32_t n);
  void LoadLongECG();
  void LoadTestECG();
  /// Writes the long recording and what SaveInfo writes, as one store, then reloads without the ECG.
  int SaveLongECG();
  /// Writes the test recording and the lead table (one store; a caller that stores the passport too
  /// opens the store around both).
  int SaveTestECG();
  void SaveLongECGToT(tarr& t) const;
  void LoadLongECGFromT(const tarr& t);
  void SaveTestECGToT(tarr& t) const;
  void LoadTestECGFromT(const tarr& t);
  /// Empties the stream, then loads d<N>.dta when it exists; its I/O status (also DoctorDecisionStatus).
  int LoadDoctorDecision();
  /// Deletes d<N>.dta when the stream is empty, else rewrites it through a temporary file. After a failed
  /// load of this number's conclusion the file is left as it is and the load's status is returned.
  int SaveDoctorDecision();
  /// Deletes d<N>.dta and empties the stream (a new examination taking a reused number).
  int DeleteDoctorDecision();
  /// The doctor gave the conclusion anew in this session (edited, loaded from a file): its stream is to
  /// be stored even over a d<N>.dta that could not be read.
  void DoctorDecisionReplaced() {
    if (FUnreadDecisionNum == FPacientNum) FUnreadDecisionNum = 0;
  }
  /// The file the last failed save concerns (for the user's message); empty when unknown.
  const std::string& SaveFailedFile() const { return FSaveFailedFile; }
  /// The slot as this object last read or stored it (number 0: none, a new examination).
  const TSlotIdentity& SlotIdentity() const { return FSlot; }
  /// After a save refused with status::kSlotChanged: the parts the user had changed and could not store
  /// (for SlotChangedText).
  const std::vector<TSlotPart>& UnsavedParts() const { return FUnsavedParts; }
  /// After a save refused with status::kSlotChanged: true when the slot holds another examination now
  /// (ExaminationKeyOf), false when another program changed this examination.
  bool SlotReplaced() const { return FSlotReplaced; }
  /// True while the object holds the examination that a refused save found in its slot in place of the
  /// one it had (read in since, ReadAgainAfterSlotChanged), another program's store. A correction of its
  /// passport or conclusion leaves it that examination; the object's own new examination never is.
  bool HoldsReplacement() const;
  /// The analysis run's comment and result codes taken (archive/simulator_mark.h): changes of the
  /// window's, not the user's.
  void SetAnalysisResult(const std::string& comment, const Zaklu& codes);

 private:
  bool ValidNum() const { return FPacientNum >= 1 && FPacientNum <= FDBSize; }
  std::filesystem::path FilePath(std::string_view name) const;
  bool FileExists(std::string_view name) const;
  std::filesystem::path DoctorDecisionPath() const;
  // Steps of LoadInfo, each from its part of the slot.
  TSlotPartBytes ReadPart(TSlotPart part) const;
  int LoadPassport(const TSlotPartBytes& part);
  void LoadPassportEx(const TSlotPartBytes& part);
  void LoadCatalogueEntry(const TSlotPartBytes& part);
  void LoadLeadTable(const TSlotPartBytes& part);
  void LoadResultCodes(const TSlotPartBytes& part);
  int LoadMainECG(const TSlotPartBytes& part);
  void LoadLongECG(const TSlotPartBytes& part);
  void LoadTestECG(const TSlotPartBytes& part);
  int LoadDoctorDecision(const TSlotPartBytes& part);
  void DecodeMainECGIntoSamples();
  void ClearECGData();
  // The slot read or stored. A digest of each part's bytes (SlotPartDigest) tells what changed.
  using TPartDigests = std::array<std::uint64_t, kSlotParts>;
  void TookSlot(const TSlotIdentity& id);
  void TookParts(const TSlotRecords& now, std::uint32_t parts);
  TPartDigests PartDigests() const;
  int ChooseWrites(TExaminationStore& store, std::uint32_t parts, std::uint32_t forced = 0);
  int RefuseSave(bool replaced, std::uint32_t parts, std::uint32_t forced);
  void AdoptParts(const TSlotRecords& now, std::uint32_t parts);  ///< `parts` taken as `now` holds them
  void AdoptPart(const TSlotPartBytes& bytes, TSlotPart part);
  bool Writes(TSlotPart part) const;
  using SaveWrites = std::function<int(TExaminationStore& store)>;
  int StoreSave(std::uint32_t parts, std::uint32_t forced, const SaveWrites& writes, TSlotRecords* stored = nullptr);
  // Steps of SaveInfo, into the store.
  int WriteInfo(TExaminationStore& store);
  template <typename Rec>
  static std::vector<std::uint8_t> RecordBytes(const Rec& r);
  template <typename Rec>
  int WriteRecOf(TExaminationStore& store, std::string_view name, const Rec& r);
  std::vector<std::uint8_t> PassportRecord() const;
  ishod_d PassportExRecord() const;
  katal CatalogueRecord() const;
  int WriteDoctorDecision(TExaminationStore& store);
  int WriteMainECG(TExaminationStore& store);
  void CalcMinMaxAvr();

  std::int32_t FDBSize = 0;
  Ishod FInfo{};
  ishod_d FInfoEx{};
  katal FKat{};
  std::string FDBPath;
  std::int32_t FPacientNum = 0;
  bool FAutoLoadInfo = true;
  bool FFilteredECG = false;
  tarr3 FT3{};
  tarrd FTD{};
  tarrp FTP{};
  Ishod FIsh{};
  ishod_d FIsh2{};
  katal FKT{};
  tarr FT_With_Filter{};
  tarr FT_WithOut_Filter{};
  bool FGroupeLoad = false;
  std::vector<std::uint8_t> FDoctorDecision;
  int FMainECGStatus = 0;
  int FDoctorDecisionStatus = 0;
  std::string FSaveFailedFile;
  std::int32_t FUnreadDecisionNum = 0;  ///< the number whose d<N>.dta could not be read; 0 = none
  TSlotIdentity FSlot;  ///< each part as read or stored
  TPartDigests FReadDigests{};  ///< PartDigests() when the parts were read or stored: the window changed what differs
  TPartDigests FAnalysedDigests{};  ///< the same with the analysis result taken: the user changed what differs
  std::uint32_t FWrites = 0;  ///< the parts the store in progress writes (bits by TSlotPart)
  std::vector<TSlotPart> FUnsavedParts;
  bool FSlotReplaced = false;
  struct {
    std::int32_t number = 0;  ///< 0: no save found another examination in the slot
    std::uint64_t examination = 0;
  } FReplacement;  ///< what the last refused save found in the slot (HoldsReplacement)
  Otved FOO{};
  TECG FECG{};
  TTestECG FTestECG_{};
  TLongECG FLongECG_{};
  Zaklu FZaklu_{};
};

}  // namespace veltrum
