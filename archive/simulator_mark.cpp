#include "archive/simulator_mark.h"

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "platform/codepage.h"

namespace veltrum {
namespace {

bool BeginsWithMark(std::string_view text) {
  const std::string mark = SimulatorMark();
  return text.starts_with(mark) && (text.size() == mark.size() || text[mark.size()] == ' ');
}

// An analysis that writes no comment of its own (no rule base) hands back the passport's, mark included:
// the mark stands once.
std::string Marked(const std::string& rest) {
  std::string_view text = codepage::Trim(rest);
  if (BeginsWithMark(text)) text = codepage::Trim(text.substr(SimulatorMark().size()));
  return text.empty() ? SimulatorMark() : SimulatorMark() + " " + std::string(text);
}

}  // namespace

std::string SimulatorMark() { return codepage::Utf8ToAnsi1251("Имитатор"); }

bool HasSimulatorMark(const TPacientInfo& p) { return BeginsWithMark(p.Comment()); }

void MarkSimulated(TPacientInfo& p) {
  if (!HasSimulatorMark(p)) p.SetComment(Marked(p.Comment()));
}

void TakeAnalysisResult(TPacientInfo& p) {
  const AnalysisGlobals& g = Glob();
  const std::string comment = OemToAnsiStr(g.AnIsh.Q.Str());
  p.SetAnalysisResult(HasSimulatorMark(p) ? Marked(comment) : comment, g.CurZaklu);
}

}  // namespace veltrum
