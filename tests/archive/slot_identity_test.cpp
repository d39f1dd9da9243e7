// Whose slot a store writes: an examination object writes only the examination it read (another program
// may have stored a new one into the slot, or changed it, since), a new examination owns its slot whole,
// "Не сохранять" puts the slot back when nothing was stored after it, and the last number is never moved
// back over a number another program stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/exam_store.h"
#include "archive/new_examination.h"
#include "archive/records.h"
#include "archive/slot_records.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tests/archive/message_capture.h"
#include "tests/archive/temp_archive.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/other_program.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using testing::MessageCapture;
using testing::TempArchive;
using test_support::ChangedFiles;
using test_support::FolderBytes;
using test_support::RunAsOtherProgram;

std::unique_ptr<TVeltrumECG_DB> OpenDB(const std::string& dir) {
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetUSPath(dir);
  db->SetDBPath(dir);
  return db;
}

int Store(TVeltrumECG_DB& db, const std::string& name, int mark) {
  auto ecg = std::make_unique<tarr>();
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= 2500; ++i) (*ecg)[lead][i] = static_cast<std::int16_t>(mark + i % 5);
  int n = 0;
  const int s = StoreNewExamination(db, *ecg, PassportInput{name, 1958, sMale, EncodeDate(2026, 12, 1), 600}, n);
  return s == 0 ? n : -s;
}

// Everything an examination can hold beside its passport and ECG, stored into `p`'s slot.
void GiveEverything(TPacientInfo& p) {
  p.SetComment("KOMMENTAR");
  p.SetWorkCode(7);
  p.SetDoctorCode(9);
  p.FZaklu().cito = 1;
  for (int i = 1; i <= 10; ++i) p.FZaklu().zakl[i] = static_cast<std::uint8_t>(60 + i);
  p.DoctorDecision() = {'{', 'r', 't', 'f', '}'};
  for (int i = 1; i <= 7500; ++i) p.FLongECG()[i] = static_cast<std::int16_t>(i % 50);
  p.SetLongLeadType(1);
  p.SetLongLeadReg(2);
  ASSERT_EQ(p.SaveLongECG(), 0);
  for (int c = 1; c <= 3; ++c)
    for (int i = 1; i <= 1250; ++i) p.FTestECG()[c][i] = static_cast<std::int16_t>(c + i % 9);
  p.SetTestECGType(2);
  ASSERT_EQ(p.SaveTestECG(), 0);
  ASSERT_EQ(p.SaveInfo(true, true), 0);
}

// A full ring of 5: examinations 1..5, the first with everything.
struct FullRing {
  TempArchive a{5};
  MessageCapture messages;
  FullRing() {
    auto db = OpenDB(a.Dir());
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Store(*db, "PATIENT" + std::to_string(i), 10 * i), i);
    db->Pacient().SetPacientNum(1);
    GiveEverything(db->Pacient());
  }
  std::string Dir() const { return a.Dir(); }
};

// ---- A window's copy against another program's store.

struct StaleSave {
  const char* name;
  std::function<int(TPacientInfo&)> save;         ///< the window's change and save
  std::function<bool(TPacientInfo&)> kept;  ///< the change is what the slot holds
  bool patientData;                           ///< the save changes the patient data
  bool storesPatientData;                     ///< the save stores the patient data with its own part
};

const std::string kSigned = "{\\rtf1 signed}";

