#pragma once
// The synthetic ECGs whose conclusion with the default rule base is checked whole: each case is a set of
// generator options and an expected conclusion file (conclusions/<name>.txt, UTF-8, one line per line)
// written from the clinical criteria of the rule base and the generator's truth. A case runs as a user
// would: a fresh archive, `veltrum-tool synth`, `veltrum-tool analyze` with the default base, and the
// conclusion file t_zakl.txt (code page 1251, CR LF) compared byte for byte. Shared by the end-to-end
// test and the bench/conclusions report.
//
// Every case is a man of 50 (the generator's default rhythm is sinus at 75/min). The QTc of the beats
// keeps the Hodges QTc (QT + 1.75 ms per beat/min above 60) between 400 and 440 ms, inside the normal
// 390..450 ms of a man.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace veltrum::conclusions {

namespace fs = std::filesystem;

struct ConclusionCase {
  const char* name;                 ///< conclusions/<name>.txt
  std::vector<const char*> synth;   ///< options of veltrum-tool synth
};

/// The cases that the analysis reaches: the end-to-end test checks them. Most sinus beats take a P of
/// 80 ms; sinus_75_p100 keeps the default beat (P 100 ms).
inline const std::vector<ConclusionCase>& CheckedCases() {
  static const std::vector<ConclusionCase> cases = {
      // 75/min, Hodges QTc 385 + 26 = 411 ms.
      {"sinus_75", {"--hr", "75", "--qtc", "0.43", "--p-ms", "80"}},
      // The default sinus beat at 75/min: its P of 100 ms is measured as drawn, below the 110 ms of 93.
      {"sinus_75_p100", {"--hr", "75", "--qtc", "0.43"}},
      // 50/min: 438 - 17.5 = 421 ms.
      {"sinus_bradycardia_50", {"--hr", "50", "--qtc", "0.40", "--p-ms", "80"}},
      // 110/min (136 samples): 325 + 87.5 = 412 ms.
      {"sinus_tachycardia_110", {"--hr", "110", "--qtc", "0.44", "--p-ms", "80"}},
      // Controlled rate of 80/min on average. Stage 4 codes a cycle after a shorter interval as a
      // supraventricular extrasystole; under fibrillation the rule base states none.
      {"atrial_fibrillation", {"--fib", "--hr", "80", "--qtc", "0.43"}},
      {"av_block_1", {"--pr-ms", "240", "--qtc", "0.43"}},
      {"left_bundle_branch_block", {"--bbb", "left", "--qrs-ms", "140", "--qtc", "0.43"}},
      {"right_bundle_branch_block", {"--bbb", "right", "--qrs-ms", "140", "--qtc", "0.43"}},
      // Statements 82, 95, 96 and 97 explain themselves: the expected files hold the lines of the
      // conditions that made them hold.
      // Sokolow-Lyon 42 mm (over 35) at 50 years.
      {"left_ventricular_hypertrophy", {"--lvh-mm", "42", "--qtc", "0.43", "--p-ms", "80"}},
      // +2 mm in II, so II, III, aVF +2 and aVR, aVL -1 (reciprocal in aVL).
      {"st_elevation_inferior",
       {"--st-form", "horizontal", "--st-level", "20", "--st-leads", "2", "--qtc", "0.43", "--p-ms", "80"}},
      // +3 mm in V1-V4 (the V2-V3 limit of a man from 40 years is 2 mm).
      {"st_elevation_anterior",
       {"--st-form", "horizontal", "--st-level", "30", "--st-leads", "7,8,9,10", "--qtc", "0.43", "--p-ms", "80"}},
      // +2 mm in I, V5, V6, so aVL +2, III -2 (reciprocal), aVR and aVF -1.
      {"st_elevation_lateral",
       {"--st-form", "horizontal", "--st-level", "20", "--st-leads", "1,11,12", "--qtc", "0.43", "--p-ms", "80"}},
      // Every second beat ventricular at 0.6 of the interval. The sinus beats follow the compensatory
      // pause (1.12 s), so their QT is 0.38 * sqrt(1.12) = 402 ms (Hodges 428 ms) and ends before the
      // next ectopic beat.
      {"ventricular_bigeminy", {"--pvc", "2,4,6,8,10,12", "--qtc", "0.38", "--p-ms", "80"}},
  };
  return cases;
}

