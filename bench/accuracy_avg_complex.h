#pragma once
// accuracy, averaged complexes: each lead's QRS, PQ and QT of the measurement record (TC 28, 25, 29 of
// "cur_meas") against the medians of that lead's own marks over the record's beats (QRS end minus
// onset, QRS onset minus P onset, T end minus QRS onset), in ms, found minus marked; a lead whose
// complex was not measured (0) or that marks no such interval is left out. Included by accuracy.cpp
// after accuracy_stage3.h.

namespace avg_complex {
// (inside the anonymous namespace of accuracy.cpp)

constexpr int kMeasures = 3;
const char* const kColumnKeys[kMeasures] = {"pmQRS", "pmPQ", "pmQT"};
const char* const kMeasureNames[kMeasures] = {"QRS (TC 28)", "PQ (TC 25)", "QT (TC 29)"};

struct Result {
  std::array<std::array<ErrorStat, kMeasures>, 13> err{};  ///< [lead][measure]
};

// Medians of one lead's marked QRS, PR and QT over the beats, ms; 0 where no beat marks it.
std::array<double, kMeasures> MarkedLeadIntervals(const std::vector<stage3::BeatMarks>& beats, int l) {
  std::vector<double> qrs, pr, qt;
  for (const stage3::BeatMarks& b : beats) {
    const stage3::LeadMarks& m = b.lead[l];
    if (m.qrsOn <= 0) continue;
    qrs.push_back((m.qrsOff - m.qrsOn) * kMsPerSample);
    if (m.pOn > 0) pr.push_back((m.qrsOn - m.pOn) * kMsPerSample);
    if (m.tOff > 0) qt.push_back((m.tOff - m.qrsOn) * kMsPerSample);
  }
  return {stage3::Median(qrs), stage3::Median(pr), stage3::Median(qt)};
}

void Score(const fs::path& marksJson, const Marks& m, const nlohmann::json& out, Result& r) {
  if (!out.contains("cur_meas")) return;
  std::ifstream f(marksJson);
  const nlohmann::json j = nlohmann::json::parse(f);
  std::vector<stage3::BeatMarks> beats;
  for (int p : m.peaks) beats.push_back(stage3::MarksAround(j["leads"], p));
  const auto& tc = out["cur_meas"]["tc"];
  for (int l = 1; l <= 12 && l < static_cast<int>(tc.size()); ++l) {
    const auto marked = MarkedLeadIntervals(beats, l);
    for (int k = 0; k < kMeasures; ++k) {
      const double found = 1000 * tc[l][kColumnKeys[k]].get<double>();
      if (found > 0 && marked[k] > 0) r.err[l][k].Add(found - marked[k]);
    }
  }
}

void PrintSummary(const std::vector<RecordResult>& rs, const std::vector<Result>& results) {
  std::printf("\naveraged complexes: each lead's QRS, PQ, QT (cur_meas TC 28, 25, 29) vs the median of the lead's"
              " own marks, ms, found minus marked\n");
  std::printf("%-6s", "lead");
  for (const char* name : kMeasureNames) std::printf(" | %-22s", name);
  std::printf("\n%-6s", "");
  for (int k = 0; k < kMeasures; ++k) std::printf(" | %7s %7s %6s", "mean", "SD", "n");
  std::printf("\n");
  std::array<ErrorStat, kMeasures> all{};
  for (int l = 1; l <= 12; ++l) {
    std::array<ErrorStat, kMeasures> lead{};
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (rs[i].refused) continue;
      for (int k = 0; k < kMeasures; ++k) lead[k].Add(results[i].err[l][k]);
    }
    std::printf("%-6s", kLeadKeys[l - 1]);
    for (int k = 0; k < kMeasures; ++k) {
      std::printf(" | %7.1f %7.1f %6d", lead[k].Mean(), lead[k].SD(), lead[k].n);
      all[k].Add(lead[k]);
    }
    std::printf("\n");
  }
  std::printf("%-6s", "all");
  for (int k = 0; k < kMeasures; ++k) std::printf(" | %7.1f %7.1f %6d", all[k].Mean(), all[k].SD(), all[k].n);
  std::printf("\n");
}

}  // namespace avg_complex