const StaleSave kSaves[] = {
    {"passport (Esc, \"Запомнить\")", [](TPacientInfo& p) { p.SetFIO("KALININ E.S."); return p.SaveInfo(true, true); },
     [](TPacientInfo& p) { return p.FIO() == "KALININ E.S."; }, true, true},
    {"doctor's conclusion (the editor)",
     [](TPacientInfo& p) {
       p.DoctorDecision().assign(kSigned.begin(), kSigned.end());
       p.DoctorDecisionReplaced();
       return p.SaveDoctorDecision();
     },
     [](TPacientInfo& p) { return std::string(p.DoctorDecision().begin(), p.DoctorDecision().end()) == kSigned; },
     false, false},
    {"conclusion deleted", [](TPacientInfo& p) { return p.DeleteDoctorDecision(); },
     [](TPacientInfo& p) { return p.DoctorDecision().empty(); }, false, false},
    {"long recording",
     [](TPacientInfo& p) {
       p.FLongECG()[5] = 99;
       p.SetLongLeadType(1);  // as the examination of the ring holds it: the passport stays as read
       p.SetLongLeadReg(2);
       return p.SaveLongECG();
     },
     [](TPacientInfo& p) { return p.FLongECG()[5] == 99; }, false, true},
    {"test recording",
     [](TPacientInfo& p) {
       p.FTestECG()[1][5] = 99;
       p.SetTestECGType(2);
       TExaminationStore store(p.DBPath());  // with the passport that names the test, as the window stores it
       int s = p.SaveTestECG();
       if (s == 0) s = p.SaveInfo(false, false);
       const int c = store.Commit();
       return s != 0 ? s : c;
     },
     [](TPacientInfo& p) { return p.FTestECG()[1][5] == 99; }, false, false},
    {"repeated recording",
     [](TPacientInfo& p) {
       tarr t = p.T_WithOut_Filter();
       t[1][7] = static_cast<std::int16_t>(t[1][6] + 7);
       p.SetT_WithOut_Filter(t);
       return p.SaveECG();
     },
     [](TPacientInfo& p) { return p.T_WithOut_Filter()[1][7] == p.T_WithOut_Filter()[1][6] + 7; }, false, false},
};

struct OtherChange {
  const char* name;
  std::function<int(const std::string& dir)> run;  ///< in another program; 0 when done
  bool anotherExamination;
  const char* storedName;  ///< the patient's name it leaves in the slot
};

const OtherChange kChanges[] = {
    {"a new examination in the ring's reused slot", [](const std::string& dir) {
       auto db = OpenDB(dir);
       return Store(*db, "NOVYJ N.N.", 500) == 1 ? 0 : 1;
     }, true, "NOVYJ N.N."},
    {"the patient renamed by another workstation", [](const std::string& dir) {
       auto db = OpenDB(dir);
       db->Pacient().SetPacientNum(1);
       db->Pacient().SetFIO("RENAMED");
       return db->Pacient().SaveInfo(true, true) == 0 ? 0 : 1;
     }, false, "RENAMED"},
    // The record imported again: the same ECG, date and time, and the ring comes round to its number.
    {"the same ECG stored again into the slot", [](const std::string& dir) {
       auto db = OpenDB(dir);
       return Store(*db, "PATIENT1 AGAIN", 10) == 1 ? 0 : 1;
     }, true, "PATIENT1 AGAIN"},
};

// The slot as another object reads it now.
std::unique_ptr<TVeltrumECG_DB> Reread(const std::string& dir) {
  auto db = OpenDB(dir);
  db->Pacient().SetPacientNum(1);
  return db;
}

