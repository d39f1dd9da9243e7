// The program's captions as the tool prints them: the report's RTF, the statistics window, the journal's
// PDF and its window carry the captions the program entry builds, byte for byte (the journal's text as a PDF
// reader lays it out, where blanks and line ends are one blank).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "archive/glob.h"
#include "archive/program_captions.h"
#include "platform/codepage.h"
#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
using veltrum::codepage::Ansi1251ToUtf8;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The text of the RTF writer's runs as bytes: \'hh is one byte of code page 1251, the empty group that
// stands between two blanks is dropped; control words stay as they are.
std::string RtfTextBytes(const std::string& rtf) {
  std::string out;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf.compare(i, 2, "{}") == 0) {
      ++i;
    } else if (rtf.compare(i, 2, "\\'") == 0 && i + 3 < rtf.size()) {
      out += static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += rtf[i];
    }
  }
  return out;
}

// Every run of blanks and line ends as one blank.
std::string OneBlank(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\f';
    if (!blank) out += c;
    else if (out.empty() || out.back() != ' ') out += ' ';
  }
  return out;
}

class CaptionsTool : public ToolArchiveTest {
 protected:
  void SetUp() override {
    ToolArchiveTest::SetUp();
    ASSERT_EQ(Run({"fill-archive", archive_.string(), "--count", "3"}).exitCode, 0);
  }
  const std::string version_ = veltrum::GetVersionText();
};

TEST_F(CaptionsTool, ReportHeadsItsConclusionWithTheLongCaption) {
  const fs::path rtf = root_ / "report.rtf";
  const RunResult r = Run({"report", archive_.string(), "1", "--pdf", (root_ / "report.pdf").string(), "--rtf", rtf.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string text = RtfTextBytes(ReadFileBytes(rtf));
  EXPECT_NE(text.find(Quoted(veltrum::LongCaptionText(version_))), std::string::npos) << text.substr(0, 4000);
}

TEST_F(CaptionsTool, StatisticsWindowHeadsItsReportWithTheLongCaption) {
  ASSERT_EQ(Run({"stats", archive_.string(), "--rebuild", "all"}).exitCode, 0);
  const RunResult r = Run({"window", "statistic", archive_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string report = nlohmann::json::parse(r.out)["report"];
  EXPECT_EQ(report.substr(0, report.find('\n')),
            Quoted(Ansi1251ToUtf8(veltrum::LongCaptionText(version_))) + std::string(16, ' '));
}

TEST_F(CaptionsTool, JournalHeadsItsPageWithTheShortCaption) {
  const fs::path pdf = root_ / "journal.pdf";
  const RunResult r = Run({"journal", archive_.string(), "--from", "2000-01-01", "--to", "2030-12-31", "--pdf", pdf.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RunResult page = RunProgram("pdftotext", {"-raw", "-f", "1", "-l", "1", pdf.string(), "-"}, root_);
  ASSERT_EQ(page.exitCode, 0) << page.err;
  const std::string caption = OneBlank(Quoted(Ansi1251ToUtf8(veltrum::ShortCaptionText(version_))));
  EXPECT_EQ(OneBlank(page.out).substr(0, caption.size()), caption) << page.out;
}

// The journal's window heads its header with the same caption as its printed page.
TEST_F(CaptionsTool, JournalWindowHeadsItsHeaderWithTheShortCaption) {
  const RunResult r = Run({"window", "log", archive_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string header = nlohmann::json::parse(r.out)["header"];
  EXPECT_EQ(header.substr(0, header.find('\n')), Quoted(Ansi1251ToUtf8(veltrum::ShortCaptionText(version_)))) << header;
}

}  // namespace
