// veltrum-tool: the developers' and tests' command-line program.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "archive/glob.h"
#include "archive/program_captions.h"
#include "archive/store_test_hook.h"
#include "platform/codepage.h"
#include "tools/cli_rules.h"
#include "tools/commands.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {

// Resolves the running executable's own path through Linux procfs, so the result does not depend
// on how the tool was called. If the link cannot be read, the current folder is used instead.
std::filesystem::path ToolFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

namespace {

// For the tests that spawn the tool as another program hung in the middle of a store: with
// VELTRUM_STORE_PAUSE_AFTER=N the tool stops itself after N changes of a store (archive/store_test_hook.h).
void InstallStorePauseFromEnvironment() {
  // An unset variable, text that does not start with a number, zero and negative values all leave
  // the hook uninstalled.
  const char* value = std::getenv("VELTRUM_STORE_PAUSE_AFTER");
  if (const int changes = value != nullptr ? std::atoi(value) : 0; changes > 0) SetStoreTestHook(PauseStoreAfter(changes));
}

}  // namespace

}  // namespace veltrum::tool

int main(int argc, char** argv) {
  // Installed before parsing, so the hook is in place for whatever the command line starts.
  veltrum::tool::InstallStorePauseFromEnvironment();
  CLI::App app{"veltrum-tool: developer and test commands of the ECG workstation"};
  // Passed to each Add...Command and returned after parsing; it stays 0 unless changed on the way.
  int exitCode = 0;
  bool version = false;
  app.add_flag("--version", version, "print the version text");
  // Subcommands (one line each).
  veltrum::tool::AddSynthCommand(app, exitCode);
  veltrum::tool::AddMakeArchiveCommand(app, exitCode);
  veltrum::tool::AddImportWfdbCommand(app, exitCode);
  veltrum::tool::AddShowCommand(app, exitCode);
  veltrum::tool::AddAnalyzeCommand(app, exitCode);
  veltrum::tool::AddCatalogCommand(app, exitCode);
  veltrum::tool::AddFillArchiveCommand(app, exitCode);
  veltrum::tool::AddTraceCommand(app, exitCode);
  veltrum::tool::AddReportCommand(app, exitCode);
  veltrum::tool::AddWindowCommand(app, exitCode);
  veltrum::tool::AddJournalCommand(app, exitCode);
  veltrum::tool::AddCardsCommand(app, exitCode);
  veltrum::tool::AddRecordCommand(app, exitCode);
  veltrum::tool::AddStatsCommand(app, exitCode);
  veltrum::tool::AddModuleCheckCommand(app, exitCode);
  veltrum::tool::AddDumpCommand(app, exitCode);
  veltrum::tool::AddImportOrlixCommand(app, exitCode);
  veltrum::tool::AddCompareDiagnosticsCommand(app, exitCode);
  veltrum::tool::AddTeleSimCommand(app, exitCode);
  veltrum::tool::AddTeleReadCommand(app, exitCode);
  // Must follow the last Add...Command, because it walks the subcommands that exist at this
  // moment; one registered below would reject --lock-timeout.
  veltrum::tool::AddLockTimeoutOption(app);
  veltrum::tool::ApplyCommandLineRules(app);
  veltrum::SetProgramCaptions();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help requests arrive here too, since CLI11 raises them as a ParseError; this return skips
    // the version output below.
    return veltrum::tool::ReportParseError(app, e);
  }
  // A bare call and --version alone print the same text, converted from Windows-1251 to UTF-8 for
  // the terminal.
  if (app.get_subcommands().empty()) {
    std::cout << veltrum::codepage::Ansi1251ToUtf8(veltrum::GetVersionText()) << "\n";
  }
  return exitCode;
}
