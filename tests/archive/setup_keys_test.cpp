// The numbered setting keys: the flags of the settings record, the settings-file keys, the port ranges,
// the indexes beyond the table, and the conclusion settings taken from them.
#include "archive/setup_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/ini_profile.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// Each test gets a zeroed settings record and a path for a settings file that does not exist until
// something writes it.
class SetupKeys : public ::testing::Test {
 protected:
  // The folder is made in the constructor, not in SetUp, because the constructor of the derived
  // fixture already needs dir_.
  SetupKeys() {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_keys_");
  }
  ~SetupKeys() override { fs::remove_all(dir_); }
  void Put(const std::string& text) { std::ofstream(Ini(), std::ios::binary) << text; }
  // Returns the file byte for byte, so that even a rewrite with equal values but other formatting
  // shows; a file that cannot be opened gives an empty string.
  std::string Read() const {
    std::ifstream f(Ini(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path Ini() const { return dir_ / "ecg.ini"; }
  // Builds a new store on each call, yet writes made through it land in nas_, which the tests then
  // inspect directly.
  SetupKeyStore Store() { return {nas_, Ini()}; }
  fs::path dir_;
  Nas nas_{};
};

TEST_F(SetupKeys, KeysZeroToEightAreTheFlagsOfTheSettingsRecord) {
  struct Row {
    int key;
    std::size_t offset;
  };
  // The flags do not lie in key order, so each key is paired with its own offset: key 0 with
  // kPr26, key 1 with kPr7.
  const Row rows[] = {{0, Nas::kPr26}, {1, Nas::kPr7},  {2, Nas::kPr29}, {3, Nas::kPr9}, {4, Nas::kPr10},
                      {5, Nas::kPr13}, {6, Nas::kPr14}, {7, Nas::kPr36}, {8, Nas::kPr2}};
  for (const Row& r : rows) {
    // The reset drops the flag of the previous row; without it the whole-record comparison below
    // would fail from the second row on.
    nas_ = Nas{};
    EXPECT_EQ(GetKeyByIndex(Store(), r.key), 0) << r.key;
    nas_.SetI16(r.offset, 7);
    EXPECT_EQ(GetKeyByIndex(Store(), r.key), 1) << "non-zero reads as true, key " << r.key;
    EXPECT_EQ(SetKeyByIndex(Store(), r.key, 0), 0);
    EXPECT_EQ(nas_.GetI16(r.offset), 0) << r.key;
    SetKeyByIndex(Store(), r.key, 5);
    EXPECT_EQ(nas_.GetI16(r.offset), 1) << "a write stores 1, key " << r.key;
    // A blank record with just this flag set must equal the whole of nas_, which catches a write
    // to a wrong or a second offset.
    Nas only{};
    only.SetI16(r.offset, 1);
    EXPECT_EQ(nas_, only) << "no other field changes, key " << r.key;
  }
  EXPECT_FALSE(fs::exists(Ini())) << "the flags never touch the settings file";
}

TEST_F(SetupKeys, KeysNineToElevenAreBooleansOfTheSettingsFile) {
  struct Row {
    int key;
    const char* name;
  };
  const Row rows[] = {{9, "MSK_PRINT_ECG_50_MM_SEK"}, {10, "MSK_SCREENING"}, {11, "MSK_NOT_SHOW_NORMA"}};
  for (const Row& r : rows) {
    // Removing the file makes each key start from its default and shows that a write creates the
    // file again.
    fs::remove(Ini());
    EXPECT_EQ(GetKeyByIndex(Store(), r.key), 0) << "missing file: the default, key " << r.key;
    EXPECT_EQ(SetKeyByIndex(Store(), r.key, 3), 0);
    // The empty default tells a key that was never written from a stored one; the 3 given above is
    // stored as "1".
    EXPECT_EQ(ReadProfileString(Ini(), "options", r.name, ""), "1") << r.key;
    EXPECT_EQ(GetKeyByIndex(Store(), r.key), 1) << r.key;
    SetKeyByIndex(Store(), r.key, 0);
    EXPECT_EQ(ReadProfileString(Ini(), "Options", r.name, ""), "0") << r.key;
    EXPECT_FALSE(GetSetupKey(-1));
  }
  EXPECT_EQ(nas_, Nas{}) << "the settings-file keys never touch the settings record";
}

TEST_F(SetupKeys, PortKeysReadOnlyTheirRange) {
  struct Row {
    const char* stored;
    int orlix03, orlix06;
  };
  // Stored 9 separates the two ranges: the first port takes 1 to 8, the second 1 to 9. Anything
  // else, text included, reads as 0, not used.
  const Row rows[] = {{"0", 0, 0}, {"1", 1, 1}, {"8", 8, 8}, {"9", 0, 9}, {"10", 0, 0}, {"-1", 0, 0}, {"x", 0, 0}};
  for (const Row& r : rows) {
    Put(std::string("[Options]\r\nOrlixPortNum=") + r.stored + "\r\nOrlix06PortNum=" + r.stored + "\r\n");
    EXPECT_EQ(GetKeyByIndex(Store(), kKeyOrlix03Port), r.orlix03) << r.stored;
    EXPECT_EQ(GetKeyByIndex(Store(), kKeyOrlix06Port), r.orlix06) << r.stored;
  }
  SetKeyByIndex(Store(), kKeyOrlix03Port, 3);
  SetKeyByIndex(Store(), kKeyOrlix06Port, 42);
  // The default of -1 cannot be mistaken for the written number, so a key missing from the file
  // would show.
  EXPECT_EQ(ReadProfileInt(Ini(), "Options", "OrlixPortNum", -1), 3);
  EXPECT_EQ(ReadProfileInt(Ini(), "Options", "Orlix06PortNum", -1), 42) << "written as given";
  EXPECT_EQ(GetKeyByIndex(Store(), kKeyOrlix06Port), 0) << "and read as not used";
}

TEST_F(SetupKeys, IndexesOutsideTheTableReadFalseAndChangeNothing) {
  // One real setting is stored first, so that a stray write has something to damage. The return
  // value cannot show a refusal, since a successful write gives 0 too; only the unchanged file and
  // record do.
  Put("[Options]\r\nMSK_SCREENING=1\r\n");
  const std::string before = Read();
  for (const int key : {14, 15, -1, 1000}) {
    EXPECT_EQ(GetKeyByIndex(Store(), key), 0) << key;
    EXPECT_EQ(SetKeyByIndex(Store(), key, 1), 0) << key;
    EXPECT_EQ(Read(), before) << key;
    EXPECT_EQ(nas_, Nas{}) << key;
  }
}

// The program-wide calls over the main database object and the settings file of the user.
class MainSetupKeys : public SetupKeys {
 protected:
  MainSetupKeys() {
    // The value is copied into a string because setenv may invalidate the pointer from getenv. An
    // empty optional means the variable was not set at all, which differs from set but empty.
    if (const char* v = getenv("XDG_CONFIG_HOME")) xdg_ = v;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    previous_ = MainDB();
    SetMainDB(&db_);
  }
  ~MainSetupKeys() override {
    // The earlier object goes back before db_ is destroyed with the members, so the program-wide
    // pointer never refers to a dead object. The base destructor removes the folder last.
    SetMainDB(previous_);
    if (xdg_) setenv("XDG_CONFIG_HOME", xdg_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  TVeltrumECG_DB db_;
  TVeltrumECG_DB* previous_ = nullptr;
  std::optional<std::string> xdg_;
};

TEST_F(MainSetupKeys, ConclusionSettingsFollowKeysZeroAndEleven) {
  struct Row {
    bool english, notShowNorma;
  };
  // Both keys are written in every round, so no round depends on the one before, and the four rows
  // show that neither key affects the other's setting.
  for (const Row r : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
    SetKeyByIndex(kKeyEnglishConclusion, r.english);
    SetKeyByIndex(kKeyNotShowNorma, r.notShowNorma);
    // The globals are checked after this call, which carries the keys over inverted: English set
    // to true gives RusConclusion false.
    ApplyConclusionKeys();
    EXPECT_EQ(Glob().RusConclusion, !r.english);
    EXPECT_EQ(Glob().ShowNorma, !r.notShowNorma);
  }
  // The last row sets both keys, hence the 1 here and the true below.
  EXPECT_EQ(db_.Na().GetI16(Nas::kPr26), 1) << "key 0 went to the main database object";
  EXPECT_TRUE(ReadProfileBool(EcgIniPath(), "Options", "MSK_NOT_SHOW_NORMA", false));
}

TEST_F(MainSetupKeys, PortKeysAsBooleansAndTheFlagsBeforeStartUp) {
  SetKeyByIndex(kKeyOrlix03Port, 0);
  SetKeyByIndex(kKeyOrlix06Port, 4);
  // As a boolean a port key tells whether a port is in use: 0 reads false, 4 reads true.
  EXPECT_FALSE(GetSetupKey(kKeyOrlix03Port));
  EXPECT_TRUE(GetSetupKey(kKeyOrlix06Port));
  db_.Na().SetI16(Nas::kPr7, 1);
  EXPECT_TRUE(GetSetupKey(1));
  SetMainDB(nullptr);
  EXPECT_FALSE(GetSetupKey(1)) << "no database object yet: the flags read false";
  // Without a database object the write still returns 0, so the caller is not told that nothing
  // was stored; the check at the end finds the flag still 1.
  EXPECT_EQ(SetKeyByIndex(1, 0), 0);
  EXPECT_TRUE(GetSetupKey(kKeyOrlix06Port)) << "the settings file is still read";
  SetMainDB(&db_);
  EXPECT_EQ(db_.Na().GetI16(Nas::kPr7), 1) << "a write without the object changed nothing";
}

}  // namespace
}  // namespace veltrum
