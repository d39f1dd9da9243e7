// The recording of an examination (StartReg after the patient-data checks) through the simulated module
// and its scripts: groups, twelve leads, recording again, verification, every fault, a failed save.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "acquisition/cardio_module/start_reg.h"
#include "archive/analysis_globals.h"
#include "archive/archive_maker.h"
#include "archive/glob.h"
#include "archive/pacient_info.h"
#include "archive/shortest_ecg.h"
#include "archive/simulator_mark.h"
#include "archive/veltrum_ecg_db.h"
#include "cm_test_folders.h"
#include "platform/file_names.h"

namespace veltrum::cm {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StartRegTest : public test::CmFolderTest {
 protected:
  void SetUp() override {
    CmFolderTest::SetUp();
    archive_ = root_ / "DTA";
    std::string error;
    ASSERT_EQ(MakeArchive(archive_, 5, error), kMakeArchiveOk) << error;
    Install(test::SimLibrary());
    db_.SetDBPath(archive_.string());
    rec_.Module = 1;
    Glob().VerificationMode = false;
    Glob().ProcessMode = 0;
    steps_.SaveInfoToPacient = [this](TPacientInfo& p) {
      ++passports_;
      p.SetFIO("TEST");
    };
    steps_.LoadOnePacientRec = [this](std::int32_t n) { rows_.push_back(n); };
    steps_.ToECGWork = [this] { ++ecgWork_; };
    steps_.ToMainMenu = [this] { ++mainMenu_; };
  }
  void TearDown() override {
    Glob().VerificationMode = false;
    CmFolderTest::TearDown();
  }

  /// The window's show (the next number taken), then the recording.
  TRegResult Record(std::uint8_t selected, bool repeat = false) {
    if (!repeat) db_.NewRecord();
    steps_.RepeatReg = repeat;
    messages_.shown.clear();
    return StartRegRecord(rec_, db_, messages_, selected, steps_);
  }

  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(archive_))
      if (e.path().filename() != "veltrum.lck") m[e.path().filename().string()] = Bytes(e.path());  // the lock a store takes
    return m;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& e : messages_.shown) t.push_back(e.text);
    return t;
  }

  fs::path archive_;
  TVeltrumECG_DB db_;
  TCardioRecorder rec_{program_};
  RecordingMessageSink messages_;
  TRegCMSteps steps_;
  int passports_ = 0, ecgWork_ = 0, mainMenu_ = 0;
  std::vector<std::int32_t> rows_;
};

// rec_ is made before SetUp sets program_: it gets its folder here.
class StartRegSimTest : public StartRegTest {
 protected:
  void SetUp() override {
    StartRegTest::SetUp();
    rec_ = TCardioRecorder(program_);
    rec_.Module = 1;
  }
};

// Cancelling the first group: one recording only, nothing stored, the number's conclusion kept.
TEST_F(StartRegSimTest, GroupsWithTheFirstCancelledStoreNothing) {
  Script(R"({"result_by_mode": {"1": "cancel"}})");
  const std::map<std::string, std::string> before = Folder();
  const fs::path decision = archive_ / "d1.dta";
  std::ofstream(decision) << "{\\rtf1 kept}";
  EXPECT_EQ(Record(2), TRegResult::NotRecorded);
  EXPECT_EQ(Texts(), std::vector<std::string>{ElectrodesMessage(1)});
  EXPECT_EQ(rec_.mr, 2);
  EXPECT_TRUE(fs::exists(decision));
  fs::remove(decision);
  EXPECT_EQ(Folder(), before);
  EXPECT_EQ(passports_ + ecgWork_ + mainMenu_, 0);
  EXPECT_EQ(Glob().ProcessMode, 1);
}

