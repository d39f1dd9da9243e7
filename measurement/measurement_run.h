#pragma once
// The measurement as the analysis driver runs it: the conclusion file is created with the tag "1", the
// failure flag is cleared, and stages 1 to 3 run in order, stopping after the first that leaves
// AnalysisFailed set; a refused run ends the file with the tag "2" and "Отказ" and closes it. After a
// successful run the file stays open for the conclusion writer, as the driver leaves it.
#include <filesystem>

namespace veltrum {

/// How far a run got.
struct MeasurementOutcome {
  int StagesDone = 0;  ///< stages that ran to their end without refusing (0..3)
  int IoStatus = 0;    ///< I/O status of the conclusion file (0 = written)
};

/// Runs stages 1 to 3 on the prepared ECG with the conclusion file at `zaklPath`. A preparation that
/// left no row to analyse fails the run as a stage refusing without a reason line.
MeasurementOutcome RunMeasurementStages(const std::filesystem::path& zaklPath);

/// Prepares the examination Pacient of the main database (filtered, as for an analysis) and runs
/// stages 1 to 3 on it.
MeasurementOutcome MeasureEcg(const std::filesystem::path& zaklPath);

}  // namespace veltrum
