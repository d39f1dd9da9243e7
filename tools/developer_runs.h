#pragma once
// The analyses behind the developer views of the tools: the dumps (`veltrum-tool dump`, the window
// "param-table") analyse as `analyze` does; the module check (`veltrum-tool module-check`, the window
// "module-check") as the ECG work window does with "-QOR".
#include <nlohmann/json.hpp>
#include <string>

#include "archive/glob.h"

namespace veltrum {
class TVeltrumECG_DB;
}

namespace veltrum::tool {

/// db's current examination num (db the main database object) analysed as `analyze` does, with the conclusion
/// written when the run succeeds (rule base loaded by PrepareConclusion, `ruleBase` its report); the standard
/// diagnosis list copied for the dumps. The first I/O status of the run.
int AnalyseForDumps(TVeltrumECG_DB& db, int num, const nlohmann::ordered_json& ruleBase);

/// db's current examination (db the main database object, data folder dir) analysed twice as the work
/// window does in the service switch's mode (ProcessMode 1): the unsnapped values go into
/// Startup().QORResults. QORMode is set for the run.
void AnalyseForModuleCheck(TVeltrumECG_DB& db, const std::string& dir);

/// {"hr", "r": [12], "t": [12], "marked": [names of the leads with a marked cell]}.
nlohmann::ordered_json ModuleCheckJson(const QORResultsRec& q);

}  // namespace veltrum::tool