// Both groups: two recordings fill all twelve leads; the lead table says 6 channels, a cardio module.
TEST_F(StartRegSimTest, GroupsBothOkStoreTwelveLeadsFromTwoRecordings) {
  Script(R"({"rate": 75})");
  const fs::path decision = archive_ / "d1.dta";
  std::ofstream(decision) << "{\\rtf1 old}";
  ASSERT_EQ(Record(2), TRegResult::Stored);
  EXPECT_EQ(Texts(), (std::vector<std::string>{ElectrodesMessage(1), ElectrodesMessage(2)}));
  EXPECT_EQ(rec_.RegMode, 2);
  const TPacientInfo& p = db_.Pacient();
  EXPECT_EQ(p.PacientNum(), 1);
  EXPECT_EQ(p.OO().Strok1, 6);
  EXPECT_EQ(p.OO().ecg_type, 1);
  EXPECT_EQ(p.OO().nkat_w, 1);
  for (int lead = 1; lead <= 12; ++lead) {
    if (lead == 3) continue;
    int nonZero = 0;
    for (int k = 1; k <= ECGLen; ++k) {
      // III and aVL are stored as derived from I and II: a unit of rounding apart.
      ASSERT_NEAR(p.T_WithOut_Filter()[lead][k], rec_.Buffers.FT[lead][k], 1);
      nonZero += p.T_WithOut_Filter()[lead][k] != 0;
    }
    EXPECT_GT(nonZero, 100) << "lead " << lead;
  }
  EXPECT_FALSE(fs::exists(decision)) << "a new recording has no conclusion yet";
  EXPECT_EQ(p.FIO(), "TEST");
}

// Twelve leads at once: stored under the next number, its catalogue row refreshed, then ECG work; the
// last number stays for the ECG work window to save.
TEST_F(StartRegSimTest, TwelveLeadsStoredRowRefreshedThenEcgWork) {
  Script(R"({"rate": 60})");
  const std::string pos = Bytes(archive_ / "pos.dta");
  ASSERT_EQ(Record(1), TRegResult::Stored);
  EXPECT_EQ(Texts(), std::vector<std::string>{ElectrodesMessage(0)});
  EXPECT_EQ(ElectrodesMessage(0), Ansi("Наложите электроды!"));
  EXPECT_EQ(rows_, std::vector<std::int32_t>{1});
  EXPECT_EQ(ecgWork_, 1);
  EXPECT_EQ(passports_, 1);
  EXPECT_EQ(db_.Pacient().OO().Strok1, 12);
  EXPECT_NE(Bytes(archive_ / "pos.dta"), pos) << "the last number is saved with the examination";
  EXPECT_EQ(db_.LastNum().Num(), 1);
  TVeltrumECG_DB reread;
  reread.SetDBPath(archive_.string());
  reread.Pacient().SetPacientNum(1);
  EXPECT_EQ(reread.Pacient().FIO(), "TEST");
  EXPECT_EQ(reread.Pacient().T_WithOut_Filter()[2][1000], rec_.Buffers.FT[2][1000]);
  EXPECT_EQ(reread.Pacient().Comment(), SimulatorMark()) << "a simulated module's examination says so";
}

// Recording again: the ECG only (SaveECG); the passport stays and the frame's entries are not taken.
TEST_F(StartRegSimTest, RepeatSavesTheEcgOnly) {
  Script(R"({"rate": 60})");
  ASSERT_EQ(Record(1), TRegResult::Stored);
  Script(R"({"signal": "verification"})");
  passports_ = 0;
  ASSERT_EQ(Record(1, true), TRegResult::Stored);
  EXPECT_EQ(passports_, 0);
  TVeltrumECG_DB reread;
  reread.SetDBPath(archive_.string());
  reread.Pacient().SetPacientNum(1);
  EXPECT_EQ(reread.Pacient().FIO(), "TEST");
  for (int k = 1; k <= ECGLen; k += 50) EXPECT_EQ(reread.Pacient().T_WithOut_Filter()[3][k], 0) << k;
  EXPECT_EQ(reread.Pacient().T_WithOut_Filter()[1][1000], rec_.Buffers.FT[1][1000]);
  EXPECT_TRUE(HasSimulatorMark(db_.Pacient())) << "kept in memory for the work window's save";
}

