#include "interpretation/analysis/axis_features.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using TcRow = CheckedArray<double, 1, 44>;

constexpr double kSamplesPerSecond = 250;

TMeasRec& Meas() { return Glob().CurMeas; }
const TcRow& Tc(int lead) { return Glob().CurMeas.TC[lead]; }
std::int16_t& Tp0(int j) { return Glob().CurMeas.Tp0[j]; }
int Rhythm() { return Glob().CurMeas.Tp0[ftRhythm]; }

double RoundToThousandths(double v) { return RoundHalfEven(1000 * v) / 1000.0; }

// Net QRS amplitude R - max(S, Q) and QRS amplitude R + max(S, Q, S') of a row of 29 or 44 columns.
template <typename Row>
double NetQrs(const Row& c) { return c[pmR] - std::max(c[pmS], c[pmQ]); }
template <typename Row>
double QrsAmplitude(const Row& c) { return c[pmR] + std::max({c[pmS], c[pmQ], c[pmS1]}); }
// R - S, R + S of the averaged complex.
double RMinusS(int lead) { return Tc(lead)[pmR] - Tc(lead)[pmS]; }
double RPlusS(int lead) { return Tc(lead)[pmR] + Tc(lead)[pmS]; }

bool AnyRhythmCand(std::initializer_list<int> codes) {
  return std::any_of(codes.begin(), codes.end(), [](int k) { return Stage4().RhythmCand[k] != 0; });
}
bool RhythmIs(std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), Rhythm()) != codes.end();
}

// ---- QT of the ECG.

// Step 2: the cycle QT values of one lead counted from the row's agreed QRS onset (0 = none).
std::vector<int> CycleQT(int row, int lead) {
  const AnalysisArrays& a = Arrays();
  std::vector<int> v;
  for (int ci = 1; ci <= a.Cikl[row]; ++ci) {
    const double qt = a.C3[lead][ci][pmQT];
    const int x = a.Eks[row][ci] == 0 && qt > 0
                      ? a.RefPts[lead][ci][6] + RoundHalfEven(qt * kSamplesPerSecond) - a.RowPt6[row][ci]
                      : 0;
    if (x > 0) v.push_back(x);
  }
  return v;
}

// Step 3: the values near their mean, when enough of them agree, weighted by the T size.
void AddAgreeingQT(const std::vector<int>& v, double weight, double& sum, double& weights) {
  if (v.size() < 2) return;
  double total = 0;
  for (int x : v) total += x;
  const int c = RoundHalfEven(total / static_cast<double>(v.size()));
  std::vector<int> near;
  for (int x : v)
    if (std::abs(x - c) <= 5) near.push_back(x);
  if (near.size() < 2 || static_cast<double>(near.size()) < 0.3 * static_cast<double>(v.size())) return;
  for (int x : near) {
    sum += weight * x;
    weights += weight;
  }
}

// ---- Late whole-ECG values, steps 1 to 16.

void SetAgeAndTDifference() {
  TMeasRec& m = Meas();
  m.TC[0][pmAge] = Glob().AnAge;
  for (int l = 1; l <= 12; ++l) m.TC[l][pmTPlusMinus] = m.TC[l][pmTPlus] - m.TC[l][pmTMinus];
}

// Step 2: level of the atrial waves from the per-cycle atrial codes of the lead's row.
double AtrialWaveLevel(int lead) {
  const AnalysisArrays& a = Arrays();
  const int row = RowOfLead(lead);
  int n = 0, k = 0, j = 0, l = 0;
  double stDiff = 0;
  for (int ci = 1; ci <= a.Cikl[row]; ++ci) {
    if (a.Eks[row][ci] != 0 || a.RowPt6[row][ci] <= 0 || a.RecogFail[lead][ci] != 0) continue;
    ++n;
    const int code = a.P3[lead][ci][tpAtrialWaves];
    if (code == 1 || code == 3) ++k;
    else if (code == 2) ++j;
    else if (code >= 4) ++l;
    stDiff += std::abs(Tc(lead)[pmST] - a.C3[lead][ci][pmST]);
  }
  const double m = n > 0 ? stDiff / n : 0;
  double level = 0;
  if (n < 8 * l && (l > 1 || (l == 1 && k > 0))) level = 1.5;
  else if (n < 8 * (k + l) && (k + l > 1 || (k + l == 1 && j > 0))) level = 0.7;
  else if (k + l + j > 0) level = 0.3;
  return std::max(level, m);
}

