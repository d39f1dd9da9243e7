// accuracy: imports every record of the annotated set into a fresh archive with veltrum-tool, analyses
// each and prints a table against the cardiologists' marks: QRS detection sensitivity and positive
// predictivity within 150 ms of the marked QRS peaks (only inside the marked span), the first and last
// marked beats found or missed, refusals, and the time per record; the QRS bounds of the cycles (the row's
// onset X6 and end QrsEnd against the earliest marked onset and latest marked end over the 12 leads of the
// matching beat; each lead's Qn and ST against that lead's marks), and the heart rate against the marked
// intervals; the P waves and PQ of the cycles (CyclePQ and CyclePDur against the PR and P of the marked
// beat, RefPQ against the record's median marked PR), records with atrial fibrillation or flutter apart.
// Further columns (wave boundaries, findings) go into RecordResult and the table printers.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/glob.h"
#include "platform/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTol = 37;       // 150 ms at 250 Hz
constexpr double kMsPerSample = 4;  // 250 Hz
constexpr int kExcludedClass = 3;   // cycles left out of every measurement
const char* const kLeadKeys[] = {"i", "ii", "iii", "avr", "avl", "avf", "v1", "v2", "v3", "v4", "v5", "v6"};

// Mean and standard deviation of a set of differences.
struct ErrorStat {
  int n = 0;
  double sum = 0, sumSq = 0, sumAbs = 0;
  void Add(double x) {
    ++n;
    sum += x;
    sumSq += x * x;
    sumAbs += std::fabs(x);
  }
  void Add(const ErrorStat& o) {
    n += o.n;
    sum += o.sum;
    sumSq += o.sumSq;
    sumAbs += o.sumAbs;
  }
  double Mean() const { return n ? sum / n : 0.0; }
  double MeanAbs() const { return n ? sumAbs / n : 0.0; }
  double SD() const { return n > 1 ? std::sqrt(std::max(0.0, (sumSq - sum * sum / n) / (n - 1))) : 0.0; }
};

// One marked beat: its QRS in each lead (0 where the lead has none), 250 Hz 1-based.
struct MarkedBeat {
  int peak = 0;
  std::array<int, 13> on{}, off{};
  int earliestOn = 0, latestOff = 0;
  int latestTOff = 0;  // latest end of the beat's T wave over the 12 leads; 0 when no lead marks one
};

// The marked P wave before one beat: earliest onset and latest end over the 12 leads; 0 = none.
struct MarkedP {
  int on = 0, off = 0;
};

struct Marks {
  std::string rhythm;      // the record's rhythm label
  int age = 0;             // years; 0 when not given
  std::string sex = "M";   // M or F
  std::vector<MarkedP> pWaves;  // one per entry of beats
  std::vector<int> peaks;  // 1-based samples at 250 Hz, lead ii (the union over leads when ii has none)
  std::vector<int> peaks500;  // the same marks at 500 Hz, for the marked intervals
  std::vector<MarkedBeat> beats;  // one per entry of peaks
  int spanLo = 0, spanHi = 0;
};

// Stage 2 against the marks: T end Xt and QT of the cycles on a marked beat, the atrial-wave results.
struct RepolResult {
  ErrorStat tEnd, qt;  // ms, found minus marked
  int atrialRate = 0, trepet = 0, trepS = 0;
};

// P waves and PQ of one record: found minus marked in ms over the cycles on a beat with a marked P.
struct PWaveScore {
  bool present = false;       // the analysis printed its P waves
  int markedP = 0, withPQ = 0;  // cycles on a beat with a marked P, and those of them with a PQ
  ErrorStat pq, pDur;
  double refPQ = 0;           // ms, 0 = none
  double medianPR = 0;        // ms, 0 = no marked PR
};

struct RecordResult {
  int record = 0;
  bool refused = false;
  int marked = 0, truePos = 0, detections = 0, goodDetections = 0;
  bool firstFound = false, lastFound = false;
  double ms = 0;
  int matchedCycles = 0;                    // cycles of class other than 3 on a marked beat
  ErrorStat onset, offset, leadQn, leadSt;  // ms, found minus marked
  int heartRate = 0;                        // Css
  double markedRate = 0;                    // 60000 / mean marked RR in ms; 0 with fewer than 2 marks
  RepolResult repol;
  std::string rhythm;
  PWaveScore p;
  nlohmann::json out;  // the analyze output, for the stage-3 figures
};

