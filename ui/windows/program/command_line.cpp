/*
 * Turns the program's arguments into mode flags, a path and a job folder, then derives the data
 * and rule-base folders from them. StartFolders reads the parsed TCommandLine, so parsing comes
 * first. Folder names are only composed here, never looked up on disk.
 */
#include "ui/windows/program/command_line.h"

#include <filesystem>

#include "platform/codepage.h"

namespace veltrum::ui {
namespace {

// Trim as the original does: every character up to the blank goes at both ends.
std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The order of options counts: "-A -L" and "-L -A" both end with ArchiveMode false, while "-A -S"
// leaves ArchiveMode and SingleMode both set. An unknown option changes nothing.
void ApplyDeliveredOption(const std::string& option, TCommandLine& cl) {
  if (option == "-QOR") {
    cl.QORMode = true;
  } else if (option == "-S" || option == "-SINGLE") {
    cl.SingleMode = true;
  } else if (option == "-L" || option == "-LAST") {
    cl.LastMode = true;
    cl.SingleMode = true;
    cl.ArchiveMode = false;
  } else if (option == "-A" || option == "-ARCHIVE") {
    if (!cl.SingleMode && !cl.LastMode) cl.ArchiveMode = true;
  }
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args, bool teleParamsEnabled, bool teleJobEnabled) {
  TCommandLine cl;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    std::string w = Trimmed(a);
    if (!w.empty()) words.push_back(std::move(w));
  }
  if (teleParamsEnabled || !teleJobEnabled) {
    for (const std::string& w : words) {
      // Empty words were dropped above, so w[0] exists.
      if (w[0] != '-') {
        cl.Path = w;
        continue;
      }
      const std::string option = codepage::UpperLatinStr(w);
      if (teleParamsEnabled) {
        if (option == "-T" || option == "-TELE") cl.EnableTeleWork = true;
      } else {
        ApplyDeliveredOption(option, cl);
      }
    }
  }
  // With both switches on, a first word without "-" becomes Path as well, unless a later one
  // replaces it.
  if (teleJobEnabled && !words.empty()) cl.TeleJobFolder = words.front();
  return cl;
}

TStartFolders StartFolders(const std::string& programDir, bool debugBuild, const TCommandLine& cl) {
  const std::filesystem::path program(programDir);
  TStartFolders f;
  f.USDir = (program / "US").string();
  const bool pathIsArchive = !cl.Path.empty() && (debugBuild || !cl.SingleMode);
  f.DBDir = pathIsArchive ? cl.Path : (program / "DTA").string();
  return f;
}

}  // namespace veltrum::ui