// Over another examination every save is refused with nothing written; over another program's change
// only a save of the same part is (here the passport over the new name), and any other save goes
// through, keeping that change: the slot holds both.
class StaleWindow : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(StaleWindow, WritesOnlyWhatDoesNotGoOverTheOtherProgram) {
  const StaleSave& save = kSaves[std::get<0>(GetParam())];
  const OtherChange& change = kChanges[std::get<1>(GetParam())];
  const std::string what = std::string(save.name) + " after " + change.name;
  FullRing ring;
  auto window = OpenDB(ring.Dir());
  TPacientInfo& p = window->Pacient();
  p.SetPacientNum(1);  // the window opens examination 1
  ASSERT_EQ(RunAsOtherProgram([&] { return change.run(ring.Dir()); }), 0) << change.name;
  const auto before = FolderBytes(ring.Dir());
  const int s = save.save(p);
  if (change.anotherExamination || save.patientData) {
    EXPECT_EQ(s, status::kSlotChanged) << what;
    EXPECT_EQ(p.SlotReplaced(), change.anotherExamination) << what;
    EXPECT_EQ(FolderBytes(ring.Dir()), before) << what << ": " << ::testing::PrintToString(ChangedFiles(before, FolderBytes(ring.Dir())));
    EXPECT_FALSE(p.UnsavedParts().empty()) << what;
    const std::string text = SlotChangedText(1, p.UnsavedParts());
    EXPECT_NE(text.find("Исследование 1 изменено другой программой"), std::string::npos) << text;
    // Read again, the window shows what the other program stored, and its next save goes through.
    ASSERT_EQ(p.LoadInfo(true), 0);
    EXPECT_EQ(p.FIO(), change.storedName) << what;
    EXPECT_EQ(save.save(p), 0) << what;
  } else {
    EXPECT_EQ(s, 0) << what;
    if (save.storesPatientData) {
      EXPECT_EQ(p.FIO(), "RENAMED") << what << ": the other program's change is taken";
    }
  }
  const auto stored = Reread(ring.Dir());
  EXPECT_TRUE(save.kept(stored->Pacient())) << what;
  EXPECT_EQ(stored->Pacient().FIO(), save.patientData ? "KALININ E.S." : change.storedName) << what;
}

INSTANTIATE_TEST_SUITE_P(EverySave, StaleWindow,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kSaves))),
                                            ::testing::Range(0, static_cast<int>(std::size(kChanges)))));

// What tells the examination of a slot from another one: not its passport, which another program may
// correct (the date of the examination too), while the examination stays the one the window read; the
// same ECG stored again with the same passport, date and time (an import repeated within the minute) is
// another examination all the same: every record as before but the mark its store gave it.
TEST(StaleWindow, TheSameExaminationIsToldByItsStoreNotByItsBytes) {
  struct Case {
    const char* name;
    std::function<int(const std::string& dir)> other;  ///< in another program; 0 when done
    bool anotherExamination;
  };
  const Case kCases[] = {
      {"the same ECG and passport stored again", [](const std::string& dir) {
         auto db = OpenDB(dir);
         return Store(*db, "PATIENT1", 10) == 1 ? 0 : 1;
       }, true},
      {"the passport corrected: birth year, date, name", [](const std::string& dir) {
         auto db = OpenDB(dir);
         TPacientInfo& q = db->Pacient();
         q.SetPacientNum(1);
         q.SetBirthYear(59);
         q.SetInputDate(EncodeDate(2026, 11, 30));
         q.SetFIO("PATIENT ONE");
         return q.SaveInfo(true, true);
       }, false},
  };
  // The window's changes that are not the patient's data: its doctor's conclusion, its result codes.
  const std::function<int(TPacientInfo&)> kWindowSaves[] = {
      [](TPacientInfo& p) {
        p.DoctorDecision().assign(kSigned.begin(), kSigned.end());
        return p.SaveDoctorDecision();
      },
      [](TPacientInfo& p) {
        p.FZaklu().zakl[1] = 77;
        return p.SaveInfo(false, false);
      },
  };
  for (const Case& c : kCases) {
    for (std::size_t w = 0; w < std::size(kWindowSaves); ++w) {
      const std::string what = std::string(c.name) + ", window's save " + std::to_string(w);
      TempArchive a(1);  // a ring of one: every store takes number 1
      MessageCapture messages;
      ASSERT_EQ(Store(*OpenDB(a.Dir()), "PATIENT1", 10), 1);
      const TSlotRecords first = ReadSlotRecords(a.Dir(), 1);
      auto window = OpenDB(a.Dir());
      TPacientInfo& p = window->Pacient();
      p.SetPacientNum(1);
      ASSERT_EQ(RunAsOtherProgram([&] { return c.other(a.Dir()); }), 0) << what;
      const TSlotRecords second = ReadSlotRecords(a.Dir(), 1);
      if (c.anotherExamination) {
        for (int part = 0; part < kSlotParts; ++part) {
          if (static_cast<TSlotPart>(part) == TSlotPart::PassportEx) continue;
          EXPECT_EQ(first.parts[static_cast<std::size_t>(part)], second.parts[static_cast<std::size_t>(part)])
              << what << ": " << SlotPartFile(static_cast<TSlotPart>(part), 1);
        }
      }
      const auto before = FolderBytes(a.Dir());
      const int s = kWindowSaves[w](p);
      if (c.anotherExamination) {
        EXPECT_EQ(s, status::kSlotChanged) << what;
        EXPECT_TRUE(p.SlotReplaced()) << what;
        EXPECT_EQ(FolderBytes(a.Dir()), before) << what << ": " << ::testing::PrintToString(ChangedFiles(before, FolderBytes(a.Dir())));
        continue;
      }
      EXPECT_EQ(s, 0) << what;
      const auto stored = Reread(a.Dir());
      EXPECT_EQ(stored->Pacient().FIO(), "PATIENT ONE") << what;
      EXPECT_EQ(stored->Pacient().BirthYear2Digit(), 59) << what;
      EXPECT_EQ(stored->Pacient().InputDate(), EncodeDate(2026, 11, 30)) << what;
      EXPECT_EQ(w == 0 ? stored->Pacient().DoctorDecision().size() : std::size_t{stored->Pacient().FZaklu().zakl[1]},
                w == 0 ? kSigned.size() : std::size_t{77})
          << what;
    }
  }
}

