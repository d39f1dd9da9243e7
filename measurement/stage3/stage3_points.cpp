// The stage-3 driver: the passes, the cycle loop with its tries, and the end checks of the stage.
#include "measurement/stage3/stage3_points.h"

#include <cmath>
#include <string>

#include "archive/debug_log.h"
#include "measurement/stage3/agreement.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/cycle_select.h"
#include "measurement/stage3/recognition_context.h"
#include "measurement/stage3/stage3_rows.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }

void Refuse(const std::string& ansiLine) {
  Glob().AnalysisFailed = true;
  Glob().ZaklFile.WriteLine(ansiLine);
}

void TraceCycle(int row, int cycle) {
  if (Glob().TraceStage3b > 0) FDebug().AddLine("istl=" + std::to_string(row) + " ci= " + std::to_string(cycle));
}

// Step 2.2: a cycle without a T end before it (or, in pass 1, without a QRS onset) is not measured.
bool SkipCycle(int row, int cycle) {
  AnalysisArrays& a = A();
  if (a.Xt[row][cycle - 1] != 0 && !(RecogCtx().Stage3Pass == 1 && a.X6[row][cycle] == 0)) return false;
  if (a.Eks[row][cycle] < 4) a.Eks[row][cycle] = 3;
  for (int p = 1; p <= Glob().LeadsPerRow; ++p)
    if (const int lead = OrderLead(row, p)) a.RecogFail[lead][cycle] = 2;
  return true;
}

// Step 2.8: the agreed points of the last try become the row's points of the cycle.
void StoreRowPoints(int row, int cycle) {
  AnalysisArrays& a = A();
  const RecognitionContext& c = RecogCtx();
  a.RowPt6[row][cycle] = c.RowQrsOnset;
  a.RowPt1[row][cycle] = c.PSearchLimit;
  a.RowPt5[row][cycle] = S3().PEnd;
  a.RowPt13[row][cycle] = c.ExpJ;
  a.RowPt15[row][cycle] = c.ExpTOnset;
  a.RowPt18[row][cycle] = c.ExpTEnd;
  a.RowPt20[row][cycle] = c.ExpUEnd;
}

void MeasureCycles(int row) {
  for (int cycle = 1; cycle <= Stage3CycleCount(row); ++cycle) {
    TraceCycle(row, cycle);
    if (SkipCycle(row, cycle)) continue;
    SetCycleContext(row, cycle);
    S3().PEnd = 0;
    const int tries = RecogCtx().Stage3Pass == 1 ? 3 : 1;
    for (int t = 1; t <= tries; ++t) {
      DescribeCycleLeads(row, cycle, t);
      AgreeCycle(row, cycle);
    }
    StoreRowPoints(row, cycle);
  }
}

// Step 8: leads with fewer than 5 recognised cycles may bend their base line twice as steeply.
void RaiseAngleFactors() {
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int p = 1; p <= Glob().LeadsPerRow; ++p) {
      const int lead = OrderLead(r, p);
      if (lead == 0) continue;
      int recognised = 0;
      for (int k = 1; k <= Stage3CycleCount(r); ++k) recognised += A().RecogFail[lead][k] == 0 ? 1 : 0;
      if (recognised < 5) S3().AngleFactor[lead] = 2;
    }
}

// One pass, steps 1 to 7; false when the reference-lead choice refused the ECG.
bool RunPass() {
  ClearStage3PassTables();
  for (int r = 1; r <= Stage3RowCount(); ++r) MeasureCycles(r);
  for (int r = 1; r <= Stage3RowCount(); ++r)
    if (!ChooseReferenceLead(r)) return false;
  ClassifyWideQrsCycles();
  RepresentativeCycles();
  CountConfirmedWaves();
  ReferenceIntervals();
  return true;
}

// After pass 2, step 1: a row needs a usable cycle; without reference T end the mean QT stands for it.
bool CheckUsableCycles() {
  AnalysisArrays& a = A();
  for (int r = 1; r <= Stage3RowCount(); ++r) {
    int sum = 0, count = 0;
    for (int k = 1; k <= Stage3CycleCount(r); ++k) {
      if (a.Eks[r][k] != 0 || a.RowPt6[r][k] <= 0 || a.CycWideClass[r][k] != 0) continue;
      sum += a.Xt[r][k] - a.RowPt6[r][k];
      ++count;
    }
    if (count == 0) {
      Refuse(Ansi(" Мало нормальных комплексов, трудно разобраться "));
      return false;
    }
    if (a.Op18 == 0 && a.Op20 == 0) a.Op18 = static_cast<std::int16_t>(RoundHalfEven(-static_cast<double>(sum) / count));
  }
  return true;
}

// After pass 2, step 2: lead II and the chest leads V2 to V6 need 2 recognised cycles.
bool CheckKeyLeads() {
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int p = 1; p <= Glob().LeadsPerRow; ++p) {
      const int lead = OrderLead(r, p);
      if (lead != 2 && (lead < 8 || lead > 12)) continue;
      int recognised = 0;
      for (int k = 1; k <= Stage3CycleCount(r); ++k) recognised += A().RecogFail[lead][k] == 0 ? 1 : 0;
      if (recognised < 2) {
        Refuse(Ansi(" Мало нормальных комплексов в отведении ") + std::string(LeadNames()[lead].Str()));
        return false;
      }
    }
  return true;
}

// After pass 2, step 3: the QRS onset in the averaged complex puts the P onset at sample 15 and keeps
// the T end inside the 200 samples.
void PlaceAverageOnset() {
  AnalysisArrays& a = A();
  a.AvgOnsetPos = static_cast<std::int16_t>(a.Op1 > 0 ? a.Op1 + 15 : 65);
  if (a.Op18 < 0 && 200 - a.AvgOnsetPos < -a.Op18) a.AvgOnsetPos = static_cast<std::int16_t>(200 + a.Op18);
}

// The cycles stage 4 may take as accepted: those matching the reference lead.
void MarkAcceptedCycles() {
  AnalysisArrays& a = A();
  for (int r = 1; r <= 2; ++r)
    for (int k = 1; k <= kStage3Cycles; ++k) a.RowCycleOk[r][k] = a.RefMatch[r][k];
}

void StartStage() {
  Glob().AnalysisFailed = false;
  Glob().AvgComplexPass = false;
  ClearStage3Tables();
  S3().AngleFactor.Fill(1);
  S3().RowWaveOffset.Fill(0);
  RecogCtx().Stage3Pass = 1;
}

}  // namespace

Stage3State& S3() {
  static Stage3State s;
  return s;
}

void Stage3Points() {
  StartStage();
  for (;;) {
    if (!RunPass()) return;
    if (RecogCtx().Stage3Pass == 2) break;
    RaiseAngleFactors();
    RecogCtx().Stage3Pass = 2;
  }
  if (!CheckUsableCycles() || !CheckKeyLeads()) return;
  PlaceAverageOnset();
  RejectOutlierCycles();
  MarkAcceptedCycles();
}

}  // namespace veltrum
