#include "interpretation/analysis/extrasystole_descriptions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/av_conduction.h"
#include "interpretation/analysis/ectopic_beats.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using ectopy::FlutterOrFibrillation;
using ectopy::LateBeat;

int Round(double v) { return static_cast<int>(RoundHalfEven(v)); }
double TC(int n, int col) { return Glob().CurMeas.TC[n][col]; }
double C3(int n, int c, int col) { return Arrays().C3[n][c][col]; }
int Eks(int r, int c) { return Arrays().Eks[r][c]; }
int RR(int r, int k) { return Arrays().RR[r][k]; }
double LeadsPerRow() { return Glob().LeadsPerRow; }
std::int16_t& Tp0(int k) { return Glob().CurMeas.Tp0[k]; }
void Raise(int k, int v) { Tp0(k) = static_cast<std::int16_t>(std::max<int>(Tp0(k), v)); }

void CheckPause(int r, int c) {
  std::int16_t count = 0;
  CheckAVConduction(r, c, 0, count);
}

using CodeTest = std::function<bool(int)>;

// Number of positions where the codes of cycles c .. c + pattern.size() - 1 match the pattern (x: an
// ectopic cycle, n: a normal one); `from` is the first cycle a pattern may start at; with needAberrant
// at least one ectopic cycle of the pattern has code 5.
int CountPattern(int r, const char* pattern, const CodeTest& ectopic, const CodeTest& normal, int from = 1,
                 bool needAberrant = false) {
  const int len = static_cast<int>(std::char_traits<char>::length(pattern));
  int count = 0;
  for (int c = from; c + len - 1 <= EctopyCycles(r); ++c) {
    bool match = true, aberrant = false;
    for (int k = 0; k < len && match; ++k) {
      const int e = Eks(r, c + k);
      match = pattern[k] == 'x' ? ectopic(e) : normal(e);
      aberrant = aberrant || (pattern[k] == 'x' && e == 5);
    }
    count += match && (!needAberrant || aberrant);
  }
  return count;
}

// The first cycle of the first pair of ectopic cycles (0 when none).
int FirstOfPair(int r, const CodeTest& ectopic, int from, bool needAberrant) {
  for (int c = from; c < EctopyCycles(r); ++c)
    if (ectopic(Eks(r, c)) && ectopic(Eks(r, c + 1)) && (!needAberrant || Eks(r, c) == 5 || Eks(r, c + 1) == 5))
      return c;
  return 0;
}

// Onsets of cycle c: the agreed QRS onset, or the row's QRS onset when that is missing.
int Onset(int r, int c) { return Arrays().RowPt6[r][c] >= 1 ? Arrays().RowPt6[r][c] : Arrays().X6[r][c]; }

// The reference of a polymorphism test: the first cycle below the last with the code (the one before
// the second cycle only with an interval above 60 before it).
bool IsPolymorphic(int r, int c, int ref) {
  std::int16_t grade = 0, differ = 0, same = 0;
  CompareQrsWithTemplate(r, c, ref, grade, differ, same);
  return differ >= LeadsPerRow() / 4 && grade > LeadsPerRow() - 1;
}

// Step 1 of the ventricular and aberrant descriptions: the cycles of `code` are extrasystoles (group 2)
// or, when late, escapes (finding `escape`: 2, or 4 after more than 1.85 of the row's normal RR, their
// pause handed to the AV conduction test); under flutter or fibrillation every one is an extrasystole.
// A ventricular first cycle after more than 1.3 R_R is an escape as well.
std::uint8_t ExtrasystolesOrEscapes(int r, int code, int escape) {
  const AnalysisArrays& a = Arrays();
  std::uint8_t group = 0;
  for (int c = 1; c <= EctopyCycles(r); ++c) {
    if (Eks(r, c) != code) continue;
    if (FlutterOrFibrillation()) {
      group = 2;
    } else if (code == 4 && c == 1 && RR(r, 0) > 1.3 * a.R_R) {
      Tp0(escape) = 2;
    } else if (LateBeat(r, c)) {
      Tp0(escape) = RR(r, c - 1) <= 1.85 * a.RR_[r] ? 2 : 4;
      CheckPause(r, c);
    } else {
      group = 2;
    }
  }
  return group;
}

struct GroupRule {
  CodeTest ectopic, normal;
  int bigeminyAbove;  // bigeminy needs more than this many x n x patterns
  bool needAberrant;  // a pattern needs an aberrant cycle (code 5)
  int pairFrom;       // the first cycle a pair may start at
  int escape;         // finding of a late first beat of a pair; 0: none
};

