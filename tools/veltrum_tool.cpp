// veltrum-tool: the developers' and tests' command-line program.
#include <CLI/CLI.hpp>
#include <iostream>

#include "archive/glob.h"
#include "platform/codepage.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"veltrum-tool: developer and test commands of the ECG workstation"};
  int exitCode = 0;
  bool version = false;
  app.add_flag("--version", version, "print the version text");
  // Subcommands (one line each).
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) {
    std::cout << veltrum::codepage::Ansi1251ToUtf8(veltrum::GetVersionText()) << "\n";
  }
  return exitCode;
}