TEST(StaleWindow, NamesOnlyTheUsersChanges) {
  struct Case {
    const char* name;
    std::function<void(TPacientInfo&)> change;  ///< the window's, before the other program stores
    const char* told;
  };
  const Case kCases[] = {
      {"the user's name and conclusion",
       [](TPacientInfo& p) {
         p.SetFIO("KALININ E.S.");
         p.DoctorDecision() = {'{', 'x', '}'};
       },
       "Исследование 1 изменено другой программой после того, как оно было открыто здесь. Не сохранены "
       "изменения: данные пациента, заключение врача. Показано исследование в том виде, в каком оно "
       "записано сейчас."},
      {"only viewed: the analysis's comment and codes",
       [](TPacientInfo& p) {
         Zaklu z{};
         z.zakl[1] = 77;
         p.SetAnalysisResult("ANALYSED", z);
       },
       "Исследование 1 изменено другой программой после того, как оно было открыто здесь. Показано "
       "исследование в том виде, в каком оно записано сейчас."},
  };
  for (const Case& c : kCases) {
    FullRing ring;
    auto window = OpenDB(ring.Dir());
    TPacientInfo& p = window->Pacient();
    p.SetPacientNum(1);
    c.change(p);
    ASSERT_EQ(RunAsOtherProgram([&] { return kChanges[0].run(ring.Dir()); }), 0);
    ASSERT_EQ(p.SaveInfo(false, false), status::kSlotChanged) << c.name;
    EXPECT_EQ(SlotChangedText(1, p.UnsavedParts()), c.told) << c.name;
    EXPECT_EQ(SlotChangedKeptText(1, p.UnsavedParts(), p.SlotReplaced()).find("другое исследование") != std::string::npos,
              true)
        << c.name;
  }
}