int To250(int mark500) { return mark500 / 2 + 1; }

// The QRS wave of a lead whose peak is nearest the beat's peak, within 150 ms.
const nlohmann::json* NearestQrs(const nlohmann::json& lead, int peak) {
  const nlohmann::json* best = nullptr;
  int bestDist = kTol + 1;
  for (const auto& w : lead) {
    if (w["wave"] != "QRS") continue;
    const int d = std::abs(To250(w["peak"].get<int>()) - peak);
    if (d < bestDist) best = &w, bestDist = d;
  }
  return best;
}

// The latest end over the 12 leads of the T waves that start within 700 ms after the QRS peak.
int LatestTEnd(const nlohmann::json& leads, int peak) {
  constexpr int kTSearch = 175;  // 700 ms
  int latest = 0;
  for (const char* key : kLeadKeys)
    for (const auto& w : leads[key]) {
      const int on = To250(w["on"].get<int>());
      if (w["wave"] == "T" && on > peak && on < peak + kTSearch) {
        latest = std::max(latest, To250(w["off"].get<int>()));
        break;
      }
    }
  return latest;
}

MarkedBeat BeatAt(const nlohmann::json& leads, int peak) {
  MarkedBeat b;
  b.peak = peak;
  for (int l = 1; l <= 12; ++l) {
    const nlohmann::json* w = NearestQrs(leads[kLeadKeys[l - 1]], peak);
    if (!w) continue;
    b.on[l] = To250((*w)["on"].get<int>());
    b.off[l] = To250((*w)["off"].get<int>());
    b.earliestOn = b.earliestOn == 0 ? b.on[l] : std::min(b.earliestOn, b.on[l]);
    b.latestOff = std::max(b.latestOff, b.off[l]);
  }
  b.latestTOff = LatestTEnd(leads, peak);
  return b;
}

// Rhythm, age (">89" counts as 90) and sex of the record.
void ReadLabels(const nlohmann::json& j, Marks& m) {
  const nlohmann::json& l = j["labels"];
  m.rhythm = l.value("Rhythms", "");
  const std::string age = l.value("Age", "");
  const std::size_t digit = age.find_first_of("0123456789");
  if (digit != std::string::npos) m.age = std::atoi(age.c_str() + digit) + (age[0] == '>' ? 1 : 0);
  if (l.value("Sex", "M") == "F") m.sex = "F";
}

// The P wave of each lead that ends at most 2 samples after the lead's QRS onset and starts at most
// 500 ms before it (the nearest such), joined over the leads.
MarkedP PBefore(const nlohmann::json& leads, const MarkedBeat& b) {
  MarkedP p;
  for (int l = 1; l <= 12; ++l) {
    const int qrsOn = b.on[l] > 0 ? b.on[l] : b.earliestOn;
    if (qrsOn <= 0) continue;
    const nlohmann::json* best = nullptr;
    for (const auto& w : leads[kLeadKeys[l - 1]]) {
      if (w["wave"] != "P") continue;
      const int on = To250(w["on"].get<int>()), off = To250(w["off"].get<int>());
      if (off <= qrsOn + 2 && on >= qrsOn - 125 && (!best || on > To250((*best)["on"].get<int>()))) best = &w;
    }
    if (!best) continue;
    const int on = To250((*best)["on"].get<int>()), off = To250((*best)["off"].get<int>());
    p.on = p.on == 0 ? on : std::min(p.on, on);
    p.off = std::max(p.off, off);
  }
  return p;
}

void ReadPMarks(const nlohmann::json& j, Marks& m) {
  for (const MarkedBeat& b : m.beats) m.pWaves.push_back(PBefore(j["leads"], b));
}

