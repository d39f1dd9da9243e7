#pragma once
// accuracy, QTc: the short and long QTc statements against the QTc of the marks, and the ECG's QT against
// the marked QT. The marked QT of a record is the span of the stage-3 table (latest T end minus earliest
// QRS onset over the 12 leads, median over the marked beats), corrected by Hodges (QT + 1.75 ms per beat/min
// above 60) with the marked rate (60000 / mean marked RR). The limits are those of the rule base: short at
// 360 ms and below (52), long from 450 ms in men and children and from 460 ms in women (37), 500 ms (40).
// Paced records are left out, as in the statement table. Included by accuracy.cpp after accuracy_statements.h
// (its includes at the top of accuracy.cpp).
namespace qt_check {
// (inside the anonymous namespace of accuracy.cpp)

struct Result {
  int record = 0;
  double markedQTc = 0;  // ms; 0 without a marked QT or rate
  double qtError = 0;    // TC[0][29] minus the marked QT, ms
  bool hasQT = false;    // the ECG's QT and the marked QT are both above 0
  bool markedShort = false, markedLong = false, statedShort = false, statedLong = false;
};

double Hodges(double qtMs, double rate) { return qtMs + 1.75 * (rate - 60); }

Result Score(int record, double markedQT, double markedRate, double foundQT, const statements::Result& s) {
  Result r;
  r.record = record;
  if (markedQT > 0 && markedRate > 0) {
    r.markedQTc = Hodges(markedQT, markedRate);
    const bool woman = s.header.sex == "F" && s.header.age >= 16;
    r.markedShort = r.markedQTc <= 360;
    r.markedLong = r.markedQTc >= (woman ? 460 : 450);
  }
  r.hasQT = markedQT > 0 && foundQT > 0;
  if (r.hasQT) r.qtError = foundQT - markedQT;
  r.statedShort = s.stated.count(52) > 0;
  r.statedLong = s.stated.count(37) > 0 || s.stated.count(40) > 0;
  return r;
}

// "record(QTc)" for each record of the list, the marked QTc in whole ms.
std::string WithQTc(const std::vector<const Result*>& rs) {
  std::string s;
  for (const Result* r : rs) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d(%.0f)", s.empty() ? "" : " ", r->record, r->markedQTc);
    s += buf;
  }
  return s;
}

void PrintAgreement(const char* what, const std::vector<Result>& rs, bool Result::*marked, bool Result::*stated) {
  std::vector<const Result*> markedOnly, statedOnly, both;
  for (const Result& r : rs) {
    if (r.*marked && r.*stated) both.push_back(&r);
    else if (r.*marked) markedOnly.push_back(&r);
    else if (r.*stated) statedOnly.push_back(&r);
  }
  std::printf("  %-46s marked %3zu, stated %3zu, both %3zu\n", what, markedOnly.size() + both.size(),
              statedOnly.size() + both.size(), both.size());
  std::printf("    stated, the marks' QTc within the limits: %s\n", WithQTc(statedOnly).c_str());
  std::printf("    the marks' QTc beyond the limit, not stated: %s\n", WithQTc(markedOnly).c_str());
}

void PrintSummary(const std::vector<Result>& rs) {
  std::vector<double> qtc;
  ErrorStat qt;
  for (const Result& r : rs) {
    if (r.markedQTc > 0) qtc.push_back(r.markedQTc);
    if (r.hasQT) qt.Add(r.qtError);
  }
  std::sort(qtc.begin(), qtc.end());
  std::printf("\nQTc statements against the marks' QTc (Hodges on latest T end minus earliest QRS onset, median over "
              "the marked beats, at the marked rate; paced records left out): %zu records with a marked QTc\n",
              qtc.size());
  if (!qtc.empty())
    std::printf("  marked QTc, ms: lowest %.0f, median %.0f, highest %.0f\n", qtc.front(), stage3::Median(qtc),
                qtc.back());
  PrintAgreement("short QTc (52; marks <= 360 ms)", rs, &Result::markedShort, &Result::statedShort);
  PrintAgreement("long QTc (37, 40; marks >= 450 ms, women 460)", rs, &Result::markedLong, &Result::statedLong);
  std::printf("  %-44s %8s %8s %8s\n", "error, found minus marked", "mean", "SD", "count");
  PrintError("QT TC[0][29] vs latest T end - earliest QRS on", qt);
}

}  // namespace qt_check