// A compare-diagnostics batch over the same number changes only the result codes: the doctor's conclusion
// and the patient data still go in, and the batch's codes stay. Codes the window changed itself (its
// analysis) do not go over the batch's.
TEST(StaleWindow, ABatchThatChangedOnlyTheCodes) {
  FullRing ring;
  auto window = OpenDB(ring.Dir());
  TPacientInfo& p = window->Pacient();
  p.SetPacientNum(1);
  const auto batch = [&] {
    return RunAsOtherProgram([&] {
      auto db = Reread(ring.Dir());
      Zaklu z{};
      z.zakl[1] = 42;
      db->Pacient().SetAnalysisResult(db->Pacient().Comment(), z);
      return db->Pacient().SaveInfo(true, true);
    });
  };
  ASSERT_EQ(batch(), 0);
  p.DoctorDecision().assign(kSigned.begin(), kSigned.end());
  ASSERT_EQ(p.SaveDoctorDecision(), 0);
  p.SetFIO("KALININ E.S.");
  ASSERT_EQ(p.SaveInfo(false, false), 0);
  EXPECT_EQ(p.FZaklu().zakl[1], 42) << "the batch's codes taken into the window";
  const auto stored = Reread(ring.Dir());
  EXPECT_EQ(stored->Pacient().FZaklu().zakl[1], 42);
  EXPECT_EQ(stored->Pacient().FIO(), "KALININ E.S.");
  EXPECT_EQ(std::string(stored->Pacient().DoctorDecision().begin(), stored->Pacient().DoctorDecision().end()), kSigned);

  // The window's own analysis with other codes than the batch's wrote meanwhile: refused, nothing written.
  Zaklu mine{};
  mine.zakl[1] = 7;
  p.SetAnalysisResult(p.Comment(), mine);
  Zaklu again{};
  ASSERT_EQ(RunAsOtherProgram([&] {
              auto db = Reread(ring.Dir());
              again.zakl[1] = 43;
              db->Pacient().SetAnalysisResult(db->Pacient().Comment(), again);
              return db->Pacient().SaveInfo(true, true);
            }),
            0);
  const auto before = FolderBytes(ring.Dir());
  EXPECT_EQ(p.SaveInfo(false, false), status::kSlotChanged);
  EXPECT_EQ(FolderBytes(ring.Dir()), before);
  EXPECT_TRUE(p.UnsavedParts().empty()) << "the codes are the analysis's, not the user's";
}

// The window's own saves follow one another: each takes the slot as it stored it.
TEST(OwnSaves, FollowOneAnother) {
  FullRing ring;
  auto window = OpenDB(ring.Dir());
  TPacientInfo& p = window->Pacient();
  p.SetPacientNum(2);
  p.SetDiagnosCode1(4);
  ASSERT_EQ(p.SaveInfo(false, false), 0);
  p.DoctorDecision() = {'{', 'a', '}'};
  ASSERT_EQ(p.SaveDoctorDecision(), 0);
  p.FZaklu().zakl[1] = 5;
  ASSERT_EQ(p.SaveInfo(false, false), 0);
  ASSERT_EQ(p.DeleteDoctorDecision(), 0);
  EXPECT_FALSE(fs::exists(fs::path(ring.Dir()) / "d2.dta"));
}

// ---- A new examination in a reused slot.

// Every record as in a fresh slot, but for the mark of a new examination in the extended passport, which
// follows the earlier examination's.
TEST(ReusedSlot, HoldsExactlyWhatAFreshSlotHolds) {
  FullRing ring;  // slot 1 holds everything an examination can
  const ishod_d earlier = ring.a.Get<ishod_d>(files::kDan2, 1);
  auto db = OpenDB(ring.Dir());
  ASSERT_EQ(Store(*db, "NEW PATIENT", 300), 1);
  TempArchive fresh(5);
  auto freshDb = OpenDB(fresh.Dir());
  ASSERT_EQ(Store(*freshDb, "NEW PATIENT", 300), 1);
  TSlotRecords reused = ReadSlotRecords(ring.Dir(), 1);
  const TSlotRecords clean = ReadSlotRecords(fresh.Dir(), 1);
  ishod_d ex = ishod_d::Decode(reused[TSlotPart::PassportEx].bytes.data());
  EXPECT_EQ(ExaminationMark(ex), 2u);
  EXPECT_EQ(ExaminationMark(earlier), 1u);
  EXPECT_EQ(ExaminationMark(ishod_d::Decode(clean[TSlotPart::PassportEx].bytes.data())), 1u);
  ex.D_w1 = 1;
  ex.Encode(reused[TSlotPart::PassportEx].bytes.data());
  for (int part = 0; part < kSlotParts; ++part)
    EXPECT_EQ(reused.parts[static_cast<std::size_t>(part)], clean.parts[static_cast<std::size_t>(part)])
        << SlotPartFile(static_cast<TSlotPart>(part), 1);
}

