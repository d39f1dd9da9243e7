// veltrum-tool journal on an archive of 120 made-up examinations: as many rows as the catalogue gives for the
// same dates, an A4 portrait PDF of several pages, and the journal's header on every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
using nlohmann::json;

// What a shell command prints.
std::string Output(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
  std::string text;
  char buf[4096];
  for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) text.append(buf, n);
  return text;
}

// The text of one page of a PDF (pdftotext), empty when the page is not there.
std::string PageText(const fs::path& pdf, int page) {
  return Output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() +
                "' - 2>/dev/null");
}

class JournalTool : public ToolArchiveTest {};

TEST_F(JournalTool, EveryPageOfALongJournalHoldsTheHeader) {
  const fs::path archive = root_ / "DTA120";
  ASSERT_EQ(Run({"make-archive", archive.string(), "--size", "130"}).exitCode, 0);
  ASSERT_EQ(Run({"fill-archive", archive.string(), "--count", "120"}).exitCode, 0);
  const RunResult catalog = Run({"catalog", archive.string(), "--from", "2000-01-01", "--to", "2030-12-31"});
  ASSERT_EQ(catalog.exitCode, 0) << catalog.err;
  // One line per examination, then the totals.
  std::istringstream lines(catalog.out);
  std::string last;
  for (std::string l; std::getline(lines, l);)
    if (!l.empty()) last = l;
  const int listed = json::parse(last)["listed"];
  ASSERT_EQ(listed, 120);

  const fs::path pdf = root_ / "journal.pdf";
  const RunResult r = Run({"journal", archive.string(), "--from", "2000-01-01", "--to", "2030-12-31", "--pdf", pdf.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["rows"], listed);
  const int pages = j["pages"];
  ASSERT_GE(pages, 2);
  for (int page = 1; page <= pages; ++page) {
    const std::string text = PageText(pdf, page);
    EXPECT_NE(text.find("Журнал регистрации ЭКГ с 01.01.00 по 31.12.30"), std::string::npos) << "page " << page;
    EXPECT_NE(text.find("Фамилия"), std::string::npos) << "page " << page;
  }
  EXPECT_EQ(PageText(pdf, pages + 1), "");
  const std::string info = Output("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
}

}  // namespace
