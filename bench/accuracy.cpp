// accuracy: imports every record of the annotated set into a fresh archive with veltrum-tool, analyses
// each and prints a table against the cardiologists' marks: QRS detection sensitivity and positive
// predictivity within 150 ms of the marked QRS peaks (only inside the marked span), the first and last
// marked beats found or missed, refusals, and the time per record. Further columns (wave boundaries,
// findings) go into RecordResult and the two table printers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kTol = 37;  // 150 ms at 250 Hz

struct Marks {
  std::vector<int> peaks;  // 1-based samples at 250 Hz, lead ii (the union over leads when ii has none)
  int spanLo = 0, spanHi = 0;
};

struct RecordResult {
  int record = 0;
  bool refused = false;
  int marked = 0, truePos = 0, detections = 0, goodDetections = 0;
  bool firstFound = false, lastFound = false;
  double ms = 0;
};

int To250(int mark500) { return mark500 / 2 + 1; }

Marks ReadMarks(const fs::path& json) {
  std::ifstream f(json);
  const nlohmann::json j = nlohmann::json::parse(f);
  Marks m;
  auto collect = [&](const nlohmann::json& lead) {
    for (const auto& w : lead) {
      if (w["wave"] != "QRS") continue;
      const int p = To250(w["peak"].get<int>());
      if (std::none_of(m.peaks.begin(), m.peaks.end(), [&](int q) { return std::abs(q - p) <= kTol; }))
        m.peaks.push_back(p);
      const int on = To250(w["on"].get<int>()), off = To250(w["off"].get<int>());
      m.spanLo = m.spanLo == 0 ? on : std::min(m.spanLo, on);
      m.spanHi = std::max(m.spanHi, off);
    }
  };
  collect(j["leads"]["ii"]);
  if (m.peaks.empty())
    for (const auto& [name, lead] : j["leads"].items()) collect(lead);
  std::sort(m.peaks.begin(), m.peaks.end());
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

RecordResult Analyse(const std::string& tool, const fs::path& archive, int exam, int record, const Marks& m) {
  RecordResult r;
  r.record = record;
  int rc = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const std::string text = Run("'" + tool + "' analyze '" + archive.string() + "' " + std::to_string(exam), rc);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (rc != 0) {
    r.refused = true;
    return r;
  }
  const nlohmann::json out = nlohmann::json::parse(text);
  r.refused = out["failed"].get<bool>();
  Score(m, Peaks(out), r);
  return r;
}

void PrintHeader() {
  std::printf("%6s %6s %6s %6s %6s %6s %6s %8s\n", "record", "marked", "TP", "det", "first", "last", "refus", "ms");
}

void PrintRow(const RecordResult& r) {
  std::printf("%6d %6d %6d %6d %6s %6s %6s %8.1f\n", r.record, r.marked, r.truePos, r.detections,
              r.firstFound ? "found" : "MISS", r.lastFound ? "found" : "MISS", r.refused ? "yes" : "", r.ms);
}

void PrintSummary(const std::vector<RecordResult>& rs) {
  int marked = 0, tp = 0, det = 0, good = 0, first = 0, last = 0, refused = 0;
  double ms = 0;
  for (const auto& r : rs) {
    marked += r.marked;
    tp += r.truePos;
    det += r.detections;
    good += r.goodDetections;
    first += r.firstFound;
    last += r.lastFound;
    refused += r.refused;
    ms += r.ms;
  }
  const int n = static_cast<int>(rs.size());
  std::printf("\nrecords %d, refused %d\n", n, refused);
  std::printf("QRS sensitivity %.2f %% (%d of %d marked)\n", marked ? 100.0 * tp / marked : 0.0, tp, marked);
  std::printf("QRS positive predictivity %.2f %% (%d of %d detections inside the marked span)\n",
              det ? 100.0 * good / det : 0.0, good, det);
  std::printf("first marked beat found %d of %d, last %d of %d\n", first, n, last, n);
  std::printf("time per record %.1f ms (whole veltrum-tool analyze run)\n", n ? ms / n : 0.0);
}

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
  PrintHeader();
  for (int record : records) {
    const fs::path hea = data / (std::to_string(record) + ".hea");
    const std::string num = Run("'" + tool + "' import-wfdb '" + archive.string() + "' '" + hea.string() + "'", rc);
    const Marks m = ReadMarks(data / (std::to_string(record) + ".json"));
    RecordResult r;
    if (rc != 0) {
      r.record = record;
      r.refused = true;
      r.marked = static_cast<int>(m.peaks.size());
    } else {
      r = Analyse(tool, archive, std::atoi(num.c_str()), record, m);
    }
    PrintRow(r);
    results.push_back(r);
  }
  PrintSummary(results);
  fs::remove_all(archive);
  return 0;
}