void SetAtrialWaveAmplitudes() {
  const AnalysisArrays& a = Arrays();
  for (int lead = 1; lead <= 12; ++lead) {
    TcRow& tc = Meas().TC[lead];
    tc[pmAFib] = 0;
    tc[pmTremor] = a.Trem[lead] / 10.0;
    if (a.AtrAmp[lead] > 0 && RhythmIs({3, 9, 12, 13})) tc[pmAFib] = std::abs(a.AtrAmp[lead]) / 10.0;
    else if (AnyRhythmCand({3, 9, 12, 13})) tc[pmAFib] = AtrialWaveLevel(lead);
  }
}

// Step 3. V1 and V2 count only with a double-humped RS while the rhythm is below 4; every candidate
// has R + S above 5 mm.
bool IsWidthCandidate(int lead) {
  if ((lead == kLeadV1 || lead == kLeadV2) && !(Meas().TP[lead][tpRSShape] == 5 && Rhythm() < 4)) return false;
  return RPlusS(lead) > 5;
}

// The widest candidate below 0.24 s (E) and the runner-up (G); 0 when there is none.
void WidestLeads(int& e, int& g) {
  e = g = 0;
  for (int l = 1; l <= 12; ++l) {
    const double w = Tc(l)[pmQRS];
    if (!IsWidthCandidate(l) || !(w < 0.24)) continue;
    if (e == 0 || w > Tc(e)[pmQRS]) {
      g = e;
      e = l;
    } else if (g == 0 || w > Tc(g)[pmQRS]) {
      g = l;
    }
  }
}

bool SplitWide(int lead, double limit) {
  return lead > 0 && Meas().TP[lead][tpRSShape] == 5 && Tc(lead)[pmR1] > limit && Tc(lead)[pmR2] > limit;
}

// The thresholds 0.12, 0.11 ... 0.06 s are taken in exact hundredths, as the decimal steps read.
double TypicalWidth(int e) {
  int hundredths = 12, lastUsed = 12, found = 0;
  double sum = 0;
  while (hundredths > 5 && found < 3) {
    const double t = hundredths / 100.0;
    found = 0;
    sum = 0;
    for (int l = 1; l <= 12; ++l) {
      const double w = Tc(l)[pmQRS];
      if (l != e && IsWidthCandidate(l) && t <= w && w < 0.24) {
        ++found;
        sum += w;
      }
    }
    lastUsed = hundredths--;
  }
  if (found == 0) return 0;
  const double mean = RoundHalfEven(1000 * sum / found) / 1000.0;
  const double t = lastUsed / 100.0;
  int count = 0;
  sum = 0;
  for (int l = 1; l <= 12; ++l) {
    const double w = Tc(l)[pmQRS];
    // The threshold itself counts as in the first sum: with every lead at t the width is t, not 0.
    if (l != e && IsWidthCandidate(l) && t <= w && w < 0.24 && (w - mean < 0.04 || Meas().TP[l][tpRSShape] > 4) &&
        mean - w < 0.02) {
      ++count;
      sum += w;
    }
  }
  return count > 0 ? RoundHalfEven(1000 * sum / count + 0.1) / 1000.0 : 0;
}

void SetQrsWidth() {
  TMeasRec& m = Meas();
  int e = 0, g = 0;
  WidestLeads(e, g);
  double width = 0;
  if (e > 0 && Glob().AnAge > 14 && SplitWide(e, 2.7)) width = Tc(e)[pmQRS];
  else if (e > 0 && Glob().AnAge > 14 && SplitWide(g, 7)) width = Tc(g)[pmQRS];
  else width = TypicalWidth(e);
  m.TC[0][pmQRS] = width;
  for (int l : {kLeadV1, kLeadV2})
    if (m.TP[l][tpRSShape] == 5 && Rhythm() < 4 && Tc(l)[pmQRS] > m.TC[0][pmQRS]) m.TC[0][pmQRS] = Tc(l)[pmQRS];
  for (int l = 1; l <= 12; ++l)
    if (width - 0.04 > Tc(l)[pmQRS]) m.TC[l][pmRS] = 0;
}

// Step 5: a normal cycle whose QRS differs from the averaged complex in more than one lead of its row;
// more than two such cycles make alternans.
bool QrsDiffers(int lead, int cycle) {
  const auto& c = Arrays().C3[lead][cycle];
  const double a = QrsAmplitude(c), b = QrsAmplitude(Tc(lead));
  if (a == 0 || b == 0) return false;
  const double dr = std::abs(c[pmR] - Tc(lead)[pmR]);
  if (a > 20 && b > 20) return std::abs(a - b) > 6 || dr > 5;
  return std::abs(a - b) > 5 || dr > 4;
}

