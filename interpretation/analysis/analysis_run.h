#pragma once
// One analysis run of the prepared ECG: the conclusion file t_zakl.txt and the empty t_dom.txt are
// created anew in the data folder, the four analysis stages run until one gives up, and a refused ECG
// ends its conclusion file with the refusal. The outcome is AnalysisFailed.
//
// The conclusion file (code page 1251, CR LF): a line of at most 2 characters is a tag, a longer one
// is text taken unchanged. Tags read: "0".."3" text style, "7" main conclusion, "8" dynamics, "9"
// recommendations, "10" recommendations in style 3; any other short line is dropped. The run writes
// "1" first; a stage that gives up may add one reason line (style 1); a refused run adds "2" and
// "Отказ" and closes the file. After a successful run the file stays open for the conclusion writer,
// which appends its tags and phrases and closes it. t_dom.txt stays open and empty until the next run
// closes and re-creates it; nothing writes or reads its content.
#include <filesystem>
#include <string_view>

namespace veltrum {

/// How far a run got.
struct AnalysisRunOutcome {
  int StagesDone = 0;  ///< stages that ran to their end without refusing (0..4)
  /// First I/O failure of the run (0 = none): creating either file or writing the conclusion file's
  /// lines. A caller must not read the conclusion file back after a failure: it may be the previous
  /// ECG's.
  int IoStatus = 0;
  std::string_view IoFile;  ///< the file of that failure (t_zakl.txt or t_dom.txt)
};

/// The run with its two files in `folder` (names resolved without regard to case). In verification
/// mode the passport diagnosis codes of the analysed copy are cleared first. A refusal sets the
/// urgency CurZaklu.cito to 4 and clears the ten result codes, so that no earlier ECG's codes are
/// stored with this one. A preparation that left no row fails the run as a stage giving up without a
/// reason line. The analysis runs all four stages; `lastStage` below 4 stops the chain after that
/// stage for the tests and tools that look at a stage's own results.
AnalysisRunOutcome RunAnalysisIn(const std::filesystem::path& folder, int lastStage = 4);

/// The stage chain alone on the prepared ECG, without the two files: stages 1 to `lastStage` in order
/// until one gives up (AnalysisFailed). Returns the stages that ran to their end. The benchmarks time
/// the analysis with it.
int RunAnalysisStages(int lastStage = 4);

/// The run in the data folder DBDir.
AnalysisRunOutcome RunAnalysis();

}  // namespace veltrum
