// The module library: the file ecg.ini chooses, and StartRecord's load, look-up and release on every path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "acquisition/cardio_module/comm_dll.h"
#include "acquisition/cardio_module/start_record.h"
#include "cm_test_folders.h"
#include "platform/ini_profile.h"

namespace veltrum::cm {
namespace {

using test::CmFolderTest;
using test::FakeLibrary;
using test::IsMapped;

class CommDllPathTest : public CmFolderTest {};

// `cardiomodule` of ecg.ini: absent, each named value, and values the table sends to the default.
TEST_F(CommDllPathTest, FileByCardiomoduleTable) {
  struct Case {
    const char* value;  // nullptr: the key is absent
    const char* file;
  } cases[] = {{nullptr, "TL6_500_XP.so"}, {"0", "TL6_XP.so"},       {"1", "TL6_500_XP.so"},
               {"2", "TL6_USB.so"},       {"3", "BOLMAR_XP.so"},    {"7", "TL6_500_XP.so"},
               {"-1", "TL6_500_XP.so"},   {"abc", "TL6_500_XP.so"}};
  for (const Case& c : cases) {
    std::filesystem::remove(EcgIniPath());
    if (c.value != nullptr) {
      ASSERT_EQ(WriteProfileString(EcgIniPath(), "Options", "cardiomodule", c.value), 0);
    }
    EXPECT_EQ(CommDllPath("prog"), std::filesystem::absolute("prog") / "CommDll" / c.file)
        << (c.value ? c.value : "absent");
  }
}

class StartRecordLoadTest : public CmFolderTest {
 protected:
  RecordingMessageSink messages;
};

// Missing, without the export, of another version, only in the current folder: the message, mr 2, and
// nothing of the library left open.
TEST_F(StartRecordLoadTest, LoaderFailuresTable) {
  struct Case {
    const char* name;
    const char* library;  // nullptr: none installed
    bool inCurrentFolder;
    const char* message;
  } cases[] = {{"missing", nullptr, false, "DLL not found..."},
               {"no export", "noexport", false, "Function not exists..."},
               {"other version", "version2", false, "Function not exists..."},
               {"only in the current folder", "good", true, "DLL not found..."}};
  const std::filesystem::path cwd = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(program_ / "CommDll");
    std::filesystem::path installed;
    if (c.library != nullptr) {
      installed = Install(FakeLibrary(c.library), "TL6_500_XP.so", c.inCurrentFolder ? root_ / "cwd" : program_);
    }
    if (c.inCurrentFolder) std::filesystem::current_path(root_ / "cwd");
    TCardioRecorder rec(program_);
    messages.shown.clear();
    rec.StartRecord(0, 4, 0, messages);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(rec.mr, 2);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    if (!installed.empty()) {
      EXPECT_FALSE(IsMapped(installed));
    }
  }
}

// A complete library: its delivery is stored, mr 1, RegMode and LS set, and it is closed afterwards.
TEST_F(StartRecordLoadTest, CompleteLibraryRecordsAndIsClosed) {
  const std::filesystem::path lib = Install(FakeLibrary("good"));
  TCardioRecorder rec(program_);
  rec.StartRecord(1, 4, 0, messages);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(rec.mr, 1);
  EXPECT_EQ(rec.RegMode, 1);
  EXPECT_EQ(rec.LS, kGroup1Leads);
  EXPECT_EQ(rec.Buffers.FT[7][2500], 70);
  EXPECT_EQ(rec.Buffers.FT[4][1], 0) << "group 1 leaves aVR alone";
  EXPECT_EQ(rec.Delivered()[11], 2500);
  EXPECT_FALSE(IsMapped(lib));
  // The check sees a library while it is open.
  TCommDll dll;
  ASSERT_EQ(dll.Load(lib), TCommDll::TLoad::Ok);
  EXPECT_TRUE(IsMapped(lib));
  dll.Close();
  EXPECT_FALSE(IsMapped(lib));
  // The file cardiomodule 2 names is not there.
  rec.Module = 2;
  rec.StartRecord(0, 4, 0, messages);
  EXPECT_EQ(rec.mr, 2);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "DLL not found...");
}

// What TfmCGTL6Monitor_Create receives for each caller's StartRecord (the recording window's twelve leads
// and groups, the verification run, the work window's long leads and tests with their own sets and
// flags): the mode, the lead set of the mode table and the flag unchanged. The fake library logs them.
TEST_F(StartRecordLoadTest, CreateReceivesTheModeTheLeadSetAndTheFlag) {
  Install(FakeLibrary("good"));
  const std::filesystem::path log = root_ / "calls.txt";
  setenv("CM_FAKE_CALLS", log.c_str(), 1);
  struct Case {
    const char* caller;
    int mode, leadMask, flag;
    const char* created;
  } cases[] = {
      {"twelve leads, verification", 0, 4, 0, "0 8190 0"},
      {"group 1", 1, 4, 0, "1 910 0"},
      {"group 2", 2, 4, 0, "2 7280 0"},
      {"long lead V5, 30 s", 3, 1 << 11, 0, "3 2048 0"},
      {"long lead of two leads: II", 3, 6, 0, "3 4 0"},
      {"long lead 1 min without a set: II", 4, 0, 0, "4 4 0"},
      {"long lead 3 min, aVF", 5, 1 << 6, 0, "5 64 0"},
      {"breathing test, I II III", 6, 14, 0, "6 14 0"},
      {"Nehb leads on I II III", 7, 14, 1, "7 896 1"},
      {"Nehb leads on C1..C3", 7, 896, 2, "7 896 2"},
      {"high chest leads", 8, 896, 0, "8 896 0"},
      {"hyperventilation, own set", 10, 7168, 3, "10 7168 3"},
      {"orthostatic test", 11, 14, 255, "11 14 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    std::filesystem::remove(log);
    TCardioRecorder rec(program_);
    rec.StartRecord(static_cast<std::uint8_t>(c.mode), static_cast<std::uint16_t>(c.leadMask),
                    static_cast<std::uint8_t>(c.flag), messages);
    EXPECT_EQ(rec.mr, 1);
    std::ifstream in(log);
    std::string line, more;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, c.created);
    EXPECT_FALSE(std::getline(in, more)) << "one monitor per recording";
  }
  unsetenv("CM_FAKE_CALLS");
  EXPECT_TRUE(messages.shown.empty());
}

// A library says it is a simulated module only through cm_simulated: the fake does not, the simulated
// module does.
TEST_F(StartRecordLoadTest, SimulatedOnlyWhenTheLibrarySaysSo) {
  TCommDll dll;
  ASSERT_EQ(dll.Load(FakeLibrary("good")), TCommDll::TLoad::Ok);
  EXPECT_FALSE(dll.Simulated);
  ASSERT_EQ(dll.Load(test::SimLibrary()), TCommDll::TLoad::Ok);
  EXPECT_TRUE(dll.Simulated);
  dll.Close();
  EXPECT_FALSE(dll.Simulated);
}

}  // namespace
}  // namespace veltrum::cm
