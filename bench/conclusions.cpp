// The whole-conclusion cases (tests/interpretation/conclusion/conclusion_cases.h) as a report: for every case, the
// checked ones and those the analysis does not reach, the expected and the actual conclusion file side
// by side ("|" where a line agrees, "X" where it differs), then a summary. The exit code is 0; the report
// measures, the end-to-end test checks.
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/interpretation/conclusion/conclusion_cases.h"

int main() {
  using namespace veltrum::conclusions;
  int agree = 0, total = 0;
  std::string summary;
  for (const auto* list : {&CheckedCases(), &MissedCases()}) {
    for (const ConclusionCase& c : *list) {
      const std::string expected = ExpectedBytes(VELTRUM_CONCLUSION_CASES, c);
      const CaseRun run = RunCase(c, VELTRUM_TOOL_PATH, VELTRUM_DEFAULT_RULES, fs::temp_directory_path());
      const bool same = run.error.empty() && run.zakl == expected;
      ++total;
      agree += same ? 1 : 0;
      std::string options;
      for (const char* o : c.synth) options += std::string(" ") + o;
      std::cout << "== " << c.name << (list == &MissedCases() ? " (not reached)" : "") << ": "
                << (same ? "agrees" : "differs") << "\n   synth --age 50 --sex М" << options << "\n";
      if (!run.error.empty()) std::cout << "   " << run.error << "\n";
      std::cout << "expected | actual\n" << SideBySide(expected, run.zakl) << "\n";
      summary += std::string("  ") + c.name + ": " + (same ? "agrees" : "differs") + "\n";
    }
  }
  std::cout << "Summary: " << agree << " of " << total << " cases agree\n" << summary;
  return 0;
}