// Step 2: the group code from 2 on: 3 for more than one x n n x, 4 for bigeminy, 5 for a pair (whose
// late first beat is marked 3 in the escape finding).
std::uint8_t GroupCode(int r, std::uint8_t group, const GroupRule& g) {
  if (CountPattern(r, "xnnx", g.ectopic, g.normal, 1, g.needAberrant) > 1) group = 3;
  if (CountPattern(r, "xnx", g.ectopic, g.normal, 1, g.needAberrant) > g.bigeminyAbove) group = 4;
  if (const int c = FirstOfPair(r, g.ectopic, g.pairFrom, g.needAberrant); c > 0) {
    group = 5;
    if (g.escape > 0 && LateBeat(r, c)) {
      Tp0(g.escape) = 3;
      CheckPause(r, c);
    }
  }
  return group;
}

// ---- Ventricular.

bool IsV(int e) { return e == 4; }
bool BelowV(int e) { return e < 4; }

void VentricularPolytopy(int r) {
  const AnalysisArrays& a = Arrays();
  const int n = EctopyCycles(r);
  int m = 0, s = 0, maxC = 0, minC = 0, minF = 0;
  for (int c = 2; c <= n; ++c) {
    if (Eks(r, c) != 4 || Eks(r, c - 1) == 4 || (c < n && Eks(r, c + 1) == 4)) continue;
    const int before = RR(r, c - 1), after = RR(r, c);
    maxC = m == 0 ? before : std::max(maxC, before);
    minC = m == 0 ? before : std::min(minC, before);
    minF = m == 0 ? after : std::min(minF, after);
    ++m;
    s += Stage4().AmpDiffLeads[r][c] == 1;
  }
  const int spread = maxC - minC;
  if (spread > 20) {
    Tp0(ftVPolytopic) = 2;
  } else if (FlutterOrFibrillation() && m >= 1) {
    if ((s >= 1 || (minC > 0.95 * a.R_R && minF < 1.2 * a.R_R)) && (spread > 15 || m == 1 || a.R_R < 100))
      Tp0(ftVPolytopic) = 2;
  }
}

void VentricularPolymorphism(int r) {
  const AnalysisArrays& a = Arrays();
  const int n = EctopyCycles(r);
  int ref = 0;
  for (int c = 1; c < n && ref == 0; ++c)
    if (Eks(r, c) == 4 && (c > 1 || RR(r, 0) > 60) && a.Xt[r][c - 1] >= 1 && a.RowPt6[r][c] >= 1) ref = c;
  if (ref == 0) return;
  ectopy::SetReferenceDeviation(r, ref, 0);
  const int last = RR(r, a.Cikl[r]) <= 150 ? n - 1 : n;
  for (int c = ref + 1; c <= last; ++c)
    if (Eks(r, c) == 4 && Eks(r, c - 1) < 4 && a.RowPt6[r][c] >= 1 && a.Xt[r][c - 1] >= 1 && IsPolymorphic(r, c, ref))
      Tp0(ftVPolymorphic) = 2;
}

// Every inter-ectopic interval is a multiple (1, 2 or 3) of the shortest one.
bool RegularInterEctopic(int r) {
  std::vector<int> at, sums;
  for (int c = 1; c <= EctopyCycles(r); ++c)
    if (Eks(r, c) == 4 || Eks(r, c) == 7) at.push_back(c);
  auto span = [&](int from, int to) {
    int sum = 0;
    for (int k = from; k < to; ++k) sum += RR(r, k);
    return sum;
  };
  int shortest = 0, pairs = 0;
  for (std::size_t i = 0; i < at.size(); ++i)
    for (std::size_t j = i + 1; j < at.size(); ++j) {
      const int v = span(at[i], at[j]);
      shortest = pairs == 0 ? v : std::min(shortest, v);
      ++pairs;
    }
  if (pairs < 3 || shortest <= 0) return false;
  const double I = shortest;
  for (std::size_t i = 0; i + 1 < at.size(); ++i) {
    const int v = span(at[i], at[i + 1]);
    const bool fits = v < 1.1 * I || (v > 1.8 * I && v < 2.2 * I && std::abs(v - 2 * I) <= 60) ||
                      (v > 2.7 * I && v < 3.3 * I && std::abs(v - 3 * I) <= 70);
    if (!fits) return false;
  }
  return true;
}

