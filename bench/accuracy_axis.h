#pragma once
// accuracy, axis: the measured QRS axis (TC[0][16], from the net amplitudes R − max(S, Q) of I and III)
// against a check of ours, the axis of the net QRS areas of leads I and aVF of an averaged complex, and
// both against the cardiologists' axis label. The averaged complex is built here from the record's own
// signal: the cycles of the analysis (class 3 left out) aligned on their R, from the median QRS onset to
// the median QRS end of those cycles; the area is taken above the level at the onset. Einthoven's
// triangle gives I = E·cos θ and aVF = E·(√3/2)·sin θ, so θ = atan2(2·aVF / √3, I).
// Included by accuracy.cpp after accuracy_stage4.h (its includes at the top of accuracy.cpp).

namespace axis_check {
// (inside the anonymous namespace of accuracy.cpp)

constexpr int kLeadI = 0, kLeadAvf = 5;   // channels of the .dat file
constexpr int kSamples = 2500, kLeads = 12;
constexpr double kUnitsPerMm = 10;        // 100 units per mV
constexpr double kBorderline = 5;         // degrees from a class bound that make an angle borderline

struct Result {
  bool present = false;
  std::string label;       // the header's axis class: normal, vertical, horizontal, left/right axis deviation
  double measured = 0;     // TC[0][16]
  int measuredClass = 0;   // Tp0[2]
  double area = 0;         // degrees, from the areas
  bool areaValid = false;
};

// The label's class from an angle, with the bounds of the axis classes of the analysis: right from +91,
// vertical +70..+90, normal +31..+69, horizontal 0..+30, left below 0.
std::string ClassOfAngle(double deg) {
  const double a = std::nearbyint(deg);
  if (a >= 91 || a < -90) return "right axis deviation";
  if (a >= 70) return "vertical";
  if (a >= 31) return "normal";
  if (a >= 0) return "horizontal";
  return "left axis deviation";
}

// The label's class from the axis class Tp0[2] (8, SI-SII-SIII, reads as none of them).
std::string ClassOfCode(int code) {
  switch (code) {
    case 1: case 2: return "right axis deviation";
    case 3: return "vertical";
    case 4: return "normal";
    case 5: return "horizontal";
    case 6: case 7: return "left axis deviation";
    default: return "SI-SII-SIII";
  }
}

// Within kBorderline degrees of a bound of the class bounds above.
bool Borderline(double deg) {
  const double bounds[] = {-90, 0, 30.5, 69.5, 90.5};
  return std::any_of(std::begin(bounds), std::end(bounds), [&](double b) { return std::fabs(deg - b) <= kBorderline; });
}

std::vector<std::int16_t> ReadSignal(const fs::path& dat) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(kSamples * kLeads), 0);
  std::ifstream f(dat, std::ios::binary);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(std::int16_t)));
  if (f.gcount() != static_cast<std::streamsize>(v.size() * sizeof(std::int16_t))) return {};
  return v;
}

