/*
 * Formats intermediate results of the P-wave analysis as short text lines and passes them to the
 * debug log when tracing is on. The line builders depend on their arguments alone and send nothing
 * themselves; a caller hands the returned string to Trace(). Integers are printed unpadded and
 * real numbers through the fixed-point formatter, so both kinds go through one pair of helpers.
 */
#include "interpretation/analysis/p_wave_trace.h"

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/glob.h"
#include "platform/number_format.h"

namespace veltrum::pwave {
namespace {

std::string I(int v) { return std::to_string(v); }
std::string F(double v, int w, int d) { return FormatFixed(v, w, d); }

}  // namespace

bool TraceOn() { return Glob().TraceStage4 > 0 && FDebug().Active(); }

// Repeats the TraceOn() test that callers make, so an unguarded call is harmless; the callers' own
// test saves building the string.
void Trace(const std::string& utf8) {
  if (TraceOn()) FDebug().AddLine(Ansi(utf8));
}

std::string UsableCyclesLine(int count, const std::vector<std::pair<int, double>>& marked) {
  std::string s = I(count) + " циклов в работу  En:";
  for (const auto& [k, sum] : marked) s += I(k) + "=" + F(sum, 4, 1) + "  ";
  return s;
}

std::string CyclePQLine(int k, double pq, double pDur) {
  return "ci=" + I(k) + "  Dpq=" + F(pq, 6, 3) + "  Dp=" + F(pDur, 6, 3);
}

std::string PreliminaryRangesLine(double pqMin2, double pqMax2, double pDurMin2, double pDurMax2) {
  return "Предварит PQ= " + F(pqMin2, 6, 3) + " - " + F(pqMax2, 6, 3) + "     Предварит P= " +
         F(pDurMin2, 6, 3) + " - " + F(pDurMax2, 6, 3);
}

std::string TPIntervalsLine(double narrow, double wide) {
  return "Интервал T_P для узких и широких Р = " + F(narrow, 6, 3) + " - " + F(wide, 6, 3);
}

// Reads plus and minus at the index of each lead, so both must be at least as long as leads. The
// last three lines are tab-separated columns: lead number, P+, P-. A stored value of exactly 0
// prints as blanks and cannot be told from a lead without a template.
std::vector<std::string> TemplateLines(int i0, int j0, const std::vector<int>& leads,
                                       const std::vector<double>& plus, const std::vector<double>& minus) {
  std::vector<std::string> lines{"  ci10=" + I(i0) + "  ci20=" + I(j0), "", "", ""};
  for (std::size_t c = 0; c < leads.size(); ++c) {
    lines[1].append("\t").append(I(leads[c]));
    lines[2].append("\t").append(plus[c] != 0 ? F(plus[c], 6, 2) : "     ");
    lines[3].append("\t").append(minus[c] != 0 ? F(minus[c], 6, 2) : "     ");
  }
  return lines;
}

// Without a reference PQ, FirstRefPQ() still sends this line, with row, cycle, PQ and support all
// 0.
std::string RefPQLine(double refPQ, int row, int cycle, double weight) {
  return "DPQ0=" + F(refPQ, 6, 3) + "  по istl=" + I(row) + "  ci=" + I(cycle) + " wespq=" + F(weight, 6, 2);
}

std::string LeadReferenceLine(int lead, int c0, double best, int similar, double plus, double minus,
                              double pDur) {
  return I(lead) + "  ci0=" + I(c0) + "  dre0=" + F(best, 6, 3) + "  har=" + I(similar) + "  Ap1=" +
         F(plus, 4, 1) + "  Ap2=" + F(minus, 4, 1) + "  P=" + F(pDur, 6, 3);
}

std::string NoReferenceLine() { return "мало характерных Р"; }

std::string AveragedLine(double plus, double minus, double pDur) {
  return "усреднено  Ap1=" + F(plus, 4, 1) + "  Ap2=" + F(minus, 4, 1) + "  P=" + F(pDur, 6, 3);
}

std::string CyclePQWeightLine(int k, int lead, double pq, double weight) {
  return "ci=" + I(k) + " по " + I(lead) + "  Pq=" + F(pq, 6, 3) + " wes=" + F(weight, 6, 2);
}

std::string PQRangeLine(double pqMin2, double pqMax2) { return "PQ= " + F(pqMin2, 6, 3) + " - " + F(pqMax2, 6, 3); }

// An empty slot prints as 0, so four numbers appear whatever the choice.
std::string ChosenCyclesLine(const std::array<int, 4>& slots) {
  std::string s = "выбраны циклы ";
  for (int c : slots) s.append(" ").append(I(c));
  return s;
}

std::string PDurCandidateLine(int lead, int similar, double plus, double minus, double p, double weight,
                              double pDur) {
  return "n=" + I(lead) + "  har=" + I(similar) + "  Ap1=" + F(plus, 5, 2) + "  Ap2=" + F(minus, 5, 2) +
         " Tc[n,3]" + F(p, 5, 2) + " dre=" + F(weight, 5, 2) + "  P=" + F(pDur, 5, 3);
}

std::string BestPLeadLine(int lead, double pWaveDur) {
  return "по " + I(lead) + " ci=0  P=" + F(pWaveDur, 5, 2);
}

std::string PPIntervalsLine(int ppMean, int ppMin) { return "P_Pср.=" + I(ppMean) + "  P_P_min=" + I(ppMin); }

}  // namespace veltrum::pwave
