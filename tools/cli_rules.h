#pragma once
// Rules every command line of the tools (veltrum-tool, veltrum-rules) follows, applied once to all subcommands: numbers are decimal
// ("0x10" and "010" are not taken as 16 and 8; NaN and infinity are not numbers), a folder or file given
// as an argument is not empty, and a command line the parser refuses is reported in Russian with exit 2.
#include <CLI/CLI.hpp>

namespace veltrum::tool {

/// Adds the decimal-number and non-empty-path checks to every option of every subcommand of app.
void ApplyCommandLineRules(CLI::App& app);

/// Prints the parser's error as a Russian message on stderr, with where the help is (`program --help`);
/// the exit code (0 for --help, else 2).
int ReportParseError(const CLI::App& app, const CLI::ParseError& e, const char* program = "veltrum-tool");

}  // namespace veltrum::tool