// The mark after the one a slot holds: 1 over none (a blank or unreadable record), never 0 when it wraps,
// in the two words the system sets no value of its own in (the rest of the record as given).
TEST(ReusedSlot, ANewExaminationsMark) {
  struct Case {
    TSlotPartBytes now;
    std::uint32_t mark;
  };
  const auto recordWith = [](std::uint16_t low, std::uint16_t high) {
    ishod_d r{};
    r.D_w1 = low;
    r.D_w2 = high;
    std::vector<std::uint8_t> b(ishod_d::kSize);
    r.Encode(b.data());
    return TSlotPartBytes{0, b};
  };
  const Case kCases[] = {
      {recordWith(0, 0), 1},
      {recordWith(0xFFFF, 0), 0x10000},
      {recordWith(0xFFFF, 0xFFFF), 1},
      {TSlotPartBytes{status::kFileNotFound, {}}, 1},
      {TSlotPartBytes{0, std::vector<std::uint8_t>(10, 0xFF)}, 1},  // short: not a record
  };
  for (const Case& c : kCases) {
    ishod_d r{};
    r.Fam.Assign("KEPT");
    GiveNewExaminationMark(r, c.now);
    EXPECT_EQ(ExaminationMark(r), c.mark);
    EXPECT_EQ(r.Fam.Str(), "KEPT");
  }
}

// The recording window's new examination: nothing of the slot's examination, even when it stays in
// memory until the store.
TEST(ReusedSlot, TheRecordingsExaminationStartsEmpty) {
  FullRing ring;
  auto db = OpenDB(ring.Dir());
  db->NewRecord();
  TPacientInfo& p = db->Pacient();
  EXPECT_EQ(p.PacientNum(), 1);
  EXPECT_EQ(p.FZaklu(), Zaklu{});
  EXPECT_EQ(p.WorkCode(), 0);
  EXPECT_EQ(p.Comment(), "");
  EXPECT_TRUE(p.DoctorDecision().empty());
  EXPECT_EQ(p.LongLeadReg(), 0);
  EXPECT_TRUE(fs::exists(fs::path(ring.Dir()) / "d1.dta")) << "nothing on disk before the store";
}

// ---- "Не сохранять".

// The recording as the work window goes through it: stored, analysed (its result stored), then F9.
void RecordAndAnalyse(TVeltrumECG_DB& db, const std::string& name) {
  db.NewRecord();
  TPacientInfo& p = db.Pacient();
  p.SetFIO(name);
  p.SetInputDate(Today());
  auto ecg = std::make_unique<tarr>();
  p.SetT_WithOut_Filter(*ecg);
  ASSERT_EQ(db.SaveNewRecord(false), 0);
  p.FZaklu().zakl[1] = 42;  // the analysis run's result, stored by the window
  ASSERT_EQ(p.SaveInfo(false, false), 0);
}

TEST(NotSave, PutsTheArchiveBackAsItWasBeforeTheRecording) {
  for (const bool fullRing : {false, true}) {
    TempArchive a(5);
    MessageCapture messages;
    auto db = OpenDB(a.Dir());
    const int stored = fullRing ? 5 : 2;
    for (int i = 1; i <= stored; ++i) ASSERT_EQ(Store(*db, "PATIENT" + std::to_string(i), 10 * i), i);
    if (fullRing) {
      db->Pacient().SetPacientNum(1);
      GiveEverything(db->Pacient());
    }
    // The recording and its undo are stores that completed: each advances the commit record.
    const std::set<std::string> completed = {test_support::kCommitRecord};
    const auto before = FolderBytes(a.Dir(), completed);
    RecordAndAnalyse(*db, "RECORDED");
    ASSERT_NE(FolderBytes(a.Dir(), completed), before);
    EXPECT_EQ(db->UndoNewRecord(db->Pacient()), 0) << fullRing;
    EXPECT_EQ(FolderBytes(a.Dir(), completed), before)
        << fullRing << ": " << ::testing::PrintToString(ChangedFiles(before, FolderBytes(a.Dir(), completed)));
    // The number is used again.
    db->NewRecord();
    EXPECT_EQ(db->Pacient().PacientNum(), fullRing ? 1 : 3);
  }
}

