#pragma once
// The calls the archive relies on from its neighbours: the analysis driver, stage 4 and the conclusion
// writer of the interpretation, and the main window, the ECG work window and the archive window of the
// workstation. Each neighbour installs its body here when it starts; until then a call throws
// ServiceMissing, so a missing installation shows at once instead of passing silently.
// The start-up of the database by the main window is core work and is done here.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/analysis_output_error.h"
#include "archive/veltrum_ecg_db.h"

namespace veltrum::services {

/// Thrown by a call whose body is not installed.
class ServiceMissing : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};


/// Bodies of the interpretation.
struct InterpretationCalls {
  /// One analysis run of AnalysisECG: t_zakl.txt rewritten with the marker "1", t_dom.txt emptied,
  /// stages 1..4 until AnalysisFailed; on failure "2", "Отказ", CurZaklu.cito 4 and ZaklFile closed;
  /// on success ZaklFile stays open for BuildConclusion.
  std::function<void()> RunAnalysis;
  /// Stage 4, called last by RunAnalysis: clears and fills CurMeas.
  std::function<void()> Stage4Rhythm;
  /// Writes the conclusion lines with their tag lines into the open ZaklFile, fills CurZaklu, closes it.
  std::function<void()> BuildConclusion;
  /// Loads the rule base of the rule-base folder (sets RuleLoadError on failure).
  std::function<void()> LoadRuleBase;
};
InterpretationCalls& Interpretation();

/// Bodies of the workstation.
struct WorkstationCalls {
  /// TFECGWork.Processing: prepares and analyses the current examination (and the compared one),
  /// builds the conclusion and, with ProcessMode below 4, calls LoadDecision; TAnalysisOutputError when
  /// the conclusion file failed. It holds the data folder's lock while it analyses, as every analysis
  /// of the work window does (nothing is analysed without it), so the caller takes none.
  std::function<void()> Processing;
  /// TFKatalog: creates the catalogue of the archive window and loads it from the database's folder.
  std::function<void()> KatalogCreate;
};
WorkstationCalls& Workstation();

void RunAnalysis();
void Stage4Rhythm();
void BuildConclusion();
void LoadRuleBase();
void Processing();
void KatalogCreate();

/// The main window's start-up of the database (TFBase.FormCreate): resets the run flags, sets DBDir and
/// USDir, the rule-base folder, checks the folder (on failure the error box "База данных не найдена!
/// Программа будет закрыта" and false: the program ends), sets DBPath, loads the rule base when one is
/// installed, creates the missing record files and makes db the main database object.
/// `progress` shows the writing of the recordings' files (CreateMissingFiles).
bool StartUpDatabase(TVeltrumECG_DB& db, const std::string& dbDir, const std::string& usDir, bool archiveOrSingleMode,
                     const FileCreationProgress& progress = {});

/// A test double of the analysis driver and the conclusion writer: RunAnalysis writes the driver's
/// lines into t_zakl.txt of DBDir (the refusal when refuse is set), BuildConclusion writes lines
/// (code page 1251, tag lines included) and closes the file.
void InstallConclusionDouble(std::vector<std::string> lines, bool refuse);

}  // namespace veltrum::services