Marks ReadMarks(const fs::path& json) {
  std::ifstream f(json);
  const nlohmann::json j = nlohmann::json::parse(f);
  Marks m;
  ReadLabels(j, m);
  auto collect = [&](const nlohmann::json& lead) {
    for (const auto& w : lead) {
      if (w["wave"] != "QRS") continue;
      const int p = To250(w["peak"].get<int>());
      if (std::none_of(m.peaks.begin(), m.peaks.end(), [&](int q) { return std::abs(q - p) <= kTol; })) {
        m.peaks.push_back(p);
        m.peaks500.push_back(w["peak"].get<int>());
      }
      const int on = To250(w["on"].get<int>()), off = To250(w["off"].get<int>());
      m.spanLo = m.spanLo == 0 ? on : std::min(m.spanLo, on);
      m.spanHi = std::max(m.spanHi, off);
    }
  };
  collect(j["leads"]["ii"]);
  if (m.peaks.empty())
    for (const auto& [name, lead] : j["leads"].items()) collect(lead);
  std::sort(m.peaks.begin(), m.peaks.end());
  std::sort(m.peaks500.begin(), m.peaks500.end());
  for (int p : m.peaks) m.beats.push_back(BeatAt(j["leads"], p));
  ReadPMarks(j, m);
  m.spanLo -= kTol;
  m.spanHi += kTol;
  return m;
}

std::string Run(const std::string& cmd, int& rc) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    rc = -1;
    return out;
  }
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  rc = pclose(p);
  return out;
}

bool Near(const std::vector<int>& v, int x) {
  return std::any_of(v.begin(), v.end(), [&](int y) { return std::abs(x - y) <= kTol; });
}

// QRS detection against the marks of one record.
void Score(const Marks& m, const std::vector<int>& found, RecordResult& r) {
  r.marked = static_cast<int>(m.peaks.size());
  for (int p : m.peaks)
    if (Near(found, p)) ++r.truePos;
  for (int f : found)
    if (f >= m.spanLo && f <= m.spanHi) {
      ++r.detections;
      if (Near(m.peaks, f)) ++r.goodDetections;
    }
  if (!m.peaks.empty()) {
    r.firstFound = Near(found, m.peaks.front());
    r.lastFound = Near(found, m.peaks.back());
  }
}

std::vector<int> Peaks(const nlohmann::json& out) {
  std::vector<int> v;
  for (const auto& row : out["rows"])
    for (const auto& p : row["r_peaks"]) v.push_back(p.get<int>());
  return v;
}

const MarkedBeat* MatchingBeat(const Marks& m, int r) {
  const MarkedBeat* best = nullptr;
  int bestDist = kTol + 1;
  for (const auto& b : m.beats) {
    const int d = std::abs(b.peak - r);
    if (d < bestDist) best = &b, bestDist = d;
  }
  return best;
}

// Found minus marked, in ms; a point that was not found (0) is left out.
void AddError(ErrorStat& s, int found, int marked) {
  if (found > 0 && marked > 0) s.Add((found - marked) * kMsPerSample);
}

// QRS bounds of every cycle (class 3 left out) that lies on a marked beat.
void ScoreBounds(const Marks& m, const nlohmann::json& out, RecordResult& r) {
  if (!out.contains("rows")) return;
  for (const auto& row : out["rows"]) {
    if (!row.contains("cycles")) continue;
    for (const auto& c : row["cycles"]) {
      if (c["class"].get<int>() == kExcludedClass) continue;
      const MarkedBeat* b = MatchingBeat(m, c["r"].get<int>());
      if (!b) continue;
      ++r.matchedCycles;
      AddError(r.onset, c["qrs_on"].get<int>(), b->earliestOn);
      AddError(r.offset, c["qrs_off"].get<int>(), b->latestOff);
      for (int l = 1; l <= 12; ++l) {
        AddError(r.leadQn, c["leads_qn"][l - 1].get<int>(), b->on[l]);
        AddError(r.leadSt, c["leads_st"][l - 1].get<int>(), b->off[l]);
      }
    }
  }
}

// T end and QT of every cycle (class 3 left out) on a marked beat with a marked T; a QT of 0 (no T end
// found, the fallback end) is left out of the QT. The atrial-wave values of the record.
void ScoreRepolarisation(const Marks& m, const nlohmann::json& out, RepolResult& r) {
  const std::string stage = out.value("stage", "");
  if (stage != "stage2" && stage != "stage3" && stage != "stage4") return;
  for (const auto& row : out["rows"])
    for (const auto& c : row["cycles"]) {
      if (c["class"].get<int>() == kExcludedClass) continue;
      const MarkedBeat* b = MatchingBeat(m, c["r"].get<int>());
      if (!b || b->latestTOff == 0) continue;
      AddError(r.tEnd, c["t_end"].get<int>(), b->latestTOff);
      if (c["qt"].get<int>() > 0 && b->earliestOn > 0)
        r.qt.Add((c["qt"].get<int>() - (b->latestTOff - b->earliestOn)) * kMsPerSample);
    }
  r.atrialRate = out["atrial"]["rate"].get<int>();
  r.trepet = out["atrial"]["trepet"].get<int>();
  r.trepS = out["atrial"]["trep_s"].get<int>();
}