// Parasystole: coupling intervals that vary, and inter-ectopic intervals in a fixed rhythm.
void Parasystole(int r) {
  if (!(Tp0(ftVPolymorphic) < 2 && (Tp0(ftVPolytopic) == 2 || Tp0(ftVEscape) == 2))) return;
  std::vector<int> coupling;
  for (int c = 2; c <= EctopyCycles(r); ++c)
    if (Eks(r, c) == 4) coupling.push_back(RR(r, c - 1));
  const int count = static_cast<int>(coupling.size());
  if (count < 2 || (count == 2 && !Ectopy().AbReverted)) return;
  double sum = 0;
  for (int v : coupling) sum += v;
  const int mean = Round(sum / count);
  int k = 0;
  for (int v : coupling) k += std::abs(v - mean) >= 15;
  if (!(k >= 2 && k >= 0.4 * count)) return;
  if (Arrays().Ekstr == 4) Tp0(ftVPolytopic) = 3;
  if (RegularInterEctopic(r)) Tp0(ftVPolytopic) = 4;
}

void VentricularPrematurity(int r) {
  const AnalysisArrays& a = Arrays();
  const int n = EctopyCycles(r);
  const int qt = Glob().QTNormSamples;
  for (int c = 2; c <= n; ++c) {
    if (Eks(r, c) != 4 || !(Eks(r, c - 1) == 0 || Eks(r, c - 1) >= 7)) continue;
    const int h = Onset(r, c), t = Onset(r, c - 1);
    if (h < 1 || t < 1) {
      if (RR(r, c - 1) < 0.97 * qt) Tp0(ftVEarly) = 2;
    } else if (t + qt >= h) {
      Tp0(ftVEarly) = 2;
    }
    if (c < n && (Eks(r, c + 1) == 0 || Eks(r, c + 1) >= 7) && RR(r, c) >= 1) {
      const int both = RR(r, c - 1) + RR(r, c);
      if (both < a.RRNormal + 25 || both < 1.25 * a.RRNormal) Tp0(ftVEarly) = 4;
    }
  }
}

// ---- Aberrant.

bool IsA(int e) { return e == 1 || e == 5; }
bool IsNormal(int e) { return e == 0; }

void AberrantPolytopy(int r) {
  const AnalysisArrays& a = Arrays();
  const int n = EctopyCycles(r);
  int m = 0, maxC = 0, minC = 0, minF = 0;
  for (int c = 2; c <= n; ++c) {
    if (Eks(r, c) != 5 || Eks(r, c - 1) != 0) continue;
    const int before = RR(r, c - 1);
    const bool pairNext = c < n && Eks(r, c + 1) == 5;
    if (pairNext ? !(before < 1.1 * a.R_R) : !(before <= 1.1 * a.R_R)) continue;
    maxC = m == 0 ? before : std::max(maxC, before);
    minC = m == 0 ? before : std::min(minC, before);
    minF = m == 0 ? RR(r, c) : std::min(minF, static_cast<int>(RR(r, c)));
    ++m;
  }
  if (m == 0) return;
  const int spread = maxC - minC;
  if (spread > 20 && spread > 0.1 * a.R_R) Tp0(ftAbPolytopic) = 2;
  else if (FlutterOrFibrillation() && minF < 1.2 * a.R_R && (spread > 15 || a.R_R < 100)) Tp0(ftAbPolytopic) = 2;
}

void AberrantPolymorphism(int r) {
  const int n = EctopyCycles(r);
  int ref = 0;
  for (int c = 1; c < n && ref == 0; ++c)
    if (Eks(r, c) == 5 && (c > 1 || RR(r, 0) > 60)) ref = c;
  if (ref == 0) return;
  ectopy::SetReferenceDeviation(r, ref, 0);
  for (int c = ref + 1; c <= n; ++c)
    if (Eks(r, c) == 5 && IsPolymorphic(r, c, ref)) Tp0(ftAbPolymorphic) = 2;
}

// ---- Supraventricular.

bool IsS(int e) { return e == 1; }

void SupraventricularPolytopy(int r) {
  int m = 0, maxC = 0, minC = 0;
  for (int c = 2; c <= EctopyCycles(r); ++c) {
    if (Eks(r, c) != 1 || !(Eks(r, c - 1) == 0 || c == 2)) continue;
    const int before = RR(r, c - 1);
    maxC = m == 0 ? before : std::max(maxC, before);
    minC = m == 0 ? before : std::min(minC, before);
    ++m;
  }
  const int spread = maxC - minC;
  if (m > 0 && spread > 20 && spread > 0.1 * Arrays().R_R) Tp0(ftSvPolytopic) = 2;
}

void SupraventricularPrematurity(int r) {
  const int qt = Glob().QTNormSamples;
  for (int c = 2; c <= EctopyCycles(r); ++c) {
    if (Eks(r, c) != 1 || Eks(r, c - 1) != 0) continue;
    const int h = Onset(r, c), t = Onset(r, c - 1);
    if ((h < 1 || t < 1) ? RR(r, c - 1) < 0.9 * qt : t + Round(0.9 * qt) >= h) Tp0(ftSvEarly) = 2;
    if (PHiddenInPrecedingT(r, c)) Tp0(ftSvEarly) = 3;
  }
}

}  // namespace