void FindAlternans() {
  const AnalysisArrays& a = Arrays();
  int cycles = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int ci = 1; ci <= a.Cikl[r] - 1; ++ci) {
      if (a.Eks[r][ci] != 0) continue;
      int leads = 0;
      for (int l : LeadsOfRow(r)) leads += QrsDiffers(l, ci) ? 1 : 0;
      if (leads > 1) ++cycles;
    }
  if (cycles > 2) Tp0(ftAlternans) = 2;
}

// Step 6: where the chest leads turn from R < S to R > S (or back).
void FindTransitionZone() {
  const double v1 = RMinusS(kLeadV1), v6 = RMinusS(kLeadV6);
  int g = kLeadV1;
  double d = 0;
  if (v1 > 0 && v6 < 0) {
    for (int l = kLeadV2; l <= kLeadV5; ++l)
      if (RMinusS(l) > 0) g = l;
    d = RMinusS(g) + RMinusS(g + 1);
  } else if (v1 < 0 && v6 > 0) {
    for (int l = kLeadV2; l <= kLeadV5; ++l)
      if (RMinusS(l) < 0) g = l;
    d = -RMinusS(g) - RMinusS(g + 1);
  } else {
    return;
  }
  const double a1 = RPlusS(g), a2 = RPlusS(g + 1);
  const bool next = std::abs(d) >= 0.3 || std::abs(a1 - a2) <= 0.3 ? d >= 0 : a1 >= a2;
  Tp0(ftTransitionZone) = static_cast<std::int16_t>(g - kLeadV1 + 1 + (next ? 1 : 0));
}

void FindLowVoltage() {
  auto small = [](int from, int to, auto below) {
    for (int l = from; l <= to; ++l)
      if (!below(QrsAmplitude(Tc(l)))) return false;
    return true;
  };
  if (small(kLeadI, kLeadIII, [](double a) { return a < 6; })) Tp0(ftLowVoltage) = 2;
  else if (small(kLeadV1, kLeadV6, [](double a) { return a <= 10; })) Tp0(ftLowVoltage) = 3;
}

// Step 8: the frontal angle from the net amplitudes of I and III.
int AxisAngle() {
  const double s = NetQrs(Tc(kLeadI)), w = NetQrs(Tc(kLeadIII));
  int angle = 0;
  if (s != 0) angle = RoundHalfEven(std::atan((2 * w + s) / (std::numbers::sqrt3 * s)) * 180 / std::numbers::pi);
  else angle = w > 0 ? 90 : -90;
  if (s < 0) angle = angle > 0 ? angle - 180 : angle + 180;
  const double f = NetQrs(Tc(kLeadAVF));
  if (angle > 155 && f < 0) angle = -175;
  else if (angle < -155 && f > 0) angle = 175;
  return angle;
}

bool DeepWideS(int lead) {
  const TcRow& tc = Tc(lead);
  return tc[pmSDur] >= 0.02 && tc[pmS] > 1.4 && (tc[pmS] > 2 || tc[pmS] > tc[pmR] / 2);
}

int AxisClassOfAngle(int angle) {
  if (angle >= 120) return NetQrs(Tc(kLeadAVR)) >= 0 ? 1 : 2;
  if (angle >= 91) return NetQrs(Tc(kLeadI)) >= 0 ? 3 : 2;
  if (angle >= 70) return 3;
  if (angle >= 31) return 4;
  if (angle >= 0) return 5;
  if (angle >= -29) return 6;
  return 7;
}

// Step 9.
void SetAxis() {
  int angle = AxisAngle();
  int cls = 8;
  if (!(DeepWideS(kLeadI) && DeepWideS(kLeadII) && DeepWideS(kLeadIII))) {
    cls = AxisClassOfAngle(angle);
    if (angle >= -44 && angle <= -21) {
      const TcRow& ii = Tc(kLeadII);
      const double d = ii[pmR] - ii[pmS] - ii[pmQ];
      if ((cls == 6 && d < -1) || (cls == 7 && d > 1)) {
        cls = cls == 6 ? 7 : 6;
        angle = -30;
      }
    }
  }
  Meas().TC[0][pmAxis] = angle;
  Tp0(ftAxis) = static_cast<std::int16_t>(cls);
}

// Step 10: 1 when the lead's QRS is small, else from the sign agreements of V1 with V6 and with it.
int PositionCode(int lead) {
  if (RPlusS(lead) < 5) return 1;
  const bool p = RMinusS(kLeadV1) * RMinusS(kLeadV6) > 0;
  const bool q = RMinusS(kLeadV1) * RMinusS(lead) > 0;
  if (p) return q ? 4 : 0;
  return q ? 2 : 3;
}