double MedianMarkedPR(const Marks& m) {
  std::vector<int> pr;
  for (std::size_t i = 0; i < m.beats.size(); ++i)
    if (m.pWaves[i].on > 0 && m.beats[i].earliestOn > m.pWaves[i].on) pr.push_back(m.beats[i].earliestOn - m.pWaves[i].on);
  if (pr.empty()) return 0;
  std::sort(pr.begin(), pr.end());
  const std::size_t n = pr.size();
  return kMsPerSample * (n % 2 ? pr[n / 2] : 0.5 * (pr[n / 2 - 1] + pr[n / 2]));
}

// Each cycle (class 3 left out) on a beat with a marked P: its PQ against the marked PR (earliest P
// onset to earliest QRS onset) and its P duration against the marked P (earliest onset to latest end).
void ScorePWaves(const Marks& m, const nlohmann::json& out, PWaveScore& s) {
  s.medianPR = MedianMarkedPR(m);
  if (!out.contains("p_waves") || !out.contains("rows")) return;
  const nlohmann::json& pw = out["p_waves"];
  s.present = true;
  s.refPQ = 1000 * pw["ref_pq"].get<double>();
  for (const auto& row : out["rows"]) {
    if (!row.contains("cycles")) continue;
    const int r = row["row"].get<int>();
    const nlohmann::json* prow = nullptr;
    for (const auto& pr : pw["rows"])
      if (pr["row"].get<int>() == r) prow = &pr;
    if (!prow) continue;
    const auto& cycles = row["cycles"];
    for (std::size_t k = 0; k < cycles.size() && k < (*prow)["cycles"].size(); ++k) {
      if (cycles[k]["class"].get<int>() == kExcludedClass) continue;
      const MarkedBeat* b = MatchingBeat(m, cycles[k]["r"].get<int>());
      if (!b) continue;
      const MarkedP& mp = m.pWaves[static_cast<std::size_t>(b - m.beats.data())];
      if (mp.on <= 0) continue;
      ++s.markedP;
      const double pq = 1000 * (*prow)["cycles"][k]["pq"].get<double>();
      const double pDur = 1000 * (*prow)["cycles"][k]["p_dur"].get<double>();
      if (pq > 0) {
        ++s.withPQ;
        s.pq.Add(pq - kMsPerSample * (b->earliestOn - mp.on));
      }
      if (pDur > 0) s.pDur.Add(pDur - kMsPerSample * (mp.off - mp.on));
    }
  }
}

// 60000 / the mean marked RR in ms (2 ms per sample of the marks).
double MarkedRate(const Marks& m) {
  if (m.peaks500.size() < 2) return 0;
  const double meanMs = 2.0 * (m.peaks500.back() - m.peaks500.front()) / (m.peaks500.size() - 1);
  return 60000.0 / meanMs;
}

RecordResult Analyse(const std::string& tool, const fs::path& archive, int exam, int record, const Marks& m) {
  RecordResult r;
  r.record = record;
  r.rhythm = m.rhythm;
  int rc = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // The conclusion comes from the default rule base the build compiles.
  const std::string text = Run("'" + tool + "' analyze '" + archive.string() + "' " + std::to_string(exam) +
                                   " --rules '" VELTRUM_DEFAULT_RULES_DIR "'", rc);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (rc != 0) {
    r.refused = true;
    return r;
  }
  const nlohmann::json out = nlohmann::json::parse(text);
  r.refused = out["failed"].get<bool>();
  Score(m, Peaks(out), r);
  ScoreBounds(m, out, r);
  ScoreRepolarisation(m, out, r.repol);
  r.heartRate = out.value("heart_rate", 0);
  r.markedRate = MarkedRate(m);
  ScorePWaves(m, out, r.p);
  r.out = out;
  return r;
}