// A module library that is no simulator: its examination carries no mark; and what the recording's
// sequence hands to the library's Create for each choice of the window (lead set 4 and flag 0 given).
TEST_F(StartRegTest, ModuleLibraryGetsTheWindowsModesAndNoMark) {
  Install(test::FakeLibrary("good"));
  const fs::path log = root_ / "calls.txt";
  setenv("CM_FAKE_CALLS", log.c_str(), 1);
  struct Case {
    std::uint8_t selected;
    std::vector<std::string> created;
  } cases[] = {{1, {"0 8190 0"}}, {2, {"1 910 0", "2 7280 0"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.selected));
    fs::remove(log);
    TCardioRecorder rec(program_);
    rec.Module = 1;
    db_.NewRecord();
    ASSERT_EQ(StartRegRecord(rec, db_, messages_, c.selected, steps_), TRegResult::Stored);
    ASSERT_EQ(db_.LastNum().Save(), 0);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, c.created);
    TVeltrumECG_DB reread;
    reread.SetDBPath(archive_.string());
    reread.Pacient().SetPacientNum(db_.Pacient().PacientNum());
    EXPECT_EQ(reread.Pacient().Comment(), "");
    EXPECT_FALSE(HasSimulatorMark(reread.Pacient()));
  }
  unsetenv("CM_FAKE_CALLS");
}

TEST_F(StartRegSimTest, VerificationStoresNothing) {
  Script(R"({"signal": "verification"})");
  Glob().VerificationMode = true;
  const std::map<std::string, std::string> before = Folder();
  EXPECT_EQ(Record(1), TRegResult::Stored);
  EXPECT_EQ(Folder(), before);
  EXPECT_EQ(ecgWork_, 1);
  EXPECT_TRUE(rows_.empty());
}

// A delivery of `count` samples in every lead.
std::string ShortScript(int count) {
  return R"({"faults": {"short": {"count": )" + std::to_string(count) + "}}}";
}

// Every fault of the module: what is told, whether anything is stored, and the delivery.
TEST_F(StartRegSimTest, FaultsTable) {
  const std::string noData = Ansi("Кардиомодуль не передал ЭКГ. Повторите регистрацию.");
  struct Case {
    const char* name;
    std::string script;
    TRegResult result;
    std::string told;  // after the electrodes box; empty: nothing
    int deliveredI;    // lead I's count of the last delivery
  } cases[] = {
      {"unplugged", R"({"faults": {"unplugged": true}})", TRegResult::NotRecorded, Ansi("Нет связи с кардиомодулем!"), 0},
      {"timeout", R"({"faults": {"timeout": true}, "wait_ms": 50})", TRegResult::NotRecorded, "", 0},
      {"cancel", R"({"result": "cancel"})", TRegResult::NotRecorded, "", 0},
      {"nodata", R"({"faults": {"nodata": true}})", TRegResult::NotRecorded, noData, 0},
      {"null lead", R"({"faults": {"short": {"null_lead": 7}}})", TRegResult::NotRecorded, noData, 2500},
      {"empty", R"({"faults": {"short": {"count": 0}}})", TRegResult::NotRecorded, noData, 0},
      {"checksum, too many", R"({"faults": {"checksum": {"bad_frames": 11}}})", TRegResult::NotRecorded, "", 0},
      {"checksum, a few", R"({"faults": {"checksum": {"bad_frames": 3}}})", TRegResult::Stored, "", 2425},
      {"short", R"({"faults": {"short": {"count": 1400, "lead": 12, "lead_count": 1300}}})", TRegResult::Stored, "", 1400},
      {"19 samples, 76 ms", R"({"faults": {"short": {"count": 19}}})", TRegResult::NotRecorded,
       ShortECGText(19) + Ansi(" Повторите регистрацию."), 19},
      {"one lead too short", R"({"faults": {"short": {"lead": 9, "lead_count": 5}}})", TRegResult::NotRecorded,
       ShortECGText(5) + Ansi(" Повторите регистрацию."), 2500},
      {"the minimum", ShortScript(kMinStoredSamples), TRegResult::Stored, "", kMinStoredSamples},
      {"below the minimum", ShortScript(kMinStoredSamples - 1), TRegResult::NotRecorded,
       ShortECGText(kMinStoredSamples - 1) + Ansi(" Повторите регистрацию."), kMinStoredSamples - 1},
      {"saturate", R"({"faults": {"saturate": true}})", TRegResult::Stored, "", 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(c.script);
    const std::map<std::string, std::string> before = Folder();
    ecgWork_ = 0;
    EXPECT_EQ(Record(1), c.result);
    std::vector<std::string> told{ElectrodesMessage(0)};
    if (!c.told.empty()) told.push_back(c.told);
    EXPECT_EQ(Texts(), told);
    EXPECT_EQ(rec_.Delivered()[0], c.deliveredI);
    if (c.result == TRegResult::NotRecorded) {
      EXPECT_EQ(rec_.mr, 2);
      EXPECT_EQ(Folder(), before);
      EXPECT_EQ(ecgWork_, 0);
      db_.LastNum().Load();  // as "Отмена" would
    } else {
      EXPECT_EQ(rec_.mr, 1);
      EXPECT_EQ(ecgWork_, 1);
      ASSERT_EQ(db_.LastNum().Save(), 0);  // as the ECG work window would
    }
  }
}

// The rows of short and saturated deliveries as stored (the saturated one as the recording holds it:
// the archive's delta code clips steps of more than 255).
TEST_F(StartRegSimTest, ShortAndSaturatedDeliveriesAsStored) {
  Script(R"({"faults": {"short": {"count": 1400, "lead": 12, "lead_count": 1300}}})");
  ASSERT_EQ(Record(1), TRegResult::Stored);
  const tarr& ft = db_.Pacient().T_WithOut_Filter();
  EXPECT_EQ(rec_.Delivered()[11], 1300);
  EXPECT_EQ(ft[1][2500], ft[1][1400]);
  EXPECT_EQ(ft[12][1301], ft[12][1300]);
  EXPECT_EQ(ft[12][2500], ft[12][1300]);
  ASSERT_EQ(db_.LastNum().Save(), 0);
  Script(R"({"faults": {"saturate": true}})");
  ASSERT_EQ(Record(1), TRegResult::Stored);
  int top = 0, bottom = 0;
  for (int lead = 1; lead <= 12; ++lead)
    for (int k = 1; k <= ECGLen; ++k) {
      const int v = rec_.Buffers.FT[lead][k];
      ASSERT_LE(std::abs(v), 1000);
      top += v == 1000;
      bottom += v == -1000;
    }
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);
}

