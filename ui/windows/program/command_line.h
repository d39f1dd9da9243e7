#pragma once
// The main window's command line and the folders it fixes, as pure functions.
//
// Each argument is trimmed (characters up to the blank); an empty one is ignored. An argument not
// starting with "-" is the path argument (case kept; the last one counts). Options are compared in
// upper case. Three dialects, chosen by the two configuration switches:
//
//   TeleParamsEnabled   path argument; "-T"/"-TELE" opens the telephone-ECG mode; nothing else
//   TeleJobEnabled only no option or path; the first argument is the tele-ECG job folder
//   neither (delivered)  path argument; "-QOR"; "-S"/"-SINGLE"; "-L"/"-LAST"; "-A"/"-ARCHIVE", applied
//                        left to right ("-A" only while neither "-S" nor "-L" is set; "-L" clears "-A")
//
// With TeleJobEnabled the first argument is the job folder in either of the first two dialects.
#include <string>
#include <vector>

namespace veltrum::ui {

struct TCommandLine {
  bool SingleMode = false;
  bool ArchiveMode = false;
  bool LastMode = false;
  bool QORMode = false;
  bool EnableTeleWork = false;
  std::string Path;           ///< the path argument; empty when none was given
  std::string TeleJobFolder;  ///< empty unless TeleJobEnabled
  bool TeleJobMode() const { return !TeleJobFolder.empty(); }
};

TCommandLine ParseCommandLine(const std::vector<std::string>& args, bool teleParamsEnabled, bool teleJobEnabled);

struct TStartFolders {
  std::string DBDir;  ///< the data folder
  std::string USDir;  ///< the rule-base folder
};

/// USDir is US beside the program. DBDir is the path argument, else DTA beside the program; in single-ECG
/// work ("-S", "-L") the path names the ECG's folder and the data folder stays DTA, except in a debug
/// build, which keeps the path as the data folder.
TStartFolders StartFolders(const std::string& programDir, bool debugBuild, const TCommandLine& cl);

}  // namespace veltrum::ui
