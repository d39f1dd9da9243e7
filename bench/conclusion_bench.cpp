// The conclusion writer on one ECG with a rule base of several hundred records (target: under 1 ms per
// ECG on one core in a Release build). The rule base is generated: value and column conditions over
// every lead scope, compounds of them, and statements with firm and weak parts, zones and exceptions,
// all printed; the measurement record makes about a third of the conditions hold.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/rule_base.h"
#include "tools/rules/rule_compiler.h"

namespace veltrum {
namespace {

constexpr int kValueConds = 240;
constexpr int kColumnConds = 60;
constexpr int kCompounds = 120;
constexpr int kStatements = 50;  // the free numbers of the statement table (the rest are read by number)

const char* const kScopes[] = {"ecg", "all", "V1-V4", "at least 3 of all", "at least 2 of II, III, aVF",
                               "first of V5, V6", "all but aVR"};
const char* const kColumns[] = {"pmR", "pmS", "pmST", "pmTPlus", "pmTMinus", "pmQ", "pmPPlus", "pmQRS", "pmQT"};
const char* const kZones[] = {"anterior", "inferior", "septal", "apical", "lateral", "high_anterior", "posterior"};

std::string GeneratedSource() {
  std::string s = "conditions:\n";
  for (int i = 1; i <= kValueConds; ++i) {
    const char* scope = kScopes[i % 7];
    const char* column = std::string(scope) == "ecg" ? "pmQRS" : kColumns[i % 9];
    s += "  - {name: V" + std::to_string(i) + ", type: value, column: " + column + ", op: \"" + (i % 2 ? ">" : "<") +
         "\", limit: " + std::to_string(i % 3) + ", scope: \"" + scope + "\"}\n";
  }
  for (int i = 1; i <= kColumnConds; ++i)
    s += "  - {name: K" + std::to_string(i) + ", type: column, a: pmR, b: pmS, op: \">\", limit: " +
         std::to_string(i % 4) + ", scope: \"" + kScopes[1 + i % 6] + "\"}\n";
  for (int i = 1; i <= kCompounds; ++i)
    s += "  - {name: X" + std::to_string(i) + ", type: compound, combine: " + (i % 2 ? "and" : "or") + ", of: [V" +
         std::to_string(i) + ", V" + std::to_string(i + 100) + ", K" + std::to_string(1 + i % kColumnConds) + "]}\n";
  s += "statements:\n";
  for (int i = 1; i <= kStatements; ++i) {
    const std::string n = std::to_string(i);
    s += "  - {name: S" + n + ", ru: \"Заключение " + n + "\", en: \"Statement " + n + "\", short_ru: \"З" + n +
         "\", urgency: " + std::to_string(i % 7) + ", parts: [{when: X" + n + ", zone: " + kZones[i % 7] +
         "}, weak X" + std::to_string(i + 60) + ", {when: V" + std::to_string(200 + i % 40) + ", except: [X" +
         std::to_string(1 + (i + 7) % kCompounds) + "]}]}\n";
  }
  s += "print_order: [";
  for (int i = 1; i <= kStatements; ++i) s += (i > 1 ? ", S" : "S") + std::to_string(i);
  return s + "]\n";
}

// Leads alternate in sign and size, so that the conditions split between holding and not.
TMeasRec GeneratedEcg() {
  TMeasRec m{};
  for (int lead = 0; lead <= 12; ++lead)
    for (int c = 1; c <= 44; ++c) m.TC[lead][c] = ((lead * 7 + c * 3) % 11) - 4.0;
  m.TC[0][pmHR] = 72;
  return m;
}

void BM_BuildConclusion(benchmark::State& state) {
  const rules::CompileResult r = rules::CompileRuleSource(GeneratedSource(), "bench.yaml");
  if (r.diags.HasErrors()) {
    state.SkipWithError(r.diags.Format().c_str());
    return;
  }
  Rules() = *r.compiled.rules;
  AnalysisGlobals& g = Glob();
  g.CurMeas = GeneratedEcg();
  g.RusConclusion = true;
  g.ShowNorma = true;
  g.CompareMode = 0;
  g.RuleLoadError = 0;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("veltrum_conclusion_bench_" + std::to_string(::getpid()) + ".txt");
  g.ZaklFile.Assign(file);
  for (auto _ : state) {
    state.PauseTiming();  // the analysis run opens the file and writes the first tag
    g.ZaklFile.Rewrite();
    g.ZaklFile.WriteLine("1");
    state.ResumeTiming();
    BuildConclusion();
  }
  state.counters["rule_records"] = kValueConds + kColumnConds + kCompounds + kStatements;
  state.counters["codes"] = g.CurZaklu.zakl[10] != 0 ? 10 : 0;
  std::filesystem::remove(file);
}
BENCHMARK(BM_BuildConclusion)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
