#pragma once
// accuracy, stage 3: each lead's P onset and end, QRS onset and end and T end from RefPts against that
// lead's marks (cycles on a marked beat, class 3 left out), the share of marked waves found, and the
// ECG's global P duration, PR, QRS and QT (the "global" values of analyze) against the marked ones,
// with the clinical tolerances of the annotated set. Included by accuracy.cpp after its helpers.
#include <map>

namespace stage3 {
// (inside the anonymous namespace of accuracy.cpp)

// One lead's marks of a beat, 250 Hz 1-based; 0 where the lead marks no such wave.
struct LeadMarks {
  int pOn = 0, pOff = 0, qrsOn = 0, qrsOff = 0, tOff = 0;
};

// The marked waves of one beat in every lead, found around the beat's QRS peak.
struct BeatMarks {
  std::array<LeadMarks, 13> lead{};
};

// The marked P ending within 300 ms before the QRS onset, and the T
// starting within 700 ms after the peak.
BeatMarks MarksAround(const nlohmann::json& leads, int peak) {
  BeatMarks b;
  for (int l = 1; l <= 12; ++l) {
    LeadMarks& m = b.lead[l];
    const nlohmann::json* q = NearestQrs(leads[kLeadKeys[l - 1]], peak);
    if (!q) continue;
    m.qrsOn = To250((*q)["on"].get<int>());
    m.qrsOff = To250((*q)["off"].get<int>());
    for (const auto& w : leads[kLeadKeys[l - 1]]) {
      const int on = To250(w["on"].get<int>()), off = To250(w["off"].get<int>());
      if (w["wave"] == "p" || w["wave"] == "P") {
        if (off <= m.qrsOn && off > m.qrsOn - 75) m.pOn = on, m.pOff = off;
      } else if ((w["wave"] == "T" || w["wave"] == "t") && m.tOff == 0 && on > peak && on < peak + 175) {
        m.tOff = off;
      }
    }
  }
  return b;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The record's marked global intervals in ms: medians over the beats of P duration (latest P end minus
// earliest P onset), PR (earliest QRS onset minus earliest P onset), QRS (latest end minus earliest
// onset) and QT (latest T end minus earliest QRS onset) over the 12 leads.
struct Globals {
  double p = 0, pr = 0, qrs = 0, qt = 0;
};

Globals MarkedGlobals(const std::vector<BeatMarks>& beats) {
  std::vector<double> p, pr, qrs, qt;
  for (const BeatMarks& b : beats) {
    int pOn = 0, pOff = 0, on = 0, off = 0, tOff = 0;
    for (int l = 1; l <= 12; ++l) {
      const LeadMarks& m = b.lead[l];
      if (m.pOn > 0) pOn = pOn ? std::min(pOn, m.pOn) : m.pOn, pOff = std::max(pOff, m.pOff);
      if (m.qrsOn > 0) on = on ? std::min(on, m.qrsOn) : m.qrsOn, off = std::max(off, m.qrsOff);
      tOff = std::max(tOff, m.tOff);
    }
    if (pOn > 0) p.push_back((pOff - pOn) * kMsPerSample);
    if (pOn > 0 && on > 0) pr.push_back((on - pOn) * kMsPerSample);
    if (on > 0) qrs.push_back((off - on) * kMsPerSample);
    if (on > 0 && tOff > 0) qt.push_back((tOff - on) * kMsPerSample);
  }
  return {Median(p), Median(pr), Median(qrs), Median(qt)};
}

// The last two rows score P onset and end again, only where the lead's P form (shape code 1) is
// positive, negative or biphasic: a wave below the form's amplitude keeps its points, but the analysis
// itself calls the lead's P wave absent there.
constexpr int kPoints = 7;
const char* const kPointNames[kPoints] = {"P onset", "P end", "QRS onset", "QRS end (J)", "T end", "P onset, P form",
                                          "P end, P form"};
const char* const kPointKeys[kPoints] = {"p_onset", "p_end", "qrs_onset", "j_point", "t_end", "p_onset", "p_end"};
bool IsPPoint(int i) { return i <= 1 || i >= 5; }

struct Result {
  std::array<ErrorStat, kPoints> err{};
  std::array<int, kPoints> marked{}, found{};
  bool hasGlobals = false;
  Globals found_{}, marked_{};
  std::vector<std::string> refusal;
};

int MarkOf(const LeadMarks& m, int i) {
  const int v[kPoints] = {m.pOn, m.pOff, m.qrsOn, m.qrsOff, m.tOff, m.pOn, m.pOff};
  return v[i];
}

// Reference points of every lead of every cycle on a marked beat against the lead's marks.
void Score(const fs::path& marksJson, const Marks& m, const nlohmann::json& out, Result& r) {
  for (const auto& line : out["refusal"]) r.refusal.push_back(line.get<std::string>());
  const std::string stage = out.value("stage", "");
  if (stage != "stage3" && stage != "stage4") return;
  std::ifstream f(marksJson);
  const nlohmann::json j = nlohmann::json::parse(f);
  std::vector<BeatMarks> all;
  for (int p : m.peaks) all.push_back(MarksAround(j["leads"], p));
  r.marked_ = MarkedGlobals(all);
  // After stage 4 "global" holds the ECG's intervals of CurMeas, scored by the stage-4 table.
  if (stage == "stage3") {
    const auto& g = out["global"];
    const auto val = [](const nlohmann::json& v) { return v.is_null() ? 0.0 : v.get<double>(); };
    r.found_ = {val(g["p_ms"]), val(g["pr_ms"]), val(g["qrs_ms"]), val(g["qt_ms"])};
    r.hasGlobals = true;
  }
  for (const auto& row : out["rows"]) {
    int k = 0;
    for (const auto& c : row["cycles"]) {
      ++k;
      if (c["class"].get<int>() == kExcludedClass || !c.contains("agreed")) continue;
      const MarkedBeat* b = MatchingBeat(m, c["r"].get<int>());
      if (!b) continue;
      const BeatMarks bm = MarksAround(j["leads"], b->peak);
      for (const auto& d : row["descriptions"]) {
        const std::string name = d["lead"].get<std::string>();
        int l = 0;
        for (int i = 1; i <= 12; ++i)
          if (name.size() == std::strlen(kLeadKeys[i - 1]) &&
              std::equal(name.begin(), name.end(), kLeadKeys[i - 1], [](char x, char key) { return std::tolower(x) == key; }))
            l = i;
        if (l == 0 || k > static_cast<int>(d["cycles"].size())) continue;
        const auto& pts = d["cycles"][k - 1]["ref_pts"];
        const bool pForm = d["cycles"][k - 1]["p3"][0].get<int>() > 1;
        for (int i = 0; i < kPoints; ++i) {
          const int mark = MarkOf(bm.lead[l], i);
          if (mark <= 0) continue;
          ++r.marked[i];
          // A lead whose cycle has no P apex recognised no P wave: its P onset is only the left limit.
          const bool pWave = pts["p_apex"].get<int>() > 0 && (i < 5 || pForm);
          const int got = IsPPoint(i) && !pWave ? 0 : pts[kPointKeys[i]].get<int>();
          if (got > 0) ++r.found[i];
          AddError(r.err[i], got, mark);
        }
      }
    }
  }
}

void PrintGlobal(const char* what, const ErrorStat& s, double tolMean, double tolSd) {
  if (s.n == 0) {
    std::printf("  %-28s no record (the records that reach stage 4 are scored by its table)\n", what);
    return;
  }
  std::printf("  %-28s %8.1f %8.1f %6d   %5.0f / %-5.0f %s\n", what, s.Mean(), s.SD(), s.n, tolMean, tolSd,
              std::fabs(s.Mean()) <= tolMean && s.SD() <= tolSd ? "within" : "outside");
}

void PrintSummary(const std::vector<int>& records, const std::vector<Result>& rs) {
  std::printf("\nstage 3: each lead's reference points against the lead's marks (ms, found minus marked)\n");
  std::printf("  %-16s %8s %8s %8s %8s %7s\n", "point", "mean", "SD", "count", "marked", "found");
  std::array<ErrorStat, kPoints> err{};
  std::array<int, kPoints> marked{}, found{};
  ErrorStat p, pr, qrs, qt;
  for (const Result& r : rs) {
    for (int i = 0; i < kPoints; ++i) {
      err[i].Add(r.err[i]);
      marked[i] += r.marked[i];
      found[i] += r.found[i];
    }
    if (!r.hasGlobals) continue;
    const auto add = [](ErrorStat& s, double f, double m) {
      if (f > 0 && m > 0) s.Add(f - m);
    };
    add(p, r.found_.p, r.marked_.p);
    add(pr, r.found_.pr, r.marked_.pr);
    add(qrs, r.found_.qrs, r.marked_.qrs);
    add(qt, r.found_.qt, r.marked_.qt);
  }
  for (int i = 0; i < kPoints; ++i)
    std::printf("  %-16s %8.1f %8.1f %8d %8d %6.1f%%\n", kPointNames[i], err[i].Mean(), err[i].SD(), err[i].n, marked[i],
                marked[i] ? 100.0 * found[i] / marked[i] : 0.0);
  std::printf("\nglobal intervals per record against the marked medians (ms; tolerance mean / SD)\n");
  PrintGlobal("P duration (RowPt5 - RowPt1)", p, 10, 15);
  PrintGlobal("PR (Op1)", pr, 10, 10);
  PrintGlobal("QRS (-Op13 or RowQrsDur)", qrs, 10, 10);
  PrintGlobal("QT (-Op18)", qt, 25, 30);
  std::printf("\nrefused records:\n");
  for (std::size_t i = 0; i < rs.size(); ++i)
    for (const std::string& line : rs[i].refusal) std::printf("  %d: \"%s\"\n", records[i], line.c_str());
}

}  // namespace stage3