void PrintHeader() {
  std::printf("mean errors per record in ms, found minus marked; cyc: cycles on a marked beat; HRref: from the marks\n");
  std::printf("%6s %6s %5s %5s %5s %5s %6s %5s | %7s %7s %7s %7s | %4s %6s | %8s\n", "record", "marked", "TP", "det",
              "first", "last", "refus", "cyc", "on", "off", "lead Qn", "lead ST", "HR", "HRref", "ms");
}

void PrintRow(const RecordResult& r) {
  std::printf("%6d %6d %5d %5d %5s %5s %6s %5d | %7.1f %7.1f %7.1f %7.1f | %4d %6.1f | %8.1f\n", r.record, r.marked,
              r.truePos, r.detections, r.firstFound ? "found" : "MISS", r.lastFound ? "found" : "MISS",
              r.refused ? "yes" : "", r.matchedCycles, r.onset.Mean(), r.offset.Mean(), r.leadQn.Mean(),
              r.leadSt.Mean(), r.heartRate, r.markedRate, r.ms);
}

struct Totals {
  int marked = 0, tp = 0, det = 0, good = 0, first = 0, last = 0, refused = 0, cycles = 0;
  double ms = 0;
  ErrorStat onset, offset, leadQn, leadSt, heartRate;
};

Totals Sum(const std::vector<RecordResult>& rs) {
  Totals t;
  for (const auto& r : rs) {
    t.marked += r.marked;
    t.tp += r.truePos;
    t.det += r.detections;
    t.good += r.goodDetections;
    t.first += r.firstFound;
    t.last += r.lastFound;
    t.refused += r.refused;
    t.cycles += r.matchedCycles;
    t.ms += r.ms;
    t.onset.Add(r.onset);
    t.offset.Add(r.offset);
    t.leadQn.Add(r.leadQn);
    t.leadSt.Add(r.leadSt);
    if (!r.refused && r.heartRate > 0 && r.markedRate > 0) t.heartRate.Add(r.heartRate - r.markedRate);
  }
  return t;
}

void PrintError(const char* what, const ErrorStat& s) {
  std::printf("  %-44s %8.1f %8.1f %8d\n", what, s.Mean(), s.SD(), s.n);
}

void PrintSummary(const std::vector<RecordResult>& rs) {
  const Totals t = Sum(rs);
  const int n = static_cast<int>(rs.size());
  std::printf("\nrecords %d, refused %d\n", n, t.refused);
  std::printf("QRS sensitivity %.2f %% (%d of %d marked)\n", t.marked ? 100.0 * t.tp / t.marked : 0.0, t.tp, t.marked);
  std::printf("QRS positive predictivity %.2f %% (%d of %d detections inside the marked span)\n",
              t.det ? 100.0 * t.good / t.det : 0.0, t.good, t.det);
  std::printf("first marked beat found %d of %d, last %d of %d\n", t.first, n, t.last, n);
  std::printf("\ncycles on a marked beat (class 3 left out): %d\n", t.cycles);
  std::printf("  %-44s %8s %8s %8s\n", "error, found minus marked", "mean", "SD", "count");
  PrintError("QRS onset X6 vs earliest onset of 12 leads, ms", t.onset);
  PrintError("QRS end QrsEnd vs latest end of 12 leads, ms", t.offset);
  PrintError("lead QRS onset Qn vs the lead's onset, ms", t.leadQn);
  PrintError("lead QRS end ST vs the lead's end, ms", t.leadSt);
  PrintError("heart rate Css vs 60000 / marked RR, per min", t.heartRate);
  std::printf("  %-44s %8.1f\n", "heart rate, mean absolute error, per min", t.heartRate.MeanAbs());
  std::printf("\ntime per record %.1f ms (whole veltrum-tool analyze run)\n", n ? t.ms / n : 0.0);
}

// The record's age and sex on the passport (the normal QT depends on them), and a name.
std::string PassportOptions(const Marks& m, int record) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::string o = " --name 'LUDB " + std::to_string(record) + "' --sex " + m.sex;
  if (m.age > 0) o += " --birth-year " + std::to_string(tm.tm_year + 1900 - m.age);
  return o;
}

// Flutter and fibrillation records have no T end a cardiologist marks with confidence: they are listed
// apart and left out of the T end and QT figures.
bool AtrialRhythm(const std::string& rhythm) {
  return rhythm.find("flutter") != std::string::npos || rhythm.find("fibrillation") != std::string::npos;
}

