#pragma once
// Hand-set fixtures of the P-wave procedures: the stage-3 tables they read (row points, per-cycle
// parameters and codes of each lead, recognition, cycle acceptance, intervals) laid out as a regular
// sinus rhythm, with setters for the cases under test. Tables are set directly, not measured.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum::test {

/// The regular rhythm of the fixture: QRS onset of cycle k at kFirstOnset + kRR (k - 1), PQ 40 samples
/// (0.16 s), P 25 samples (0.1 s), T ending kTEnd samples after the QRS onset.
constexpr int kFirstOnset = 100, kRR = 200, kPQ = 40, kPDur = 25, kTEnd = 100;

/// Leads of row r with lpr channels.
inline std::vector<int> LeadsOfRow(int r) {
  std::vector<int> v;
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) v.push_back(LeadOfColumn(r, c, Glob().LeadsPerRow));
  return v;
}

inline bool IsPLeadNumber(int l) { return (l >= 1 && l <= 7) || l == 12; }

/// Row points of cycle k: QRS onset pt6, PQ and P duration in samples; T end kTEnd after the onset.
inline void SetCyclePoints(int r, int k, int pt6, int pq = kPQ, int pDur = kPDur) {
  AnalysisArrays& a = Arrays();
  a.RowPt6[r][k] = static_cast<std::int16_t>(pt6);
  a.RowPt1[r][k] = static_cast<std::int16_t>(pt6 - pq);
  a.RowPt5[r][k] = static_cast<std::int16_t>(pt6 - pq + pDur);
  a.RowPt18[r][k] = static_cast<std::int16_t>(pt6 + kTEnd);
}

/// The P of lead l in cycle k: P+ and P- (mm), duration and PQ (samples).
inline void SetLeadP(int l, int k, double plus, double minus, int pDur = kPDur, int pq = kPQ) {
  auto& c = Arrays().C3[l][k];
  c[pmPPlus] = plus;
  c[pmPMinus] = minus;
  c[pmP] = std::max(plus, minus);
  c[pmPDur] = pDur / 250.0;
  c[pmPQ] = pq / 250.0;
}

/// The lead PQ (samples) of every lead of row r in cycle k.
inline void SetLeadPQ(int r, int k, int pq) {
  for (int l : LeadsOfRow(r)) Arrays().C3[l][k][pmPQ] = pq / 250.0;
}

/// Clears what the P-wave procedures read and write, then lays out `cycles` regular sinus cycles per
/// row with lpr channels: every lead recognised with a P of 1 mm, no tremor, QT 100 samples, record of
/// `samples` samples, the stage-4 state cleared as the driver's first step does.
inline void ResetPWaveFixture(int lpr, int cycles, int samples = 2500) {
  AnalysisGlobals& g = Glob();
  AnalysisArrays& a = Arrays();
  g.LeadsPerRow = static_cast<std::uint8_t>(lpr);
  g.RowCount = static_cast<std::int16_t>(12 / lpr);
  g.SamplesPerRow = static_cast<std::int16_t>(samples);
  g.QTNormSamples = 100;
  g.AnalysisFailed = false;
  FillAll(g.AnalysisECG, std::int16_t{0});
  FillAll(g.CurMeas.TC, 0.0);
  FillAll(g.CurMeas.TP, std::int16_t{0});
  a.Cikl.Fill(0);
  FillAll(a.RR, std::int16_t{0});
  FillAll(a.Eks, std::uint8_t{0});
  FillAll(a.Arit, std::uint8_t{0});
  for (RowArr30* t : {&a.RowPt1, &a.RowPt5, &a.RowPt6, &a.RowPt18}) FillAll(*t, std::int16_t{0});
  FillAll(a.RowCycleOk, std::uint8_t{0});
  FillAll(a.C3, 0.0);
  FillAll(a.P3, std::uint8_t{0});
  FillAll(a.RecogFail, std::uint8_t{0});
  FillAll(a.RefPts, std::int16_t{0});
  FillAll(a.AvgCplx, std::int16_t{0});
  a.Trem.Fill(0);
  a.AtrAmp.Fill(0);
  a.RefLead.Fill(0);
  a.RefLeadPoint.Fill(0);
  a.RefWaveOffset = 0;
  a.AvgOnsetPos = 0;
  a.R_R = kRR;
  ClearStage4();
  g.TraceStage4 = 0;
  for (int r = 1; r <= g.RowCount; ++r) {
    a.Cikl[r] = static_cast<std::uint8_t>(cycles);
    for (int k = 0; k <= cycles; ++k) a.RR[r][k] = kRR;
    for (int k = 1; k <= cycles; ++k) {
      SetCyclePoints(r, k, kFirstOnset + kRR * (k - 1));
      a.RowCycleOk[r][k] = 1;
      for (int l : LeadsOfRow(r)) {
        SetLeadP(l, k, 1.0, 0.0);
        a.C3[l][k][pmPSharp] = 60;
      }
    }
  }
}

/// The conclusion file of a test: assigned to a fresh temporary file and opened; Text() closes it and
/// returns its bytes.
class ConclusionFile {
 public:
  ConclusionFile() : path_(std::filesystem::temp_directory_path() / ("veltrum_pw_" + std::to_string(::getpid()))) {
    Glob().ZaklFile.Close();
    Glob().ZaklFile.Assign(path_);
    Glob().ZaklFile.Rewrite();
  }
  ~ConclusionFile() {
    Glob().ZaklFile.Close();
    std::filesystem::remove(path_);
  }
  ConclusionFile(const ConclusionFile&) = delete;
  ConclusionFile& operator=(const ConclusionFile&) = delete;
  std::string Text() {
    Glob().ZaklFile.Close();
    std::ifstream f(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace veltrum::test