// A save that fails is told with the status; the recording stays in the recorder, the number not used
// up and the folder as it was, and once the fault is put right the same recording is stored under it.
TEST_F(StartRegSimTest, FailedSaveKeepsTheRecordingForAnotherTry) {
  Script(R"({"rate": 75})");
  const std::map<std::string, std::string> before = Folder();
  const fs::path ekg2 = ResolveInFolder(archive_, files::kEkg2);
  fs::rename(ekg2, archive_ / "ekg2.kept");
  fs::create_directory(ekg2);
  EXPECT_EQ(Record(1), TRegResult::NotStored);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[1].kind, MessageKind::Error);
  EXPECT_EQ(messages_.shown[1].text.rfind(RegistrationErrorText(), 0), 0u);
  EXPECT_NE(messages_.shown[1].text.find("ekg2.dta"), std::string::npos) << "the file is told";
  EXPECT_EQ(mainMenu_, 0);
  EXPECT_EQ(ecgWork_, 0);
  EXPECT_TRUE(rows_.empty());
  fs::remove(ekg2);
  fs::rename(archive_ / "ekg2.kept", ekg2);
  EXPECT_EQ(Folder(), before);
  const tarr recorded = rec_.Buffers.FT;
  EXPECT_EQ(StoreRegRecord(rec_, db_, messages_, 1, steps_), TRegResult::Stored);
  EXPECT_EQ(ecgWork_, 1);
  EXPECT_EQ(rows_, std::vector<std::int32_t>{1});
  TPacientInfo stored;
  stored.SetDBPath(archive_.string());
  stored.SetPacientNum(1);
  EXPECT_EQ(stored.FIO(), "TEST");
  for (int lead = 1; lead <= 12; ++lead)
    for (int k = 1; k <= ECGLen; ++k) ASSERT_NEAR(stored.T_WithOut_Filter()[lead][k], recorded[lead][k], 1);
  EXPECT_EQ(db_.LastNum().Num(), 1);
}

}  // namespace
}  // namespace veltrum::cm
