#include "platform/ini_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

class IniProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_ini_");
    file_ = dir_ / "ecg.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Put(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Get() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
  fs::path file_;
};

// A profile as the settings dialog and hand edits leave it: mixed case, CR LF and LF, comments, quotes.
const char* const kProfile =
    "; settings\r\n"
    "[Options]\r\n"
    "cardiomodule=3\r\n"
    "  FilterMaxErrors =  -2  \r\n"
    "OrlixPortNum=abc\n"
    "Caption=\"  quoted  \"\n"
    "Empty=\n"
    "\xCF\xF3\xF2\xFC=\xC4\xC0\xCD\xCD\xDB\xC5\n"  // Путь=ДАННЫЕ in 1251
    "[ECGViewSettings]\n"
    "MainECGScale=4\n"
    "[options]\n"
    "cardiomodule=9\n"
    "LateKey=7\n";

struct ReadCase {
  const char* section;
  const char* key;
  int def;
  int expected;
};

class IniReadIntTest : public IniProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadIntTest, ReadsLikeTheWindowsProfile) {
  Put(kProfile);
  const ReadCase c = GetParam();
  EXPECT_EQ(ReadProfileInt(file_, c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadIntTest,
    ::testing::Values(ReadCase{"Options", "cardiomodule", 1, 3},     // the first section of a name wins
                      ReadCase{"OPTIONS", "CARDIOMODULE", 1, 3},     // names without regard to case
                      ReadCase{"options", "filtermaxerrors", 1, -2},  // blanks around key and value
                      ReadCase{"Options", "OrlixPortNum", 5, 5},     // not a number: the default
                      ReadCase{"Options", "Empty", 6, 6},
                      ReadCase{"Options", "MainECGScale", 2, 2},     // a key of another section
                      ReadCase{"ecgviewsettings", "mainecgscale", 2, 4},
                      ReadCase{"Options", "LateKey", 8, 8},          // only in a later duplicate section
                      ReadCase{"Missing", "cardiomodule", 1, 1}));

TEST_F(IniProfileTest, StringsKeepTheirBytesAndLoseOnePairOfQuotes) {
  Put(kProfile);
  EXPECT_EQ(ReadProfileString(file_, "options", "caption", "x"), "  quoted  ");
  EXPECT_EQ(ReadProfileString(file_, "options", "\xEF\xF3\xF2\xFC", "x"), "\xC4\xC0\xCD\xCD\xDB\xC5");
  EXPECT_EQ(ReadProfileString(file_, "options", "Empty", "x"), "");
  EXPECT_EQ(ReadProfileString(file_, "options", "none", "dflt"), "dflt");
  EXPECT_EQ(ReadProfileString(dir_ / "none.ini", "options", "cardiomodule", "dflt"), "dflt");
}

TEST_F(IniProfileTest, WriteReplacesTheKeyInPlaceAndKeepsTheRest) {
  Put(kProfile);
  ASSERT_EQ(WriteProfileInt(file_, "OPTIONS", "FILTERMAXERRORS", 4), 0);
  EXPECT_EQ(ReadProfileInt(file_, "Options", "FilterMaxErrors", 1), 4);
  EXPECT_EQ(ReadProfileInt(file_, "Options", "cardiomodule", 1), 3);
  EXPECT_EQ(ReadProfileInt(file_, "ECGViewSettings", "MainECGScale", 2), 4);
  EXPECT_EQ(ReadProfileString(file_, "Options", "Caption", ""), "  quoted  ");
  const std::string text = Get();
  EXPECT_NE(text.find("; settings\r\n"), std::string::npos);
  EXPECT_EQ(text.find("FilterMaxErrors =  -2"), std::string::npos);
}

TEST_F(IniProfileTest, NewKeyGoesIntoItsSectionAndNewSectionAtTheEnd) {
  Put("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_EQ(WriteProfileBool(file_, "a", "flag", true), 0);
  ASSERT_EQ(WriteProfileString(file_, "C", "name", "\xC8\xC2\xC0\xCD"), 0);
  EXPECT_EQ(Get(), "[A]\r\nx=1\r\nflag=1\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nname=\xC8\xC2\xC0\xCD\r\n");
  EXPECT_TRUE(ReadProfileBool(file_, "A", "FLAG", false));
  ASSERT_EQ(WriteProfileBool(file_, "A", "flag", false), 0);
  EXPECT_FALSE(ReadProfileBool(file_, "A", "flag", true));
}

TEST_F(IniProfileTest, WriteCreatesTheFileAndItsFolder) {
  const fs::path deep = dir_ / "a" / "b" / "ecg.ini";
  ASSERT_EQ(WriteProfileInt(deep, "options", "FilterMaxErrors", 3), 0);
  EXPECT_EQ(ReadProfileInt(deep, "Options", "filtermaxerrors", 1), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(deep.parent_path()), fs::directory_iterator()), 1);  // no temporary file left
}

TEST_F(IniProfileTest, FailedWritesReturnTheirStatusAndLoseNothing) {
  // A folder that cannot be made: its parent is a file.
  Put("[Options]\r\nx=1\r\n");
  EXPECT_NE(WriteProfileInt(file_ / "sub" / "ecg.ini", "Options", "x", 2), 0);
  EXPECT_EQ(Get(), "[Options]\r\nx=1\r\n");
  // A profile that cannot be read is not replaced by one holding only the new key.
  const fs::path unreadable = dir_ / "dir.ini";
  fs::create_directories(unreadable / "inside");
  EXPECT_NE(WriteProfileInt(unreadable, "Options", "x", 2), 0);
  EXPECT_TRUE(fs::is_directory(unreadable / "inside"));
}

// A profile that is no regular file of bounded size reads as a missing one, and at once: a FIFO (which
// blocks whoever reads it), a link to /dev/zero (which never ends) and a 100 MB file whose first key would
// otherwise be found. Nor is it replaced by a write. The reads run in a child under an alarm, so that one
// that blocks or runs on fails the test instead of hanging it.
TEST_F(IniProfileTest, OnlyARegularFileOfBoundedSizeIsRead) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"dev-zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"large",
       [](const fs::path& f) {
         std::ofstream(f, std::ios::binary) << "[Options]\r\nx=1\r\n";
         fs::resize_file(f, 100u << 20);
       }},
      {"folder", [](const fs::path& f) { fs::create_directories(f); }},
  };
  for (const Case& c : cases) {
    const fs::path f = dir_ / (std::string(c.name) + ".ini");
    c.make(f);
    const auto typeBefore = fs::symlink_status(f).type();
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(10);
      const bool missing = ReadProfileInt(f, "Options", "x", 7) == 7 && ReadProfileString(f, "Options", "x", "d") == "d";
      const bool told = ProfileFault(f).has_value();
      const bool kept = WriteProfileInt(f, "Options", "x", 2) != 0;
      ::_exit(missing && told && kept ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
        << c.name << (WIFSIGNALED(st) ? ": stopped by its alarm" : ": read, not told or replaced");
    EXPECT_EQ(fs::symlink_status(f).type(), typeBefore) << c.name;
  }
  EXPECT_EQ(ProfileFault(dir_ / "none.ini"), std::nullopt);
  Put("[Options]\r\nx=1\r\n");
  EXPECT_EQ(ProfileFault(file_), std::nullopt);
}

