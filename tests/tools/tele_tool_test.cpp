// veltrum-tool tele-sim and tele-read: the simulated receiver's file and job trees read back through the
// readers, each fault's answer, and the telephone and doctor-wait windows of `window` with their pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

// Pairs the simulator with the reader: tele-sim writes a good or deliberately faulty input under
// root_, and tele-read must then accept it or refuse it with a telling message. Job covers the
// writing half for job trees and hands the printed folder to the reader. The last test leaves this
// pair and checks the JSON and picture of two windows over the fixture's archive.
class TeleTool : public ToolArchiveTest {
 protected:
  // A job tree written by tele-sim; the job folder it printed.
  std::string Job(const std::string& fault) {
    // Each fault gets its own subfolder, so trees made in one test do not mix.
    const RunResult r = Run({"tele-sim", "job", (root_ / "trees" / fault).string(), "--fault", fault});
    // A non-fatal check, because ASSERT_EQ can return only from a void function.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }
};

TEST_F(TeleTool, Temp12TakenOrRefused) {
  struct Case {
    const char* fault;
    int exitCode;
  };
  // Surplus data is tolerated and missing data is not: "long" gives the same twelve counts of 2500
  // as "none", while the three shorter files are refused.
  for (const Case& c : {Case{"none", 0}, Case{"long", 0}, Case{"truncated", 1}, Case{"short", 1}, Case{"empty", 1}}) {
    const fs::path file = root_ / c.fault;
    // Writing a faulty file is a success for the simulator, so 0 is expected here whatever the
    // fault.
    ASSERT_EQ(Run({"tele-sim", "temp12", file.string(), "--fault", c.fault}).exitCode, 0) << c.fault;
    const RunResult r = Run({"tele-read", "--temp12", file.string()});
    ASSERT_EQ(r.exitCode, c.exitCode) << c.fault << ": " << r.err;
    if (c.exitCode == 0) EXPECT_EQ(json::parse(r.out)["taken"], json(std::vector<int>(12, 2500))) << c.fault;
    else EXPECT_NE(r.err.find("Ошибка при чтении ЭКГ из программы \"ЭКГ по телефону\""), std::string::npos);
  }
}

TEST_F(TeleTool, JobReadThroughTheReaders) {
  const RunResult r = Run({"tele-read", "--job", Job("none")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["object_id"], "P0001");
  EXPECT_EQ(j["created"], "2010-03-19 14:30:00");
  EXPECT_EQ(j["name"], "ИВАНОВ И.И.");
  EXPECT_EQ(j["birth_date"], "1956-04-12");
  EXPECT_EQ(j["gender"], "М");
  EXPECT_EQ(j["constitution"], 2);
  // Two plain numbers in braces make a JSON array, [3, 25], not a key and value.
  EXPECT_EQ(j["diagnoses"], json({3, 25}));
  EXPECT_EQ(j["frames"], 2500);
}

TEST_F(TeleTool, FaultsOfTheJob) {
  struct Case {
    const char* fault;
    int exitCode;
    const char* says;  // in the output (0) or the error (1)
  };
  // A cut frame is the one fault here that the reader gets over, still reporting 2500 frames. That
  // text is matched with the space after its colon, so it depends on how the JSON is laid out. The
  // entity cases expect the reference itself, such as "&xxe;", in the error.
  for (const Case& c : {Case{"cut-frame", 0, "\"frames\": 2500"}, Case{"missing-data-bin", 1, "Не получен файл с ЭКГ!"},
                        Case{"few-channels", 1, "каналов 7"}, Case{"bad-ticks", 1, "/ROOT/DateTimeOfCreated"},
                        Case{"escaping-id", 1, "../../escape"}, Case{"nested-entities", 1, "&e9;"},
                        Case{"external-entity", 1, "&xxe;"}}) {
    const RunResult r = Run({"tele-read", "--job", Job(c.fault)});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.fault << ": " << r.err;
    EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.says), std::string::npos) << c.fault << ": " << r.out << r.err;
    // Both streams are searched for every fault, so marker text would be caught in an accepted
    // job's output as well as in an error message.
    EXPECT_EQ((r.out + r.err).find("VELTRUM-ENTITY-MARKER"), std::string::npos) << c.fault;
  }
  // An unknown fault name is a usage error with exit code 2, distinct from the 1 that tele-read
  // gives for a bad job.
  EXPECT_EQ(Run({"tele-sim", "job", root_.string(), "--fault", "no-such"}).exitCode, 2);
}

TEST_F(TeleTool, TelephoneAndDoctorWaitWindows) {
  const fs::path png = root_ / "tele.png";
  const RunResult tele = Run({"window", "reg-tele", archive_.string(), "--png", png.string()});
  ASSERT_EQ(tele.exitCode, 0) << tele.err;
  const json t = json::parse(tele.out);
  EXPECT_EQ(t["caption"], "Работа в режиме \"ЭКГ по телефону\"");
  EXPECT_EQ(t["panel"][1], 50);
  EXPECT_EQ(t["date_read_only"], true);
  // A PNG file starts with a non-text byte followed by these three letters, hence the offset of 1.
  // An empty or missing picture makes compare throw, which also fails the test.
  EXPECT_EQ(ReadFileBytes(png).compare(1, 3, "PNG"), 0);
  const RunResult wait = Run({"window", "doctor-wait", archive_.string()});
  ASSERT_EQ(wait.exitCode, 0) << wait.err;
  const json w = json::parse(wait.out);
  EXPECT_EQ(w["caption"], "Ожидание врача");
  EXPECT_EQ(w["meter"], 1);
  // The remaining seconds belong to the same state as the meter value of 1 above, so a change to
  // the countdown can affect both expectations.
  EXPECT_EQ(w["button"], "Нажмите для редактирования заключения (осталось 19 сек)");
}

}  // namespace