void PrintRepolarisation(const std::vector<int>& records, const std::vector<RecordResult>& rs) {
  std::printf("\nstage 2: T end Xt vs the latest marked T end of the 12 leads, QT vs latest T end minus earliest QRS"
              " onset (ms, found minus marked); atrial waves\n");
  std::printf("%6s %-28s %5s %7s %7s %5s %7s %7s | %5s %6s %6s\n", "record", "rhythm", "n", "T end", "SD", "nQT", "QT",
              "SD", "rate", "trepet", "trep_s");
  ErrorStat tEnd, qt;
  int sinusWithAtrial = 0, sinus = 0;
  auto row = [&](std::size_t i) {
    const RepolResult& p = rs[i].repol;
    std::printf("%6d %-28.28s %5d %7.1f %7.1f %5d %7.1f %7.1f | %5d %6d %6d\n", records[i], rs[i].rhythm.c_str(),
                p.tEnd.n, p.tEnd.Mean(), p.tEnd.SD(), p.qt.n, p.qt.Mean(), p.qt.SD(), p.atrialRate, p.trepet, p.trepS);
  };
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (AtrialRhythm(rs[i].rhythm)) continue;
    row(i);
    tEnd.Add(rs[i].repol.tEnd);
    qt.Add(rs[i].repol.qt);
    ++sinus;
    sinusWithAtrial += rs[i].repol.trepet > 0;
  }
  std::printf("flutter and fibrillation records:\n");
  for (std::size_t i = 0; i < rs.size(); ++i)
    if (AtrialRhythm(rs[i].rhythm)) row(i);
  std::printf("\nwithout flutter and fibrillation (%d records; tolerance of QT: mean 25 ms, SD 30 ms)\n", sinus);
  std::printf("  %-44s %8s %8s %8s\n", "error, found minus marked", "mean", "SD", "count");
  PrintError("T end Xt vs latest marked T end of 12 leads, ms", tEnd);
  PrintError("QT (Xt - X6) vs marked QT, ms", qt);
  std::printf("  records with an accepted atrial-wave search: %d of %d\n", sinusWithAtrial, sinus);
}

// ---- P waves and PQ ----

struct PWaveTotals {
  int records = 0, withRefPQ = 0, markedP = 0, withPQ = 0;
  ErrorStat pq, pDur, refPQ;
};

PWaveTotals SumPWaves(const std::vector<RecordResult>& rs, bool atrial) {
  PWaveTotals t;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const PWaveScore& s = rs[i].p;
    if (AtrialRhythm(rs[i].rhythm) != atrial || !s.present) continue;
    ++t.records;
    t.markedP += s.markedP;
    t.withPQ += s.withPQ;
    t.pq.Add(s.pq);
    t.pDur.Add(s.pDur);
    if (s.refPQ > 0) {
      ++t.withRefPQ;
      if (s.medianPR > 0) t.refPQ.Add(s.refPQ - s.medianPR);
    }
  }
  return t;
}

void PrintPWaveTotals(const char* title, const PWaveTotals& t) {
  std::printf("\n%s: %d records, %d with a RefPQ\n", title, t.records, t.withRefPQ);
  std::printf("  share of marked P waves (cycles on a beat with a marked P) with a PQ: %.1f %% (%d of %d)\n",
              t.markedP ? 100.0 * t.withPQ / t.markedP : 0.0, t.withPQ, t.markedP);
  std::printf("  %-44s %8s %8s %8s\n", "error, found minus marked", "mean", "SD", "count");
  PrintError("CyclePQ vs marked PR, ms", t.pq);
  PrintError("CyclePDur vs marked P, ms", t.pDur);
  PrintError("RefPQ vs median marked PR, ms (per record)", t.refPQ);
}

