#pragma once
// Subcommands of veltrum-tool; each lives in its own cmd_<name>.cpp and registers itself on the app.
// A subcommand reports bad input with a clear Russian message on stderr and exit code 2, a data folder
// whose lock it could not hold with exit code 3.
#include <CLI/CLI.hpp>

#include <filesystem>

namespace veltrum::tool {

/// The folder of the running tool (the current folder when it cannot be read).
std::filesystem::path ToolFolder();

/// Exit code of a refused command (bad input, nothing written).
constexpr int kExitRefused = 2;
/// Exit code of a command whose data folder's lock was not held (another program held it for the whole
/// wait, or the lock file was refused; tools/tool_lock.h): nothing was done in the folder.
constexpr int kExitLockNotHeld = 3;

/// Each Add*Command adds one subcommand; its callback sets exitCode.
// (one line per subcommand below)
void AddSynthCommand(CLI::App& app, int& exitCode);
void AddMakeArchiveCommand(CLI::App& app, int& exitCode);
void AddCatalogCommand(CLI::App& app, int& exitCode);
void AddFillArchiveCommand(CLI::App& app, int& exitCode);
void AddImportWfdbCommand(CLI::App& app, int& exitCode);
void AddShowCommand(CLI::App& app, int& exitCode);
void AddAnalyzeCommand(CLI::App& app, int& exitCode);
void AddTraceCommand(CLI::App& app, int& exitCode);
void AddReportCommand(CLI::App& app, int& exitCode);
void AddWindowCommand(CLI::App& app, int& exitCode);
void AddJournalCommand(CLI::App& app, int& exitCode);
void AddCardsCommand(CLI::App& app, int& exitCode);
void AddRecordCommand(CLI::App& app, int& exitCode);
void AddStatsCommand(CLI::App& app, int& exitCode);
void AddModuleCheckCommand(CLI::App& app, int& exitCode);
void AddDumpCommand(CLI::App& app, int& exitCode);
void AddImportOrlixCommand(CLI::App& app, int& exitCode);
void AddCompareDiagnosticsCommand(CLI::App& app, int& exitCode);
void AddTeleSimCommand(CLI::App& app, int& exitCode);
void AddTeleReadCommand(CLI::App& app, int& exitCode);

}  // namespace veltrum::tool
