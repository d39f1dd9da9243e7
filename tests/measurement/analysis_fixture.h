#pragma once
// Test fixtures of the measurement: synthetic records put straight into the analysis globals, and the
// real annotated records of the shared data folder.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/stage1/stage1_cycles.h"
#include "simulation/synthesize.h"
#include "tests/support/shared_records.h"

namespace veltrum::test {

/// R positions of one row's beats (blocked P waves left out).
inline std::vector<int> TruthR(const synth::SynthResult& s, int row) {
  std::vector<int> r;
  for (const auto& b : s.Truth.Beats)
    if (b.Row == row && b.R > 0) r.push_back(b.R);
  return r;
}

/// Puts a record into the analysis globals as the preparation would (unfiltered, no examination).
inline void LoadIntoAnalysis(const tarr& ecg, const Otved& leads) {
  AnalysisGlobals& g = Glob();
  g.AnalysisECG = ecg;
  g.AnalysisECG2 = ecg;
  g.AnIsh = Ishod{};
  g.AnalysisFailed = false;
  g.VerificationMode = false;
  g.TraceStage1 = 0;
  Arrays().LeadHdr = leads;
  int lpr = leads.Strok1 & 0xFF;
  if (lpr == 0) lpr = 6;
  g.LeadsPerRow = static_cast<std::uint8_t>(lpr);
  g.RowCount = static_cast<std::int16_t>(12 / lpr);
  switch (leads.ecg_type) {
    case 0: g.SamplesPerRow = 800; break;
    case 2: g.SamplesPerRow = 1300; break;
    case 3: g.SamplesPerRow = 1250; break;
    default: g.SamplesPerRow = 2500;
  }
}

inline synth::SynthResult SynthOrDie(const synth::SynthOptions& o) {
  synth::SynthResult s = synth::Synthesize(o);
  if (!s.Error.empty()) std::abort();
  return s;
}

/// Beat positions BeatPos[1..Cikl[row]] of the last R-peak search.
inline std::vector<int> FoundBeats(int row) {
  std::vector<int> v;
  for (int k = 1; k <= Arrays().Cikl[row]; ++k) v.push_back(Arrays().BeatPos[k]);
  return v;
}

/// Count of truth positions with a found beat within tol samples.
inline int Matched(const std::vector<int>& truth, const std::vector<int>& found, int tol) {
  int n = 0;
  for (int t : truth)
    for (int f : found)
      if (std::abs(f - t) <= tol) {
        ++n;
        break;
      }
  return n;
}

using test_support::MissingShared;
using test_support::SharedData;

/// Reads a 12-lead record of 2500 samples in the WFDB format 16 (interleaved little-endian int16).
inline bool ReadWfdb16(const std::filesystem::path& dat, tarr& ecg) {
  std::ifstream f(dat, std::ios::binary);
  if (!f) return false;
  FillAll(ecg, std::int16_t{0});
  for (int i = 1; i <= 2500; ++i) {
    for (int l = 1; l <= 12; ++l) {
      unsigned char b[2];
      if (!f.read(reinterpret_cast<char*>(b), 2)) return false;
      ecg[l][i] = static_cast<std::int16_t>(b[0] | (b[1] << 8));
    }
  }
  return true;
}

/// The real annotated records (.dat files) of the shared data folder; empty when it is missing.
inline std::vector<std::filesystem::path> LudbRecords() {
  std::vector<std::filesystem::path> v;
  const std::filesystem::path dir = SharedData() / "ludb";
  if (!std::filesystem::exists(dir)) return v;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".dat") v.push_back(e.path());
  return v;
}

/// Reads a real record into the analysis globals, filters it and runs stage 1 as the driver does; false
/// when the record cannot be read.
inline bool PrepareAndRunStage1(const std::filesystem::path& dat) {
  tarr ecg;
  if (!ReadWfdb16(dat, ecg)) return false;
  LoadIntoAnalysis(ecg, Otved::Default(1));
  PrepareRow(1);
  Glob().AnalysisFailed = false;
  Stage1Cycles();
  return true;
}

/// A test-name part made of the letters and digits of a case description.
inline std::string CaseName(const char* what) {
  std::string n;
  for (const char* c = what; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
}

}  // namespace veltrum::test
