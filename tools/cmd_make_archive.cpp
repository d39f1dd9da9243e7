// veltrum-tool make-archive DIR --size N: creates an empty archive of N examinations in DIR.
#include <charconv>
#include <iostream>
#include <memory>
#include <string>

#include "archive/archive_maker.h"
#include "tools/commands.h"

namespace veltrum::tool {
namespace {

struct MakeArchiveArgs {
  std::string Dir;
  std::string Size;  // parsed here, so that a bad value is refused in Russian with exit code 2
};

// The whole text must be a decimal number in 1..65535.
bool ParseSize(const std::string& text, int& size) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, size);
  return ec == std::errc() && ptr == end && size >= 1 && size <= kMaxArchiveSize;
}

void RunMakeArchive(const MakeArchiveArgs& args, int& exitCode) {
  int size = 0;
  if (!ParseSize(args.Size, size)) {
    std::cerr << "Размер архива должен быть целым числом от 1 до 65535, задано: " << args.Size << "\n";
    exitCode = kExitRefused;
    return;
  }
  std::string errorText;
  if (MakeArchive(args.Dir, size, errorText) != kMakeArchiveOk) {
    std::cerr << errorText << "\n";
    exitCode = kExitRefused;
    return;
  }
  exitCode = 0;
}

}  // namespace

void AddMakeArchiveCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<MakeArchiveArgs>();
  CLI::App* cmd = app.add_subcommand("make-archive", "create an empty archive (data folder) of N examinations");
  cmd->add_option("DIR", args->Dir, "data folder; created when missing")->required();
  cmd->add_option("--size", args->Size, "number of examinations, 1..65535")->required();
  cmd->callback([args, &exitCode] {
    RunMakeArchive(*args, exitCode);
  });
}

}  // namespace veltrum::tool
