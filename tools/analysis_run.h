#pragma once
// The analysis as `veltrum-tool analyze` runs it, for the commands that show its results.
#include <functional>
#include <string>

namespace veltrum {
class TVeltrumECG_DB;
}

namespace veltrum::tool {

/// The preparation of db's current examination num (db set as the main database object): its number
/// and the patient's age into the analysis globals, the failure flag cleared, the filtered preparation.
void PrepareExamination(TVeltrumECG_DB& db, int num);

/// The analysis run with t_zakl.txt and t_dom.txt of dir rewritten, the conclusion file closed after it
/// (see cmd_analyze.cpp); the first I/O status of the run; `stagesDone`, when given, the stages that ran
/// without refusing; `ioFile`, when given, the name of the file that failed.
/// `whileOpen`, when given, runs after a successful run while the conclusion file is still open.
int RunStages(const std::string& dir, bool& stage1Reached, int* stagesDone = nullptr, std::string* ioFile = nullptr,
              const std::function<void()>& whileOpen = {});

}  // namespace veltrum::tool
