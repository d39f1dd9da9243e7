/*
 * Compares the stage-4 measurement record with the marks and prints three tables. Score fills one
 * Result per record from the analysis JSON, and a record that did not get that far keeps present
 * false and is skipped by the tables. PrintSummary then runs over vectors matched by index:
 * records, the stage-3 results and the stage-4 results must have the same order and length. The
 * marked medians are not computed here but read from the stage-3 results, so stage3::Score has to
 * run on a record before its intervals are printed.
 */
#pragma once
// accuracy, stage 4: the ECG's intervals of the measurement record (P TC[0][24], PR 25, QRS 28, QT 29 as
// analyze prints them in "global") against the record's marked medians, zero values counted apart
// (fibrillation, flutter and complete block have no P and PQ); the axis class Tp0[2] against the header's
// axis label with the median angle TC[0][16] per label; the rhythm code Tp0[6] against the rhythm label,
// with the heart-rate class Tp0[32]. Included by accuracy.cpp after accuracy_stage3.h (its includes at the
// top of accuracy.cpp).
namespace stage4 {
// (inside the anonymous namespace of accuracy.cpp)

struct Result {
  bool present = false;  // the run reached stage 4
  stage3::Globals found;
  std::string axisLabel;  // "" when the header gives none
  std::string rhythmLabel;
  int axis = 0, rhythm = 0, rate = 0;
  double axisDeg = 0;
};

// Cuts the common prefix, so "Electric axis of the heart: normal." becomes "normal."; a label
// without the prefix is returned whole, a missing one as "".
std::string AxisLabel(const nlohmann::json& marks) {
  std::string l = marks["labels"].value("Electric axis of the heart", "");
  const std::string prefix = "Electric axis of the heart: ";
  if (l.rfind(prefix, 0) == 0) l = l.substr(prefix.size());
  return l;
}

void Score(const fs::path& marksJson, const Marks& m, const nlohmann::json& out, Result& r) {
  if (out.value("stage", "") != "stage4" || !out.contains("cur_meas")) return;
  r.present = true;
  r.rhythmLabel = m.rhythm;
  const auto& g = out["global"];
  // A null interval becomes 0, which PrintIntervals later counts as a zero instead of an error.
  const auto val = [](const nlohmann::json& v) { return v.is_null() ? 0.0 : v.get<double>(); };
  r.found = {val(g["p_ms"]), val(g["pr_ms"]), val(g["qrs_ms"]), val(g["qt_ms"])};
  const auto& tp0 = out["cur_meas"]["tp0"];
  r.axis = tp0["ftAxis"].get<int>();
  r.rhythm = tp0["ftRhythm"].get<int>();
  r.rate = tp0["ftBradyTachy"].get<int>();
  r.axisDeg = out["cur_meas"]["tc"][0]["pmAxis"].get<double>();
  std::ifstream f(marksJson);
  r.axisLabel = AxisLabel(nlohmann::json::parse(f));
}

// Takes any string type with a Str() method and converts its Windows-1251 text to UTF-8 for
// printing.
template <typename Fixed>
std::string Name(const Fixed& s) {
  return veltrum::codepage::Ansi1251ToUtf8(s.Str());
}

// One interval's sums over the records; a record goes either into err or into the zero list, not
// both.
struct IntervalTotals {
  ErrorStat err;
  int zero = 0;           // found 0 with a marked value
  std::vector<int> zeroRecords;
};

void PrintIntervals(const std::vector<int>& records, const std::vector<stage3::Result>& r3, const std::vector<Result>& rs) {
  const char* names[4] = {"P duration TC[0][24]", "PR TC[0][25]", "QRS TC[0][28]", "QT TC[0][29]"};
  // Mean and SD limits in ms; the rows keep the order of names, f and m, since one index k
  // addresses all four.
  const double tol[4][2] = {{10, 15}, {10, 10}, {10, 10}, {25, 30}};
  IntervalTotals t[4];
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (!rs[i].present) continue;
    const double f[4] = {rs[i].found.p, rs[i].found.pr, rs[i].found.qrs, rs[i].found.qt};
    const double m[4] = {r3[i].marked_.p, r3[i].marked_.pr, r3[i].marked_.qrs, r3[i].marked_.qt};
    for (int k = 0; k < 4; ++k) {
      // Without a marked value there is nothing to compare, so the record counts neither as an
      // error nor as a zero.
      if (m[k] <= 0) continue;
      if (f[k] > 0) {
        // Found 172 against marked 160 adds +12; a found 0 would add -160 and distort mean and SD,
        // hence the separate branch.
        t[k].err.Add(f[k] - m[k]);
      } else {
        ++t[k].zero;
        t[k].zeroRecords.push_back(records[i]);
      }
    }
  }
  std::printf("\nstage 4: intervals of the measurement record against the marked medians per record (ms; tolerance "
              "mean / SD; zero: records with a marked value where the record has 0)\n");
  std::printf("  %-22s %8s %8s %6s   %11s %8s  %s\n", "interval", "mean", "SD", "count", "tolerance", "", "zero");
  for (int k = 0; k < 4; ++k) {
    const ErrorStat& s = t[k].err;
    std::string zeros;
    for (int n : t[k].zeroRecords) zeros.append(" ").append(std::to_string(n));
    // Both limits must hold: for PR a mean of -8 with an SD of 12 is "outside", because 12 exceeds
    // 10.
    std::printf("  %-22s %8.1f %8.1f %6d   %5.0f / %-5.0f %-8s %d:%s\n", names[k], s.Mean(), s.SD(), s.n, tol[k][0],
                tol[k][1], std::fabs(s.Mean()) <= tol[k][0] && s.SD() <= tol[k][1] ? "within" : "outside", t[k].zero,
                zeros.c_str());
  }
}