void PrintPWaveSummary(const std::vector<RecordResult>& rs) {
  std::printf("\nP waves and PQ\n");
  if (std::none_of(rs.begin(), rs.end(), [](const RecordResult& r) { return r.p.present; })) {
    std::printf("  no record printed p_waves: the analysis does not reach the P-wave step of stage 4\n");
    return;
  }
  std::printf("%6s %5s %5s %8s %8s %8s %8s  %s\n", "record", "P", "PQ", "PQ err", "P err", "RefPQ", "med PR", "");
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const PWaveScore& s = rs[i].p;
    if (!s.present) continue;
    std::printf("%6d %5d %5d %8.1f %8.1f %8.0f %8.0f  %s\n", rs[i].record, s.markedP, s.withPQ, s.pq.Mean(),
                s.pDur.Mean(), s.refPQ, s.medianPR, AtrialRhythm(rs[i].rhythm) ? "atrial fibrillation/flutter" : "");
  }
  PrintPWaveTotals("without atrial fibrillation or flutter", SumPWaves(rs, false));
  PrintPWaveTotals("atrial fibrillation or flutter", SumPWaves(rs, true));
}
#include "accuracy_stage3.h"
#include "accuracy_avg_complex.h"
#include "accuracy_stage4.h"
#include "accuracy_statements.h"
#include "accuracy_axis.h"
#include "accuracy_qt.h"

}  // namespace

int main(int argc, char** argv) {
  const std::string tool = argc > 1 ? argv[1] : VELTRUM_TOOL_PATH;
  const fs::path data = argc > 2 ? fs::path(argv[2]) : fs::path(VELTRUM_SHARED_DATA) / "ludb";
  const fs::path archive = fs::temp_directory_path() / ("veltrum_accuracy_" + std::to_string(::getpid()));
  fs::remove_all(archive);
  std::vector<int> records;
  for (int n = 1; n <= 1000; ++n)
    if (fs::exists(data / (std::to_string(n) + ".hea"))) records.push_back(n);
  int rc = 0;
  Run("'" + tool + "' make-archive '" + archive.string() + "' --size " + std::to_string(records.size() + 1), rc);
  if (rc != 0) {
    std::cerr << "make-archive failed\n";
    return 1;
  }
  std::vector<RecordResult> results;
  std::vector<stage3::Result> results3;
  std::vector<avg_complex::Result> resultsAvg;
  std::vector<stage4::Result> results4;
  std::vector<statements::Result> resultsStatements;
  std::vector<axis_check::Result> resultsAxis;
  std::vector<qt_check::Result> resultsQT;
  PrintHeader();
  for (int record : records) {
    const fs::path hea = data / (std::to_string(record) + ".hea");
    const Marks m = ReadMarks(data / (std::to_string(record) + ".json"));
    const std::string num = Run("'" + tool + "' import-wfdb '" + archive.string() + "' '" + hea.string() + "'" +
                                    PassportOptions(m, record), rc);
    RecordResult r;
    if (rc != 0) {
      r.record = record;
      r.refused = true;
      r.marked = static_cast<int>(m.peaks.size());
    } else {
      r = Analyse(tool, archive, std::atoi(num.c_str()), record, m);
    }
    PrintRow(r);
    stage3::Result r3;
    if (r.out.is_object()) stage3::Score(data / (std::to_string(record) + ".json"), m, r.out, r3);
    results3.push_back(r3);
    avg_complex::Result ra;
    if (r.out.is_object()) avg_complex::Score(data / (std::to_string(record) + ".json"), m, r.out, ra);
    resultsAvg.push_back(ra);
    stage4::Result r4;
    if (r.out.is_object()) stage4::Score(data / (std::to_string(record) + ".json"), m, r.out, r4);
    results4.push_back(r4);
    resultsStatements.push_back(statements::Score(hea, r.out));
    if (!resultsStatements.back().paced)
      resultsQT.push_back(qt_check::Score(record, r3.marked_.qt, r.markedRate, r4.found.qt, resultsStatements.back()));
    axis_check::Result ax;
    if (r.out.is_object()) axis_check::Score(hea, r.out, ax);
    resultsAxis.push_back(ax);
    r.out = nullptr;
    results.push_back(r);
  }
  PrintSummary(results);
  PrintRepolarisation(records, results);
  PrintPWaveSummary(results);
  stage3::PrintSummary(records, results3);
  avg_complex::PrintSummary(results, resultsAvg);
  stage4::PrintSummary(records, results3, results4);
  axis_check::PrintSummary(records, resultsAxis);
  statements::PrintSummary(records, resultsStatements);
  qt_check::PrintSummary(resultsQT);
  fs::remove_all(archive);
  return 0;
}
