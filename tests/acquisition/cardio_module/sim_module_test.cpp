// The simulated module through the recorder and through the analysis: a 30-s delivery keeps an even
// rhythm across the joins of its generator records, and a recording stored by veltrum-tool record is
// analysed at the script's rate.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "acquisition/cardio_module/start_record.h"
#include "cm_test_folders.h"
#include "tests/support/folder_bytes.h"

namespace veltrum::cm {
namespace {

using veltrum::test_support::ChangedFiles;
using veltrum::test_support::FolderBytes;

namespace fs = std::filesystem;

class SimModuleTest : public test::CmFolderTest {};

// Positions of the R peaks of a lead: the highest sample of each run above half the lead's maximum.
std::vector<int> RPeaks(const TLongECG& l, int n) {
  int top = 0;
  for (int k = 1; k <= n; ++k) top = std::max<int>(top, l[k]);
  std::vector<int> peaks;
  for (int k = 2; k < n; ++k)
    if (l[k] > top / 2 && l[k] >= l[k - 1] && l[k] > l[k + 1] && (peaks.empty() || k - peaks.back() > 50))
      peaks.push_back(k);
  return peaks;
}

TEST_F(SimModuleTest, ThirtySecondsOfLeadIIAreEvenlySpaced) {
  Install(test::SimLibrary());
  RecordingMessageSink messages;
  for (int rate : {45, 60, 75, 90, 120}) {
    SCOPED_TRACE(rate);
    Script(R"({"rate": )" + std::to_string(rate) + R"(, "seed": 5})");
    TCardioRecorder rec(program_);
    rec.Module = 1;
    rec.StartRecord(3, 0, 0, messages);
    ASSERT_EQ(rec.mr, 1);
    EXPECT_EQ(rec.LS, kLeadII);
    EXPECT_EQ(rec.Delivered()[1], 7500);
    const std::vector<int> peaks = RPeaks(rec.Buffers.LongECG, 7500);
    const int interval = static_cast<int>(std::nearbyint(15000.0 / rate));
    ASSERT_GE(peaks.size(), static_cast<std::size_t>(7500 / interval - 1));
    for (std::size_t i = 1; i < peaks.size(); ++i)
      EXPECT_NEAR(peaks[i] - peaks[i - 1], interval, 1) << "beat " << i;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The verification signal: I = II, III = 0, aVR = -I, aVL = aVF = I/2, the chest leads I/3.
TEST_F(SimModuleTest, VerificationSignalLeads) {
  Install(test::SimLibrary());
  Script(R"({"signal": "verification"})");
  RecordingMessageSink messages;
  TCardioRecorder rec(program_);
  rec.Module = 1;
  rec.StartRecord(0, 4, 0, messages);
  ASSERT_EQ(rec.mr, 1);
  const tarr& ft = rec.Buffers.FT;
  int top = 0;
  for (int k = 1; k <= ECGLen; ++k) {
    const int s = ft[1][k];
    top = std::max(top, s);
    ASSERT_EQ(ft[2][k], s);
    ASSERT_EQ(ft[3][k], 0);
    ASSERT_EQ(ft[4][k], -s);
    ASSERT_NEAR(ft[5][k], s / 2.0, 0.5);
    ASSERT_NEAR(ft[6][k], s / 2.0, 0.5);
    for (int v = 7; v <= 12; ++v) ASSERT_NEAR(ft[v][k], s / 3.0, 0.5);
  }
  EXPECT_NEAR(top, 160, 2) << "R at the centre of its band, 16 mm";
  // The ST level 160 ms after the first QRS onset (400 ms): 1.2 mm, so that V1..V6 hold 0.4 mm, the
  // lowest their band allows (the centre of group 1, 1.15 mm, would leave them below it).
  EXPECT_EQ(ft[1][141], 12);
  EXPECT_EQ(ft[7][141], 4);
  EXPECT_EQ(ft[5][141], 6);
}

// The simulated module delivers the leads of the lead set it was given, the others empty.
TEST_F(SimModuleTest, DeliversOnlyTheLeadsOfTheSet) {
  Install(test::SimLibrary());
  Script(R"({"rate": 75})");
  RecordingMessageSink messages;
  struct Case {
    std::uint8_t mode;
    std::uint16_t leadMask;
    std::uint16_t delivered;  // the leads delivered
  } cases[] = {{0, 4, kAllLeads}, {1, 4, kGroup1Leads}, {2, 4, kGroup2Leads}, {3, 1 << 8, 1 << 8},
               {6, 1 << 7, 1 << 7}, {7, 14, kRightChestLeads}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    TCardioRecorder rec(program_);
    rec.Module = 1;
    rec.StartRecord(c.mode, c.leadMask, 0, messages);
    ASSERT_EQ(rec.mr, 1);
    for (int lead = 1; lead <= 12; ++lead)
      EXPECT_EQ(rec.Delivered()[lead - 1] > 0, (c.delivered & (1u << lead)) != 0) << "lead " << lead;
  }
  EXPECT_TRUE(messages.shown.empty());
}

struct ToolRun {
  int exitCode = -1;
  std::string out;
};

// stderr goes into `err` when one is named; `before` stands before the tool in the shell's command.
ToolRun Tool(const std::string& args, const fs::path& err = "/dev/null", const std::string& before = "") {
  ToolRun r;
  FILE* p = popen((before + "'" VELTRUM_TOOL_PATH "' " + args + " 2>'" + err.string() + "'").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// record with a script at a rate stores an examination that analyze reads at that rate; the cancel
// script stores none.
TEST_F(SimModuleTest, RecordedExaminationIsAnalysedAtTheScriptsRate) {
  const std::string dir = (root_ / "DTA").string();
  ASSERT_EQ(Tool("make-archive '" + dir + "' --size 5").exitCode, 0);
  const std::string patient = " --fio Test --birth-year 60 --sex M";
  int number = 0;
  for (int rate : {60, 75, 100}) {
    SCOPED_TRACE(rate);
    Script(R"({"rate": )" + std::to_string(rate) + "}");
    const ToolRun rec = Tool("record '" + dir + "'" + patient + " --sim '" + (root_ / "script.json").string() + "'");
    ASSERT_EQ(rec.exitCode, 0) << rec.out;
    const nlohmann::json j = nlohmann::json::parse(rec.out);
    EXPECT_EQ(j["number"], ++number);
    EXPECT_EQ(j["stored"], true);
    EXPECT_EQ(j["mr"], 1);
    EXPECT_EQ(j["channels"], 12);
    EXPECT_EQ(j["delivered"], std::vector<int>(12, 2500));
    const ToolRun an = Tool("analyze '" + dir + "' " + std::to_string(number));
    ASSERT_EQ(an.exitCode, 0);
    EXPECT_NEAR(nlohmann::json::parse(an.out)["heart_rate"].get<double>(), rate, 1);
  }
  Script(R"({"result": "cancel"})");
  const ToolRun cancelled = Tool("record '" + dir + "'" + patient + " --sim '" + (root_ / "script.json").string() + "'");
  EXPECT_EQ(cancelled.exitCode, 1);
  EXPECT_EQ(nlohmann::json::parse(cancelled.out)["stored"], false);
  const ToolRun groups = Tool("record '" + dir + "'" + patient + " --groups --sim '" + (root_ / "script.json").string() + "'");
  EXPECT_EQ(groups.exitCode, 1);
  const ToolRun catalog = Tool("analyze '" + dir + "' 4");
  EXPECT_NE(catalog.exitCode, 0) << "nothing stored under the next number";
  // Refused: no name, and a folder that is no archive.
  EXPECT_EQ(Tool("record '" + dir + "' --birth-year 60 --sex M").exitCode, 2);
  EXPECT_EQ(Tool("record '" + (root_ / "none").string() + "'" + patient).exitCode, 2);
}

// Offscreen no one can press the monitor's "Записать": record without --sim follows the simulated
// module's default script (its monitor's rhythm of 75 per minute), says so and ends, where it once waited
// for ever.
TEST_F(SimModuleTest, RecordWithoutAScriptOffscreenTakesTheDefaultScript) {
  const std::string dir = (root_ / "DTA").string();
  ASSERT_EQ(Tool("make-archive '" + dir + "' --size 5").exitCode, 0);
  const ToolRun rec = Tool("record '" + dir + "' --fio Test --birth-year 60 --sex M", root_ / "err.txt",
                           "QT_QPA_PLATFORM=offscreen timeout 60 ");
  ASSERT_EQ(rec.exitCode, 0) << rec.out;
  const nlohmann::json j = nlohmann::json::parse(rec.out);
  EXPECT_EQ(j["stored"], true);
  EXPECT_EQ(j["delivered"], std::vector<int>(12, 2500));
  std::ifstream err(root_ / "err.txt", std::ios::binary);
  const std::string said(std::istreambuf_iterator<char>(err), {});
  EXPECT_NE(said.find("по сценарию по умолчанию"), std::string::npos) << said;
  const ToolRun an = Tool("analyze '" + dir + "' 1");
  ASSERT_EQ(an.exitCode, 0);
  EXPECT_NEAR(nlohmann::json::parse(an.out)["heart_rate"].get<double>(), 75, 1);
}

// A script's picture is written only as a new file, outside every data folder and the program's folder;
// any other refuses the script with a message before anything is recorded, and the archive stays as it
// was (once a picture over dan.dta destroyed every passport while record said it stored).
TEST_F(SimModuleTest, ScriptPictureOnlyAsANewFileOutsideTheDataAndProgramFolders) {
  const fs::path dir = root_ / "DTA";
  ASSERT_EQ(Tool("make-archive '" + dir.string() + "' --size 5").exitCode, 0);
  const fs::path toolDir = fs::path(VELTRUM_TOOL_PATH).parent_path();
  const fs::path pictures = root_ / "pictures";
  fs::create_directories(pictures);
  std::ofstream(pictures / "old.png") << "old";
  fs::create_symlink(dir, root_ / "dta-link");
  fs::create_symlink(dir / "new.png", pictures / "planted.png");
  const std::string beside = "veltrum-picture-test-" + std::to_string(::getpid()) + ".png";
  struct Case {
    const char* name;
    fs::path picture;
    const char* says;
  };
  const Case refused[] = {
      {"over the passports", dir / "dan.dta", "уже есть"},
      {"a new file in the data folder", dir / "new.png", "папку данных"},
      {"the data folder through a link", root_ / "dta-link" / "new.png", "папку данных"},
      {"the data folder by ..", pictures / ".." / "DTA" / "new.png", "папку данных"},
      {"a link planted as the picture", pictures / "planted.png", "уже есть"},
      {"an existing file", pictures / "old.png", "уже есть"},
      {"beside the program", toolDir / beside, "папку программы"},
      {"below the program", toolDir / "CommDll" / beside, "папку программы"},
      {"a folder that is not there", root_ / "none" / "x.png", "нет папки"},
  };
  const std::string record =
      "record '" + dir.string() + "' --fio Test --birth-year 60 --sex M --sim '" + (root_ / "script.json").string() + "'";
  const auto errors = [&] {
    std::ifstream in(root_ / "err.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto before = FolderBytes(dir);
  for (const Case& c : refused) {
    Script(nlohmann::json{{"picture", c.picture.string()}}.dump());
    const ToolRun r = Tool(record, root_ / "err.txt");
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_NE(errors().find(c.says), std::string::npos) << c.name << ": " << errors();
    EXPECT_EQ(ChangedFiles(before, FolderBytes(dir)), std::set<std::string>{}) << c.name;
  }
  std::ifstream old(pictures / "old.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  for (const fs::path& f : {toolDir / beside, toolDir / "CommDll" / beside}) {
    EXPECT_FALSE(fs::exists(f)) << f;
    fs::remove(f);
  }
  // A new file elsewhere gets the monitor's picture, and the recording is stored.
  Script(nlohmann::json{{"picture", (pictures / "monitor.png").string()}}.dump());
  EXPECT_EQ(Tool(record, root_ / "err.txt").exitCode, 0) << errors();
  std::ifstream png(pictures / "monitor.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(png), {}).substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace veltrum::cm