void PrintAxis(const std::vector<Result>& rs) {
  std::map<std::string, std::vector<int>> rows;  // label -> count per Tp0[2] 0..8
  std::map<std::string, std::vector<double>> angles;
  for (const Result& r : rs) {
    if (!r.present) continue;
    const std::string label = r.axisLabel.empty() ? "(none)" : r.axisLabel;
    auto& counts = rows[label];
    // Creates nine zero counts when the label is first seen and changes nothing afterwards.
    counts.resize(9);
    // A class outside 0..8 gets no column, but its angle still enters the label's median.
    if (r.axis >= 0 && r.axis <= 8) ++counts[static_cast<std::size_t>(r.axis)];
    angles[label].push_back(r.axisDeg);
  }
  std::printf("\nstage 4: axis label of the header against Tp0[2] (records), median TC[0][16] per label\n");
  std::printf("  %-26s", "label \\ Tp0[2]");
  for (int k = 0; k <= 8; ++k) std::printf(" %12s", k == 0 ? "0" : Name(veltrum::AxisNames()[k]).c_str());
  std::printf(" %9s\n", "median°");
  for (const auto& [label, counts] : rows) {
    std::printf("  %-26.26s", label.c_str());
    for (int c : counts) std::printf(" %12d", c);
    // rows and angles are filled together, so each label here has at least one angle.
    std::printf(" %9.0f\n", stage3::Median(angles[label]));
  }
}

void PrintRhythm(const std::vector<Result>& rs) {
  std::map<std::string, std::map<int, int>> rows;
  std::map<std::string, std::map<int, int>> rates;
  // Only the codes that occur become columns; the sorted set gives the heading and the rows the
  // same order.
  std::set<int> codes;
  for (const Result& r : rs) {
    if (!r.present) continue;
    ++rows[r.rhythmLabel][r.rhythm];
    ++rates[r.rhythmLabel][r.rate];
    codes.insert(r.rhythm);
  }
  std::printf("\nstage 4: rhythm label against Tp0[6] (records); Tp0[32] 1 normal, 2 bradycardia, 3 tachycardia\n");
  std::printf("  %-34s", "label \\ Tp0[6]");
  // The code indexes the name table directly, so it must lie within that table.
  for (int k : codes) std::printf(" %11s", Name(veltrum::RhythmNames()[k]).c_str());
  std::printf("  %s\n", "Tp0[32] 1/2/3");
  for (const auto& [label, counts] : rows) {
    std::printf("  %-34.34s", label.c_str());
    for (int k : codes) std::printf(" %11d", counts.count(k) ? counts.at(k) : 0);
    const auto& rt = rates[label];
    // Absent classes print as 0; records with a class other than 1, 2 or 3 do not show in these
    // three numbers.
    const auto at = [&rt](int k) { return rt.count(k) ? rt.at(k) : 0; };
    std::printf("  %d/%d/%d\n", at(1), at(2), at(3));
  }
}

void PrintSummary(const std::vector<int>& records, const std::vector<stage3::Result>& r3, const std::vector<Result>& rs) {
  // Also true for an empty list, so the message then replaces the tables.
  if (std::none_of(rs.begin(), rs.end(), [](const Result& r) { return r.present; })) {
    std::printf("\nstage 4: no record printed the measurement record after stage 4\n");
    return;
  }
  PrintIntervals(records, r3, rs);
  PrintAxis(rs);
  PrintRhythm(rs);
}

}  // namespace stage4
