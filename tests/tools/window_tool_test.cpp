// veltrum-tool window: the client sizes of the pick lists, the patient dialog with its picture, and the
// refusals of an unknown window and a number outside the archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

// Runs the tool's window command through Run and checks three things: the exit code, the JSON
// printed on standard output and, where asked for, the PNG file. The tests share the fixture's
// archive_ and root_; those that need a patient import LUDB records first and are skipped when
// that data is absent. The exit code is asserted before the output is parsed, because json::parse
// throws on text that is not JSON. Refused arguments are expected to end with exit code 2.
class WindowTool : public ToolArchiveTest {};

TEST_F(WindowTool, PickListsTakeTheirClientSizes) {
  struct Case {
    const char* name;
    int width, height, items;
  };
  // The type must be spelled out in the list, or the range-for could not deduce what the braces
  // hold.
  for (const Case& c : {Case{"dgn-selector", 650, 444, 45}, Case{"velt-lists-area", 500, 588, 61},
                        Case{"velt-lists-doctor", 500, 588, 61}, Case{"velt-lists-medik", 400, 210, 10}}) {
    const RunResult r = Run({"window", c.name, archive_.string()});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["window"], c.name);
    EXPECT_EQ(j["width"], c.width) << c.name;
    EXPECT_EQ(j["height"], c.height) << c.name;
    EXPECT_EQ(j["items"].size(), static_cast<std::size_t>(c.items)) << c.name;
    EXPECT_EQ(j["checked"], 0) << c.name;
    // json::array() is an empty array, not null, so a window that reported null here would fail.
    EXPECT_EQ(j["boxes"], json::array()) << c.name;
  }
}

