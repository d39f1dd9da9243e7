#pragma once
// Fixture of the ectopy tests: row 1 of a 12-lead record whose cycles carry given codes and intervals,
// every lead's cycles alike the averaged complex, the QRS points and T ends placed from the intervals,
// a flat signal (so every segment deviation is 1) and a QT of 100 samples.
#include <vector>

#include "interpretation/analysis/ectopy_state.h"
#include "tests/interpretation/analysis/stage4_fixture.h"

namespace veltrum::test {

constexpr int kNormalRR = 200;

/// The columns every lead shows: P 1 mm at PQ 0.16 s, R 10 mm, S 2 mm, T+ 3 mm, QRS 0.08 s.
inline Columns29 EctopyLeadColumns() {
  Columns29 v{};
  v[pmPPlus] = v[pmP] = 1;
  v[pmPQ] = 0.16;
  v[pmPDur] = 0.1;
  v[pmR] = 10;
  v[pmS] = v[pmS2] = 2;
  v[pmTPlus] = 3;
  v[pmQRS] = 0.08;
  return v;
}

/// Codes of cycles 1..n; rr[k] = RR[1][k] for k = 1..n-1 (missing entries kNormalRR); RR[1][0] is the
/// normal RR unless rr0 is given.
inline void LoadEctopyRow(const std::vector<int>& codes, const std::vector<int>& rr = {}, int rr0 = kNormalRR) {
  ResetStage4(12);
  AnalysisArrays& a = Arrays();
  AnalysisGlobals& g = Glob();
  g.QTNormSamples = 100;
  a.R_R = a.RR_[1] = a.RRNormal = kNormalRR;
  const int n = static_cast<int>(codes.size());
  a.Cikl[1] = static_cast<std::uint8_t>(n);
  a.RR[1][0] = static_cast<std::int16_t>(rr0);
  int pos = 100;
  for (int c = 1; c <= n; ++c) {
    if (c > 1) {
      const int before = c - 1 < static_cast<int>(rr.size()) ? rr[static_cast<std::size_t>(c - 1)] : kNormalRR;
      a.RR[1][c - 1] = static_cast<std::int16_t>(before);
      pos += before;
    }
    a.Eks[1][c] = static_cast<std::uint8_t>(codes[static_cast<std::size_t>(c - 1)]);
    a.RowPt6[1][c] = a.X6[1][c] = static_cast<std::int16_t>(pos);
    a.RowPt1[1][c] = static_cast<std::int16_t>(pos - 40);
    a.Xt[1][c] = static_cast<std::int16_t>(pos + 100);
    a.RowQrsDur[1][c] = 20;
    for (int l = 1; l <= 12; ++l) {
      a.Qn[l][c] = static_cast<std::int16_t>(pos);
      a.R[l][c] = static_cast<std::int16_t>(pos + 10);
      a.S0[l][c] = static_cast<std::int16_t>(pos + 20);
      a.ST[l][c] = static_cast<std::int16_t>(pos + 25);
    }
  }
  for (int l = 1; l <= 12; ++l) SetLeadComplex(l, EctopyLeadColumns());
}

/// Cycle c of every lead given a QRS `factor` times as high (R and S), as a differently shaped beat.
inline void ScaleQrs(int c, double factor) {
  for (int l = 1; l <= 12; ++l)
    for (int col : {pmR, pmS}) Arrays().C3[l][c][col] *= factor;
}

inline std::vector<int> RowCodes() {
  std::vector<int> v;
  for (int c = 1; c <= Arrays().Cikl[1]; ++c) v.push_back(Arrays().Eks[1][c]);
  return v;
}

}  // namespace veltrum::test
