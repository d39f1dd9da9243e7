// veltrum-tool window: the client sizes of the pick lists, the patient dialog with its picture, and the
// refusals of an unknown window and a number outside the archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

class WindowTool : public ToolArchiveTest {};

TEST_F(WindowTool, PickListsTakeTheirClientSizes) {
  struct Case {
    const char* name;
    int width, height, items;
  };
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
    EXPECT_EQ(j["boxes"], json::array()) << c.name;
  }
}

TEST_F(WindowTool, PatientDialogWithItsPicture) {
  ASSERT_EQ(Run({"import-wfdb", archive_.string(), (fs::path(std::getenv("VELTRUM_SHARED_DATA")) / "ludb" / "1.hea").string(),
                 "--name", "Петров", "--birth-year", "1961"})
                .exitCode,
            0);
  const fs::path png = root_ / "dialog.png";
  const RunResult r = Run({"window", "pacient-info", archive_.string(), "--num", "1", "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["number"], "№ обследования 1");
  EXPECT_EQ(j["name"], "ПЕТРОВ");
  EXPECT_EQ(j["birth_year"], "61");
  EXPECT_EQ(j["height"], j["frame_height"].get<int>() + 42);  // frame, button panel 36, 6
  const std::string bytes = ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
}

TEST_F(WindowTool, RefusesAnUnknownWindowAndANumberOutsideTheArchive) {
  const RunResult unknown = Run({"window", "no-such-window", archive_.string()});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("pacient-info"), std::string::npos) << unknown.err;
  EXPECT_EQ(Run({"window", "pacient-info", archive_.string(), "--num", "6"}).exitCode, 2);
  EXPECT_EQ(Run({"window", "pacient-info", archive_.string(), "--size", "10x"}).exitCode, 2);
}

}  // namespace