TEST_F(WindowTool, PatientDialogWithItsPicture) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  // The import has to succeed first: --num 1 below asks for the record it creates.
  ASSERT_EQ(Run({"import-wfdb", archive_.string(), test_support::SharedFile("ludb/1.hea").string(),
                 "--name", "Петров", "--birth-year", "1961"})
                .exitCode,
            0);
  const fs::path png = root_ / "dialog.png";
  const RunResult r = Run({"window", "pacient-info", archive_.string(), "--num", "1", "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["number"], "№ обследования 1");
  // The dialog shows a changed form of what was imported: the name in capitals, and 1961 cut to
  // its last two digits, 61.
  EXPECT_EQ(j["name"], "ПЕТРОВ");
  EXPECT_EQ(j["birth_year"], "61");
  EXPECT_EQ(j["height"], j["frame_height"].get<int>() + 42);  // frame, button panel 36, 6
  const std::string bytes = ReadFileBytes(png);
  // 24 bytes reach the end of the height field: signature 8, chunk length 4, chunk type 4, width
  // 4, height 4. The check also guards the compare below, which throws if its start lies past the
  // end. It starts at 1 because a non-letter byte precedes "PNG".
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
}

// The ECG work window on LUDB records 1 and 2, 2 compared with 1 as the archive window chooses it: the
// comparison made (compare mode 2), the four tabs with the dynamics enabled, the computer conclusion and a
// picture of the default 1600 x 1000. Options outside the window's range are refused.
TEST_F(WindowTool, EcgWorkComparedWithTheEarlierRecord) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  // The order matters: 1.hea becomes number 1 and 2.hea number 2, which --num and --compare rely
  // on. Both get the same name and birth year.
  for (const char* record : {"1.hea", "2.hea"})
    ASSERT_EQ(Run({"import-wfdb", archive_.string(), (test_support::SharedFile("ludb") / record).string(),
                   "--name", "Петров", "--birth-year", "1961"})
                  .exitCode,
              0);
  const fs::path png = root_ / "work.png";
  const RunResult r = Run({"window", "ecg-work", archive_.string(), "--num", "2", "--compare", "1", "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["compare_mode"], 2);
  const std::vector<std::string> captions = {"Компьютерное заключение", "Заключение врача", "В динамике", "Таблица"};
  ASSERT_EQ(j["tabs"].size(), captions.size());
  for (std::size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(j["tabs"][i]["text"], captions[i]);
  EXPECT_EQ(j["tabs"][2]["enabled"], true);
  EXPECT_EQ(j["tabs"][1]["enabled"], false);
  EXPECT_EQ(j["tab"], 0);
  EXPECT_FALSE(j["protocol"].get<std::string>().empty());
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this prefix.
  EXPECT_EQ(j["patient_box"].get<std::string>().rfind("Конституция: ", 0), 0u);
  EXPECT_NE(j["summary"].get<std::string>().find("ЧСС="), std::string::npos);
  EXPECT_EQ(j["visible"]["BtnPrevECG"], true);
  EXPECT_EQ(j["visible"]["BtnNotSave"], false);
  EXPECT_EQ(j["width"], 1600);
  EXPECT_EQ(j["height"], 1000);
  const std::string bytes = ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
  // PNG stores numbers with the high byte first. Each char goes through uint8_t before it is
  // widened; otherwise, where char is signed, a byte above 0x7F would fill the upper bits with
  // ones. For 1000 the bytes are 00 00 03 E8, so 3 * 256 + 232, and E8 is such a byte.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 1600u);  // IHDR width, height
  EXPECT_EQ(be32(20), 1000u);

  // The same record without --compare and with process mode 1 turns the earlier results round: no
  // comparison, the dynamics tab disabled although --tab 2 asks for it, and the two buttons
  // swapped in visibility.
  const RunResult fresh = Run({"window", "ecg-work", archive_.string(), "--num", "2", "--process-mode", "1", "--tab", "2"});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  const json f = json::parse(fresh.out);
  EXPECT_EQ(f["compare_mode"], 0);
  EXPECT_EQ(f["tabs"][2]["enabled"], false);
  EXPECT_EQ(f["visible"]["BtnNotSave"], true);
  EXPECT_EQ(f["visible"]["BtnPrevECG"], false);
  // Tab 4 is one past the last of the four, and --compare 2 names the very record being shown.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--tab", "4"}, {"--process-mode", "2"}, {"--compare", "2"},
                                              {"--compare", "99"}})
    EXPECT_EQ(Run({"window", "ecg-work", archive_.string(), "--num", "2", bad[0], bad[1]}).exitCode, 2) << bad[0] << bad[1];
}

// The work window's layouts on LUDB record 1: the layout page with the two halves above the rhythm lead at
// full width, then the twelve leads alone over the whole panel; a layout outside 0..7 is refused.
TEST_F(WindowTool, EcgWorkLayoutFrames) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  ASSERT_EQ(Run({"import-wfdb", archive_.string(), test_support::SharedFile("ludb/1.hea").string(),
                 "--name", "LUDB/1"})
                .exitCode,
            0);
  const RunResult page = Run({"window", "ecg-work", archive_.string(), "--num", "1", "--layout", "0"});
  ASSERT_EQ(page.exitCode, 0) << page.err;
  const json p = json::parse(page.out);
  EXPECT_EQ(p["layout"], 0);
  const json& main = p["frames"]["FrMainECG"];
  const json& din = p["frames"]["FrDinECG"];
  const json& lng = p["frames"]["FrLongECG"];
  for (const json* f : {&main, &din, &lng}) EXPECT_EQ((*f)["visible"], true);
  // The values are bit masks: 910 has bits 1-3 and 7-9, 7280 has bits 4-6 and 10-12. They share no
  // bit and add up to 8190, the mask layout 1 expects below.
  EXPECT_EQ(main["leads"], 910);
  EXPECT_EQ(din["leads"], 7280);
  EXPECT_EQ(lng["leads"], 4);
  EXPECT_EQ(main["mode"], "gmHalfLeft");
  EXPECT_EQ(din["mode"], "gmHalfRight");
  EXPECT_EQ(lng["mode"], "gmFull");
  EXPECT_EQ(lng["scale"], "hs25");
  EXPECT_EQ(lng["scanning"], "vs1");
  // A rect is left, top, width, height. The long frame spans the full width at the bottom, so its
  // width gives W and its top plus height gives H, with no fixed panel size in the test.
  const int W = lng["rect"][2], H = lng["rect"][1].get<int>() + lng["rect"][3].get<int>();
  EXPECT_EQ(lng["rect"][0], 0);
  // With W = 1000 the left half covers x 0 to 498 and the right half starts at 501, also 499 wide,
  // which leaves a gap of 2. The height leaves the same gap above the long frame.
  EXPECT_EQ(main["rect"], json::array({0, 0, W / 2 - 1, lng["rect"][1].get<int>() - 2}));
  EXPECT_EQ(din["rect"], json::array({W / 2 + 1, 0, W / 2 - 1, lng["rect"][1].get<int>() - 2}));

  const RunResult all = Run({"window", "ecg-work", archive_.string(), "--num", "1", "--layout", "1"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const json a = json::parse(all.out);
  // W and H come from the first run, so both layouts must be given the same panel size.
  EXPECT_EQ(a["frames"]["FrMainECG"]["rect"], json::array({0, 0, W, H}));
  EXPECT_EQ(a["frames"]["FrMainECG"]["leads"], 8190);
  EXPECT_EQ(a["frames"]["FrMainECG"]["scanning"], "vs2");
  EXPECT_EQ(a["frames"]["FrDinECG"]["visible"], false);
  EXPECT_EQ(a["frames"]["FrLongECG"]["visible"], false);
  EXPECT_EQ(Run({"window", "ecg-work", archive_.string(), "--num", "1", "--layout", "8"}).exitCode, 2);
}

TEST_F(WindowTool, RefusesAnUnknownWindowAndANumberOutsideTheArchive) {
  const RunResult unknown = Run({"window", "no-such-window", archive_.string()});
  EXPECT_EQ(unknown.exitCode, 2);
  // The requested name does not contain this text, so finding it shows that the message names a
  // window the tool does accept.
  EXPECT_NE(unknown.err.find("pacient-info"), std::string::npos) << unknown.err;
  EXPECT_EQ(Run({"window", "pacient-info", archive_.string(), "--num", "6"}).exitCode, 2);
  EXPECT_EQ(Run({"window", "pacient-info", archive_.string(), "--size", "10x"}).exitCode, 2);
}

// The settings dialog on an archive of 20 whose ecg.ini holds key 10 and both ports 9: the Orlix-03 port
// 9 is "not used", the Orlix-06 port 9 is taken; every tab shows, one beyond the last is refused.
TEST_F(WindowTool, SettingsDialogOnEveryTab) {
  // A separate archive of known size, because num_range below is expected to follow it.
  const fs::path archive = root_ / "DTA20";
  ASSERT_EQ(Run({"make-archive", archive.string(), "--size", "20"}).exitCode, 0);
  const fs::path config = root_ / "config";
  fs::create_directories(config / "veltrum");
  {
    // The inner block closes the file, so its contents are written out before the tool runs.
    // Binary mode keeps the \r\n endings as given.
    std::ofstream ini(config / "veltrum" / "ecg.ini", std::ios::binary);
    ini << "[Options]\r\nMSK_SCREENING=1\r\nOrlixPortNum=9\r\nOrlix06PortNum=9\r\n";
  }
  // The value is copied before setenv, which may invalidate the pointer getenv returned. Unset and
  // empty both give an empty string and are both restored as unset.
  const std::string before = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  for (int tab = 0; tab < 6; ++tab) {
    const fs::path png = root_ / ("setup" + std::to_string(tab) + ".png");
    const RunResult r = Run({"window", "setup", archive.string(), "--tab", std::to_string(tab), "--png", png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["tab"], tab);
    // The expected state is the same on each pass, since --tab chooses only the page shown and not
    // the settings read.
    std::vector<bool> keys(12, false);
    keys[10] = true;
    EXPECT_EQ(j["keys"], json(keys));
    EXPECT_EQ(j["orlix03"], json({{"checked", false}, {"port", 1}}));
    EXPECT_EQ(j["orlix06"], json({{"checked", true}, {"port", 9}}));
    EXPECT_EQ(j["num_range"], "(1..20)");
    EXPECT_EQ(j["pos_num"], 0);
    EXPECT_EQ(ReadFileBytes(png).compare(1, 3, "PNG"), 0);
  }
  EXPECT_EQ(Run({"window", "setup", archive.string(), "--tab", "6"}).exitCode, 2);
  EXPECT_EQ(Run({"window", "setup", archive.string(), "--tab", "-1"}).exitCode, 2);
  if (before.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
}

// The main menu of a release build: without the cardio module's library beside the program the recording
// and the verification are disabled; with it they work.
TEST_F(WindowTool, MainMenuFollowsTheLibraryBesideTheProgram) {
  const fs::path program = root_ / "prog";
  fs::create_directories(program);
  // Starts the tool afresh on each call, so the second call sees the file added in between. EXPECT
  // is used because ASSERT cannot return from a lambda that yields a value.
  const auto menu = [&] {
    const RunResult r = Run({"window", "main-menu", archive_.string(), "--program-dir", program.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
  };
  const json without = menu();
  std::vector<int> tops;
  // Hidden buttons are left out of tops, while the indices 0 and 7 below count the whole array.
  // The first seven tops are 44 apart, from 8 to 272; the last follows after 64.
  for (const json& b : without["buttons"])
    if (b["visible"]) tops.push_back(b["top"]);
  EXPECT_EQ(tops, (std::vector<int>{8, 52, 96, 140, 184, 228, 272, 336}));
  EXPECT_EQ(without["panel_height"], 384);
  EXPECT_EQ(without["buttons"][0]["name"], "BtnRegistration");
  EXPECT_FALSE(without["buttons"][0]["enabled"]);
  EXPECT_FALSE(without["buttons"][7]["enabled"]);
  fs::create_directories(program / "CommDll");
  // One zero byte is no loadable library, so the file's presence alone must enable the buttons.
  // The temporary stream closes at the end of the statement, before menu() runs again.
  std::ofstream(program / "CommDll" / "TL6_500_XP.so").put('\0');
  const json with = menu();
  EXPECT_TRUE(with["buttons"][0]["enabled"]);
  EXPECT_TRUE(with["buttons"][7]["enabled"]);
}

}  // namespace