bool PHiddenInPrecedingT(int r, int c) {
  const AnalysisArrays& a = Arrays();
  if (!(c > 1 && a.X6[r][c] > 0 && a.X6[r][c] - a.Xt[r][c - 1] < 26)) return false;
  int leads = 0;
  double sum = 0;
  for (int n : LeadsOfRow(r)) {
    if (a.isk[n][c - 1] != 0) continue;
    const double tp = TC(n, pmTPlus), tm = TC(n, pmTMinus);
    const double d = std::max(C3(n, c - 1, pmTPlus) - tp, C3(n, c - 1, pmTMinus) - tm);
    const double sharp = C3(n, c - 1, pmTSharp);
    const bool counts =
        d > 2 || (d > 0.7 && ((sharp > 2 * TC(n, pmTSharp) && sharp > 90) || a.PApexInT[n][c - 1] > 0 ||
                              (d > 0.3 * tp && d > 0.3 * tm)));
    if (!counts) continue;
    ++leads;
    sum += d;
  }
  return leads > 1 && sum > 2.6;
}

void DescribeVentricularEctopy() {
  for (int r = 1; r <= Glob().RowCount; ++r) {
    AnalysisArrays& a = Arrays();
    a.Ekstr = ExtrasystolesOrEscapes(r, 4, ftVEscape);
    if (a.Ekstr >= 2) {
      a.Ekstr = GroupCode(r, a.Ekstr, {IsV, BelowV, 1, false, 1, ftVEscape});
      Raise(ftVExtrasystole, a.Ekstr);
    }
    VentricularPolytopy(r);
    VentricularPolymorphism(r);
    Parasystole(r);
    VentricularPrematurity(r);
  }
}

void DescribeAberrantEctopy() {
  for (int r = 1; r <= Glob().RowCount; ++r) {
    EctopyState& e = Ectopy();
    e.AbEctopy = ExtrasystolesOrEscapes(r, 5, ftAbEscape);
    if (e.AbEctopy > 1) {
      e.AbEctopy = GroupCode(r, e.AbEctopy, {IsA, IsNormal, 0, true, 1, ftAbEscape});
      Raise(ftAberrant, e.AbEctopy);
    }
    AberrantPolytopy(r);
    AberrantPolymorphism(r);
  }
}

void DescribeSupraventricularEctopy() {
  for (int r = 1; r <= Glob().RowCount; ++r) {
    EctopyState& e = Ectopy();
    e.SVEctopy = 0;
    for (int c = 1; c <= EctopyCycles(r); ++c)
      if (Eks(r, c) == 1) e.SVEctopy = 2;
    if (e.SVEctopy == 0) continue;
    e.SVEctopy = GroupCode(r, e.SVEctopy, {IsS, IsNormal, 0, false, 2, 0});  // cycles 1 and 2 are no pair
    Raise(ftSvExtrasystole, e.SVEctopy);
    SupraventricularPolytopy(r);
    SupraventricularPrematurity(r);
  }
}

void DominantTransientCode() {
  std::array<int, 10> count{};
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= EctopyCycles(r); ++c)
      if (Eks(r, c) <= 9) ++count[static_cast<std::size_t>(Eks(r, c))];
  int dominant = 6;
  for (int k = 7; k <= 9; ++k)
    if (count[static_cast<std::size_t>(k)] >= count[static_cast<std::size_t>(dominant)]) dominant = k;
  if (count[static_cast<std::size_t>(dominant)] < 2) return;
  EctopyState& e = Ectopy();
  for (int r = 1; r <= Glob().RowCount; ++r) {
    const int n = EctopyCycles(r);
    e.RefCyc1 = e.RefCyc2 = 0;
    for (int c = 1; c < n && e.RefCyc2 == 0; ++c) {
      if (Eks(r, c) != dominant || (c == 1 && RR(r, 0) <= 60)) continue;
      (e.RefCyc1 == 0 ? e.RefCyc1 : e.RefCyc2) = static_cast<std::int16_t>(c);
    }
    if (e.RefCyc1 == 0) continue;
    ectopy::SetReferenceDeviation(r, e.RefCyc1, e.RefCyc2);
    for (int c = 1; c <= n; ++c) {
      const int code = Eks(r, c);
      if (code <= 3 || code == dominant || (code <= 6 && dominant <= 6)) continue;
      if (ectopy::AlikeReferenceCycles(r, c)) Arrays().Eks[r][c] = static_cast<std::uint8_t>(dominant);
    }
  }
}

}  // namespace veltrum