// The profile is kept parsed between lookups, but an edit in place (same size, same file) is read again.
TEST_F(IniProfileTest, AnEditedProfileIsReadAgain) {
  Put("[Options]\r\nx=1\r\n");
  EXPECT_EQ(ReadProfileInt(file_, "Options", "x", 0), 1);
  {
    std::fstream edit(file_, std::ios::binary | std::ios::in | std::ios::out);
    edit.seekp(13);
    edit << '2';
  }
  EXPECT_EQ(ReadProfileInt(file_, "Options", "x", 0), 2);
  ASSERT_EQ(WriteProfileInt(file_, "Options", "x", 3), 0);
  EXPECT_EQ(ReadProfileInt(file_, "Options", "x", 0), 3);
}

class EcgIniPathTest : public IniProfileTest {
 protected:
  void SetUp() override {
    IniProfileTest::SetUp();
    SaveEnv("XDG_CONFIG_HOME", xdg_);
    SaveEnv("HOME", home_);
  }
  void TearDown() override {
    RestoreEnv("XDG_CONFIG_HOME", xdg_);
    RestoreEnv("HOME", home_);
    IniProfileTest::TearDown();
  }
  static void SaveEnv(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void RestoreEnv(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> xdg_, home_;
};

TEST_F(EcgIniPathTest, FollowsTheConfigFolderOfTheUser) {
  setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
  EXPECT_EQ(EcgIniPath(), dir_ / "cfg" / "veltrum" / "ecg.ini");
  setenv("XDG_CONFIG_HOME", "", 1);
  setenv("HOME", (dir_ / "home").c_str(), 1);
  EXPECT_EQ(EcgIniPath(), dir_ / "home" / ".config" / "veltrum" / "ecg.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(EcgIniPath(), dir_ / "home" / ".config" / "veltrum" / "ecg.ini");
}

TEST_F(EcgIniPathTest, AnotherSpellingOfTheFileIsTheSameFile) {
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  fs::create_directories(dir_ / "veltrum");
  std::ofstream(dir_ / "veltrum" / "ECG.ini", std::ios::binary) << "[options]\r\nFilterMaxErrors=4\r\n";
  EXPECT_EQ(EcgIniPath().filename(), "ECG.ini");
  EXPECT_EQ(ReadProfileInt(EcgIniPath(), "Options", "FilterMaxErrors", 1), 4);
}

}  // namespace
}  // namespace veltrum