void SetElectricalPosition() {
  const int f = PositionCode(kLeadAVF), e = PositionCode(kLeadAVL);
  auto high = [](int c) { return c == 3 || c == 4; };
  int position = 6;
  if (f != 0 && e != 0) {
    if (f == 1 && high(e)) position = 4;
    else if (f == 2 && high(e)) position = 5;
    else if (e == 1 && high(f)) position = 3;
    else if (e == 2 && high(f)) position = 2;
    else if (high(f) && high(e)) position = 1;
  }
  Tp0(ftElectricalPosition) = static_cast<std::int16_t>(position);
}

// Steps 11 and 12: the QT above the normal QT, in percent of the RR.
void SetSystolicIndex() {
  AnalysisGlobals& g = Glob();
  const AnalysisArrays& a = Arrays();
  if (a.QTNorm > 0 && g.AvgIntervalSec > 0 && a.R_R > 0) {
    const double rr = a.R_R / kSamplesPerSecond;
    g.CurMeas.TC[0][pmSysIndex] = RoundHalfEven(100 * g.AvgIntervalSec / rr - 100 * a.QTNorm / rr);
  }
  g.SPNorm = a.QTNorm > 0 ? a.QTNorm : 0;
  if (RhythmIs({4, 6, 9, 10})) {
    Tp0(ftPQChange) = 1;
    g.CurMeas.TC[0][pmSysIndex] = 0;
  }
}

void SetRates() {
  const AnalysisArrays& a = Arrays();
  TcRow& tc = Meas().TC[0];
  tc[pmHR] = a.Css;
  tc[pmHRMin] = a.micss;
  tc[pmHRMax] = a.macss;
  const int days = Glob().AnIsh.dni;
  tc[pmDays] = days >= 1 ? days : 0;
}

// Step 14: mean pressure against the age's norm; nothing when a pressure is missing.
void SetBloodPressure() {
  const AnalysisGlobals& g = Glob();
  const int ads = g.AnIsh.ads, add = g.AnIsh.add;
  if (ads <= 0 || add <= 0) return;
  const double mean = add + (ads - add) / 3.0;
  const int age = g.AnAge;
  const double norm = age <= 18 ? 82.4 : age <= 60 ? 83 + 0.36 * (age - 18) : age <= 70 ? 97.77 : 96.13;
  Tp0(ftBloodPressure) = 1.2 * norm >= mean ? 1 : 2;
}

// Step 15: the stored sex letter, "м" or "М" in the OEM code page, or an ANSI "М" stored as it was.
void SetSex() {
  const std::string stored = Glob().AnIsh.POL.Str();
  const std::string ansi = codepage::Oem866ToAnsi1251(stored);
  const bool male = ansi == "\xEC" || ansi == "\xCC" || stored == "\xCC";
  Tp0(ftSex) = male ? 1 : 2;
}

void SetPassportCodesAndSokolow() {
  const Ishod& ish = Glob().AnIsh;
  Tp0(ftDiagnosis1) = ish.kd1;
  Tp0(ftDiagnosis2) = ish.kd2;
  Tp0(ftMedication) = ish.medik;
  Meas().TC[0][pmSokolow] = Tc(kLeadV1)[pmS] + std::max(Tc(kLeadV5)[pmR], Tc(kLeadV6)[pmR]);
}

}  // namespace

void AverageQT() {
  AnalysisGlobals& g = Glob();
  g.AvgIntervalSec = 0;
  double sum = 0, weights = 0;
  for (int r = 1; r <= g.RowCount; ++r)
    for (int lead : LeadsOfRow(r)) {
      const double tPlus = Tc(lead)[pmTPlus], tMinus = Tc(lead)[pmTMinus];
      if (tPlus > 1 || tMinus > 1) AddAgreeingQT(CycleQT(r, lead), tPlus + tMinus, sum, weights);
    }
  if (weights > 0) g.AvgIntervalSec = RoundToThousandths(sum / (kSamplesPerSecond * weights));
  g.CurMeas.TC[0][pmQT] = g.AvgIntervalSec;
}

void ComputeAxisQrs() {
  SetAgeAndTDifference();
  SetAtrialWaveAmplitudes();
  SetQrsWidth();
  Tp0(ftConstitution) = Glob().AnIsh.kons;
  FindAlternans();
  FindTransitionZone();
  FindLowVoltage();
  SetAxis();
  SetElectricalPosition();
  SetSystolicIndex();
  SetRates();
  SetBloodPressure();
  SetSex();
  SetPassportCodesAndSokolow();
}

}  // namespace veltrum
