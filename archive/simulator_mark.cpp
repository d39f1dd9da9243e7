#include "archive/simulator_mark.h"

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "platform/codepage.h"

namespace veltrum {
namespace {

std::string Marked(const std::string& rest) {
  const std::string_view text = codepage::Trim(rest);
  return text.empty() ? SimulatorMark() : SimulatorMark() + " " + std::string(text);
}

}  // namespace

std::string SimulatorMark() { return codepage::Utf8ToAnsi1251("Имитатор"); }

bool HasSimulatorMark(const TPacientInfo& p) {
  const std::string c = p.Comment();
  const std::string mark = SimulatorMark();
  return c.compare(0, mark.size(), mark) == 0 && (c.size() == mark.size() || c[mark.size()] == ' ');
}

void MarkSimulated(TPacientInfo& p) {
  if (!HasSimulatorMark(p)) p.SetComment(Marked(p.Comment()));
}

void TakeAnalysisResult(TPacientInfo& p) {
  const AnalysisGlobals& g = Glob();
  const std::string comment = OemToAnsiStr(g.AnIsh.Q.Str());
  p.SetComment(HasSimulatorMark(p) ? Marked(comment) : comment);
  p.FZaklu() = g.CurZaklu;
}

}  // namespace veltrum