double MedianOf(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Net QRS areas of I and aVF (mm·samples) of the averaged complex; false when no cycle can be used.
bool NetAreas(const std::vector<std::int16_t>& sig, const nlohmann::json& out, double& areaI, double& areaF) {
  std::vector<int> rPos, on, off;
  for (const auto& row : out["rows"]) {
    if (!row.contains("cycles")) continue;
    for (const auto& c : row["cycles"]) {
      if (c["class"].get<int>() == kExcludedClass) continue;
      const int r = c["r"].get<int>(), a = c["qrs_on"].get<int>(), b = c["qrs_off"].get<int>();
      if (a <= 0 || b <= a || r < a || r > b) continue;
      rPos.push_back(r);
      on.push_back(a - r);
      off.push_back(b - r);
    }
    break;  // the first row holds the 12 leads of these records
  }
  if (rPos.empty()) return false;
  const int from = static_cast<int>(std::nearbyint(MedianOf(on))), to = static_cast<int>(std::nearbyint(MedianOf(off)));
  std::vector<double> avgI(static_cast<std::size_t>(to - from + 1), 0.0), avgF(avgI.size(), 0.0);
  int used = 0;
  for (int r : rPos) {
    if (r + from < 1 || r + to > kSamples) continue;
    ++used;
    for (int k = from; k <= to; ++k) {
      const std::size_t s = static_cast<std::size_t>(r + k - 1);  // 1-based sample to 0-based
      avgI[static_cast<std::size_t>(k - from)] += sig[s * kLeads + kLeadI];
      avgF[static_cast<std::size_t>(k - from)] += sig[s * kLeads + kLeadAvf];
    }
  }
  if (used == 0) return false;
  areaI = areaF = 0;
  for (std::size_t k = 0; k < avgI.size(); ++k) {
    areaI += (avgI[k] - avgI[0]) / used / kUnitsPerMm;
    areaF += (avgF[k] - avgF[0]) / used / kUnitsPerMm;
  }
  return true;
}

void Score(const fs::path& hea, const nlohmann::json& out, Result& r) {
  if (out.value("stage", "") != "stage4" || !out.contains("cur_meas")) return;
  fs::path json = hea;
  json.replace_extension(".json");
  std::ifstream f(json);
  r.label = stage4::AxisLabel(nlohmann::json::parse(f));
  r.present = true;
  r.measured = out["cur_meas"]["tc"][0]["pmAxis"].get<double>();
  r.measuredClass = out["cur_meas"]["tp0"]["ftAxis"].get<int>();
  fs::path dat = hea;
  dat.replace_extension(".dat");
  const std::vector<std::int16_t> sig = ReadSignal(dat);
  double areaI = 0, areaF = 0;
  if (sig.empty() || !NetAreas(sig, out, areaI, areaF)) return;
  r.areaValid = true;
  r.area = std::atan2(2 * areaF / std::sqrt(3.0), areaI) * 180 / M_PI;
}

// Signed difference of two angles in degrees, in (-180, 180].
double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

void PrintSummary(const std::vector<int>& records, const std::vector<Result>& rs) {
  int labelled = 0, agreeMeasured = 0, agreeArea = 0, agreeBoth = 0;
  ErrorStat diff;
  std::printf("\naxis: measured TC[0][16] (class Tp0[2]) against the net-area axis of I and aVF of the averaged "
              "complex and the header's class; records where any of the three differ (* = within %.0f degrees of a "
              "class bound)\n", kBorderline);
  std::printf("  %6s %-22s %9s %-22s %9s %-22s %8s\n", "record", "label", "measured", "its class", "area", "its class",
              "m - a");
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const Result& r = rs[i];
    if (!r.present || !r.areaValid) continue;
    diff.Add(AngleDiff(r.measured, r.area));
    const std::string mc = ClassOfCode(r.measuredClass), ac = ClassOfAngle(r.area);
    if (!r.label.empty()) {
      ++labelled;
      agreeMeasured += mc == r.label;
      agreeArea += ac == r.label;
      agreeBoth += mc == r.label && ac == r.label;
    }
    if (mc == ac && (r.label.empty() || mc == r.label)) continue;
    std::printf("  %6d %-22.22s %8.0f%s %-22.22s %8.0f%s %-22.22s %8.0f\n", records[i],
                r.label.empty() ? "(none)" : r.label.c_str(), r.measured, Borderline(r.measured) ? "*" : " ",
                mc.c_str(), r.area, Borderline(r.area) ? "*" : " ", ac.c_str(), AngleDiff(r.measured, r.area));
  }
  std::printf("  measured minus area axis: mean %.1f, SD %.1f degrees over %d records\n", diff.Mean(), diff.SD(), diff.n);
  std::printf("  class agreement with the header on %d labelled records: measured %s, area axis %s, both %s\n", labelled,
              statements::Percent(agreeMeasured, labelled).c_str(), statements::Percent(agreeArea, labelled).c_str(),
              statements::Percent(agreeBoth, labelled).c_str());
}

}  // namespace axis_check