/// The cases the analysis as built does not reach; only the report shows them, and the closing note
/// names the stage and the value at fault.
inline const std::vector<ConclusionCase>& MissedCases() {
  static const std::vector<ConclusionCase> cases = {
      // Flutter waves every 50 samples (300/min) conducted 2:1 (150/min): 253 + 157.5 = 410 ms.
      {"atrial_flutter_2_1", {"--flutter", "--flutter-period", "50", "--flutter-ratio", "2", "--qtc", "0.40"}},
  };
  return cases;
}

/// The expected file of a case in the bytes the conclusion file holds: code page 1251, CR LF.
inline std::string ExpectedBytes(const fs::path& dir, const ConclusionCase& c) {
  std::ifstream f(dir / (std::string(c.name) + ".txt"), std::ios::binary);
  std::string out, line;
  while (std::getline(f, line)) out += codepage::Utf8ToAnsi1251(line) + "\r\n";
  return out;
}

struct CaseRun {
  std::string error;  ///< empty when the tools ran; else what failed
  std::string zakl;   ///< t_zakl.txt as written
};

inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

/// Runs one case in a fresh archive under `scratch` (removed afterwards) with the tool and the rule base.
inline CaseRun RunCase(const ConclusionCase& c, const std::string& tool, const fs::path& rules, const fs::path& scratch) {
  static std::atomic<int> counter{0};
  const fs::path root = scratch / ("veltrum_conclusion_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::create_directories(root);
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);  // the default settings: the norm line shown
  const fs::path dir = root / "DTA", num = root / "num.txt", log = root / "log.txt";
  CaseRun run;
  const std::string t = Quoted(tool), quiet = " >>" + Quoted(log.string()) + " 2>&1";
  std::string synth = t + " synth " + Quoted(dir.string()) + " --age 50 --sex М";
  for (const char* o : c.synth) synth += " " + Quoted(o);
  if (std::system((t + " make-archive " + Quoted(dir.string()) + " --size 2" + quiet).c_str()) != 0)
    run.error = "make-archive failed";
  else if (std::system((synth + " >" + Quoted(num.string()) + " 2>>" + Quoted(log.string())).c_str()) != 0)
    run.error = "synth failed";
  else {
    std::ifstream n(num);
    std::string exam;
    n >> exam;
    const std::string analyze =
        t + " analyze " + Quoted(dir.string()) + " " + exam + " --rules " + Quoted(rules.string()) + " >/dev/null 2>>" +
        Quoted(log.string());
    if (std::system(analyze.c_str()) != 0) run.error = "analyze failed";
  }
  std::ifstream z(dir / "t_zakl.txt", std::ios::binary);
  run.zakl.assign(std::istreambuf_iterator<char>(z), std::istreambuf_iterator<char>());
  if (!run.error.empty()) {
    std::ifstream l(log);
    run.error += ": " + std::string(std::istreambuf_iterator<char>(l), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return run;
}

inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back(codepage::Ansi1251ToUtf8(cur));
      cur.clear();
      ++i;
    } else {
      cur += bytes[i];
    }
  }
  if (!cur.empty()) lines.push_back(codepage::Ansi1251ToUtf8(cur) + " [no line end]");
  return lines;
}

/// UTF-8 code points of a line, for the column width.
inline std::size_t Width(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

/// The two files line by line: expected on the left, actual on the right, "|" where they agree and
/// "X" where they differ; each line in brackets so that trailing blanks show.
inline std::string SideBySide(const std::string& expected, const std::string& actual, std::size_t column = 60) {
  const std::vector<std::string> e = SplitLines(expected), a = SplitLines(actual);
  std::ostringstream out;
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string l = i < e.size() ? "[" + e[i] + "]" : "", r = i < a.size() ? "[" + a[i] + "]" : "";
    out << l << std::string(Width(l) < column ? column - Width(l) : 1, ' ') << (l == r ? " | " : " X ") << r << "\n";
  }
  return out.str();
}

}  // namespace veltrum::conclusions
