// veltrum-tool trace: the geometry it prints for each speed, gain and mode, the PNG it writes, the
// beat labels after the analysis, and bad input refused in Russian with nothing written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
namespace fs = std::filesystem;
using nlohmann::json;

// Width and height of a PNG file from its header.
std::pair<int, int> PngSize(const fs::path& p) {
  const std::string b = ReadFileBytes(p);
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

class TraceTool : public ToolArchiveTest {
 protected:
  void SetUp() override {
    ToolArchiveTest::SetUp();
    if (const std::string missing = test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) GTEST_SKIP() << missing;
    const fs::path hea = test_support::SharedFile("ludb/1.hea");
    ASSERT_EQ(Run({"import-wfdb", archive_.string(), hea.string(), "--name", "LUDB"}).exitCode, 0);
    png_ = root_ / "trace.png";
  }
  json Trace(std::vector<std::string> options) const {
    std::vector<std::string> args = {"trace", archive_.string(), "1", "--png", png_.string()};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? json::parse(r.out) : json();
  }
  fs::path png_;
};

TEST_F(TraceTool, PrintsTheGeometryAndWritesTheImage) {
  const json j = Trace({});
  EXPECT_EQ(j["dots_per_cm"], 40.0);
  EXPECT_EQ(j["samples_per_row"], 2500);
  EXPECT_EQ(j["first_sample"], 0);
  EXPECT_EQ(j["scroll_max"], 0);
  EXPECT_EQ(j["scale"], 25.0);
  EXPECT_EQ(j["scanning"], 2.0);
  ASSERT_EQ(j["baselines"].size(), 12u);
  for (std::size_t i = 1; i < 12; ++i) EXPECT_GT(j["baselines"][i], j["baselines"][i - 1]);
  EXPECT_EQ(PngSize(png_), std::make_pair(1041, 700));
}

TEST_F(TraceTool, SpeedGainModeAndLeads) {
  struct Case {
    std::vector<std::string> options;
    double dots, scale, gain;
    int samples, scrollMax, leads;
  };
  const Case cases[] = {
      {{"--speed", "50", "--mode", "left"}, 81.6, 50, 2, 625, 375, 12},
      // The speed stays 25: the scroll range must still follow the loaded length (250 - 125 mm).
      {{"--mode", "left"}, 81.6, 25, 2, 1250, 125, 12},
      {{"--speed", "6.25"}, 40, 25, 2, 2500, 0, 12},           // gmFull shows at least 25 mm/s
      {{"--gain", "0.25"}, 40, 25, 1, 2500, 0, 12},            // 12 leads: at most vs1
      {{"--gain", "0.25", "--leads", "64"}, 40, 25, 0.25, 2500, 0, 1},
      {{"--gain", "4", "--leads", "4"}, 40, 25, 2, 2500, 0, 1},  // 1 lead: at least vs2
      {{"--speed", "100", "--mode", "right", "--width", "521", "--height", "300"}, 40, 100, 2, 312, 875, 12},
  };
  for (const Case& c : cases) {
    const json j = Trace(c.options);
    EXPECT_DOUBLE_EQ(j["dots_per_cm"].get<double>(), c.dots) << c.options[1];
    EXPECT_EQ(j["scale"], c.scale) << c.options[1];
    EXPECT_EQ(j["scanning"], c.gain) << c.options[1];
    EXPECT_EQ(j["samples_per_row"], c.samples) << c.options[1];
    EXPECT_EQ(j["scroll_max"], c.scrollMax) << c.options[1];
    EXPECT_EQ(j["baselines"].size(), static_cast<std::size_t>(c.leads)) << c.options[1];
  }
  EXPECT_EQ(PngSize(png_), std::make_pair(521, 300));
}

TEST_F(TraceTool, LabelsMeterAndColours) {
  // The labels need the analysis: it runs first and writes the conclusion file as analyze does.
  const json j = Trace({"--labels", "hr", "--meter", "length", "--colors", "alt"});
  EXPECT_EQ(j["baselines"].size(), 12u);
  EXPECT_TRUE(fs::exists(archive_ / "t_zakl.txt"));
  Trace({"--labels", "rr", "--meter", "amplitude"});
  EXPECT_EQ(PngSize(png_), std::make_pair(1041, 700));
}

// The tools paint on the offscreen platform without a word from Qt: a layer painted before the view had
// its image used to print "QPainter::begin: Paint device returned engine == 0" and "Painter not active".
TEST_F(TraceTool, TraceAndReportPrintNoQtWarning) {
  const std::vector<std::vector<std::string>> runs = {
      {"trace", archive_.string(), "1", "--png", png_.string(), "--meter", "amplitude"},
      {"trace", archive_.string(), "1", "--png", png_.string(), "--meter", "length", "--labels", "hr"},
      {"trace", archive_.string(), "1", "--png", png_.string(), "--leads", "4", "--speed", "50", "--mode", "left"},
      {"report", archive_.string(), "1", "--pdf", (root_ / "report.pdf").string(), "--rtf", (root_ / "report.rtf").string()},
  };
  // A session without a runtime folder or a platform named: the tools choose both themselves, so Qt has
  // nothing to say about them.
  const char* const previous = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = previous != nullptr ? previous : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  const char* const platform = std::getenv("QT_QPA_PLATFORM");
  const std::string keptPlatform = platform != nullptr ? platform : "";
  ::unsetenv("QT_QPA_PLATFORM");
  for (const auto& args : runs) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << args.back() << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0] << " " << args.back();
  }
  if (previous != nullptr) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  if (platform != nullptr) ::setenv("QT_QPA_PLATFORM", keptPlatform.c_str(), 1);
}

TEST_F(TraceTool, BadInputIsRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--speed", "30"}, {"--gain", "3"},      {"--mode", "wide"},     {"--labels", "bpm"}, {"--meter", "x"},
      {"--colors", "dark"}, {"--width", "abc"}, {"--height", "10"},   {"--leads", "-1"}};
  for (const auto& options : bad) {
    std::vector<std::string> args = {"trace", archive_.string(), "1", "--png", png_.string()};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << options[0];
    EXPECT_NE(r.err.find(options[1]), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(png_)) << options[0];
  }
  EXPECT_EQ(Run({"trace", archive_.string(), "9", "--png", png_.string()}).exitCode, 2);
  EXPECT_EQ(Run({"trace", (root_ / "none").string(), "1", "--png", png_.string()}).exitCode, 2);
  EXPECT_FALSE(fs::exists(png_));
  EXPECT_EQ(Run({"trace", archive_.string(), "1", "--png", (root_ / "no" / "such" / "x.png").string()}).exitCode, 1);
}

}  // namespace