TEST(NotSave, LeavesTheExaminationWhenAnotherProgramStoredAfterIt) {
  struct After {
    const char* name;
    std::function<int(const std::string&)> run;
    int told;
  };
  const After kAfter[] = {
      {"a new examination", [](const std::string& dir) {
         auto db = OpenDB(dir);
         return Store(*db, "OTHER", 700) == 4 ? 0 : 1;
       }, status::kLastNumChanged},
      {"the recording renamed", [](const std::string& dir) {
         auto db = OpenDB(dir);
         db->Pacient().SetPacientNum(3);
         db->Pacient().SetFIO("RENAMED");
         return db->Pacient().SaveInfo(true, true);
       }, status::kSlotChanged},
  };
  for (const After& after : kAfter) {
    TempArchive a(10);
    MessageCapture messages;
    auto db = OpenDB(a.Dir());
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(Store(*db, "PATIENT" + std::to_string(i), 10 * i), i);
    RecordAndAnalyse(*db, "RECORDED");
    ASSERT_EQ(db->Pacient().PacientNum(), 3);
    ASSERT_EQ(RunAsOtherProgram([&] { return after.run(a.Dir()); }), 0) << after.name;
    const auto before = FolderBytes(a.Dir());
    EXPECT_EQ(db->UndoNewRecord(db->Pacient()), after.told) << after.name;
    EXPECT_EQ(FolderBytes(a.Dir()), before) << after.name;
    EXPECT_EQ(db->LastNum().Num(), a.Get<Tpos>("pos.dta", 1).Posnom) << after.name;
  }
}

// ---- The last number.

TEST(LastNumber, IsNotWrittenOverANumberItsWriterDidNotRead) {
  TempArchive a(10);
  MessageCapture messages;
  auto workstation = OpenDB(a.Dir());
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(Store(*workstation, "P" + std::to_string(i), i), i);
  const std::int32_t shown = workstation->LastNum().Num();  // the settings dialog shows 6
  ASSERT_EQ(RunAsOtherProgram([&] {
              auto tool = OpenDB(a.Dir());
              return Store(*tool, "SEVEN", 7) == 7 && Store(*tool, "EIGHT", 8) == 8 ? 0 : 1;
            }),
            0);
  const auto before = FolderBytes(a.Dir());
  workstation->LastNum().SetNum(shown);
  EXPECT_EQ(workstation->SaveLastNum(shown), status::kLastNumChanged);
  EXPECT_EQ(FolderBytes(a.Dir()), before);
  EXPECT_EQ(workstation->LastNum().Num(), 8);
  // Read again, the number can be set.
  workstation->LastNum().SetNum(9);
  EXPECT_EQ(workstation->SaveLastNum(8), 0);
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 9);
}

TEST(LastNumber, ANumberThatHidesStoredExaminationsIsKnown) {
  TempArchive a(10);
  MessageCapture messages;
  auto db = OpenDB(a.Dir());
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(Store(*db, "P" + std::to_string(i), i), i);
  struct Case {
    int read, now;
    bool hides;
  };
  for (const Case c : {Case{4, 4, false}, Case{4, 2, true}, Case{4, 3, true}, Case{4, 6, false}, Case{8, 6, false},
                       Case{8, 3, true}})
    EXPECT_EQ(db->HidesStoredExaminations(c.read, c.now), c.hides) << c.read << " -> " << c.now;
}

}  // namespace
}  // namespace veltrum
