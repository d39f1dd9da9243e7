// scripts/rtf-opener.sh, the last step of the install step: Writer made the user's program for RTF files,
// a choice of the user's own kept, and every case where it cannot be done told in one line with exit 0,
// so ./run.sh and ./test.sh go on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/folder_bytes.h"
#include "tests/tools/tool_runner.h"

namespace veltrum::tooltest {
namespace {

constexpr const char* kDesktop = "libreoffice-writer.desktop";

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The folders of one run: a home, a configuration folder, data folders with and without Writer's
// desktop file, and a folder of programs that holds none.
struct Folders {
  fs::path home, config, emptyData, emptyData2, writerData, noPrograms;
  explicit Folders(const fs::path& root)
      : home(root / "home"),
        config(root / "config"),
        emptyData(root / "empty1"),
        emptyData2(root / "empty2"),
        writerData(root / "data"),
        noPrograms(root / "bin") {
    for (const fs::path& p : {home, config, emptyData, emptyData2, noPrograms}) fs::create_directories(p);
    WriteFile(writerData / "applications" / kDesktop, "[Desktop Entry]\nType=Application\nName=Writer\nExec=true %U\n");
  }
};

struct OpenerCase {
  const char* what;
  // The environment of the run (nothing else is inherited).
  std::vector<std::string> (*env)(const Folders&);
  // mimeapps.list in the configuration folder before the run ("" none).
  const char* listBefore;
  // The one line on stderr ("" when it is set and nothing is said), and the RTF lines of the list after it.
  const char* message;
  std::vector<std::string> rtfLines;
};

// The lines of mimeapps.list that name a program for RTF, in their order (none without the file).
std::vector<std::string> RtfLines(const fs::path& list) {
  std::vector<std::string> lines;
  std::istringstream in(fs::exists(list) ? ReadFileBytes(list) : std::string());
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("application/rtf=") || line.starts_with("text/rtf=")) lines.push_back(line);
  }
  return lines;
}

const OpenerCase kCases[] = {
    {"no home folder",
     [](const Folders& f) -> std::vector<std::string> {
       return {"PATH=/usr/bin:/bin", "XDG_DATA_DIRS=" + f.writerData.string()};
     },
     "", "Не задана домашняя папка (HOME): программа для файлов RTF не назначена", {}},
    {"no home folder, a configuration folder given",
     [](const Folders& f) -> std::vector<std::string> {
       return {"PATH=/usr/bin:/bin", "XDG_CONFIG_HOME=" + f.config.string(), "XDG_DATA_DIRS=" + f.writerData.string()};
     },
     "", "", {"application/rtf=libreoffice-writer.desktop", "text/rtf=libreoffice-writer.desktop"}},
    {"data folders without Writer",
     [](const Folders& f) -> std::vector<std::string> {
       return {"PATH=/usr/bin:/bin", "HOME=" + f.home.string(), "XDG_CONFIG_HOME=" + f.config.string(),
               "XDG_DATA_HOME=" + f.emptyData.string(), "XDG_DATA_DIRS=" + f.emptyData2.string()};
     },
     "", "Нет libreoffice-writer.desktop (пакет libreoffice-writer): программа для файлов RTF не назначена", {}},
    {"no xdg-mime",
     [](const Folders& f) -> std::vector<std::string> {
       return {"PATH=" + f.noPrograms.string(), "HOME=" + f.home.string(), "XDG_CONFIG_HOME=" + f.config.string(),
               "XDG_DATA_DIRS=" + f.writerData.string()};
     },
     "", "Нет xdg-mime (пакет xdg-utils): программа для файлов RTF не назначена", {}},
    {"Writer found",
     [](const Folders& f) -> std::vector<std::string> {
       return {"PATH=/usr/bin:/bin", "HOME=" + f.home.string(), "XDG_CONFIG_HOME=" + f.config.string(),
               "XDG_DATA_HOME=" + f.emptyData.string(), "XDG_DATA_DIRS=" + f.writerData.string()};
     },
     "", "", {"application/rtf=libreoffice-writer.desktop", "text/rtf=libreoffice-writer.desktop"}},
    {"the user's own program for one type",
     [](const Folders& f) -> std::vector<std::string> {
       return {"PATH=/usr/bin:/bin", "HOME=" + f.home.string(), "XDG_CONFIG_HOME=" + f.config.string(),
               "XDG_DATA_DIRS=" + f.writerData.string()};
     },
     "[Default Applications]\napplication/rtf=abiword.desktop\n", "",
     {"application/rtf=abiword.desktop", "text/rtf=libreoffice-writer.desktop"}},
};

TEST(RtfOpener, SetsWriterOrSaysInOneLineWhyNot) {
  const fs::path root = ::veltrum::test_support::FreshTempDir("veltrum_rtf_opener_");
  for (const OpenerCase& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    fs::create_directories(root);
    const Folders f(root);
    const fs::path list = f.config / "mimeapps.list";
    if (*c.listBefore != '\0') WriteFile(list, c.listBefore);
    const auto homeBefore = ::veltrum::test_support::FolderBytes(f.home);

    std::vector<std::string> args{"-i"};
    for (const std::string& v : c.env(f)) args.push_back(v);
    args.insert(args.end(), {"/bin/bash", VELTRUM_TOOL_PATH});
    const RunResult r = RunProgram("/usr/bin/env", args, root);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, *c.message == '\0' ? std::string() : std::string(c.message) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(RtfLines(list), c.rtfLines);
    EXPECT_EQ(::veltrum::test_support::FolderBytes(f.home), homeBefore) << "nothing is written under the home folder";
  }
  fs::remove_all(root);
}

// A configuration folder that is a file: xdg-mime writes nothing and does not say so; the script does.
TEST(RtfOpener, ListThatCannotBeWrittenIsToldAndLeftAlone) {
  const fs::path root = ::veltrum::test_support::FreshTempDir("veltrum_rtf_opener_file_");
  const Folders f(root);
  const fs::path notAFolder = root / "config-file";
  WriteFile(notAFolder, "mine");
  const RunResult r = RunProgram("/usr/bin/env",
                                 {"-i", "PATH=/usr/bin:/bin", "HOME=" + f.home.string(),
                                  "XDG_CONFIG_HOME=" + notAFolder.string(), "XDG_DATA_DIRS=" + f.writerData.string(),
                                  "/bin/bash", VELTRUM_TOOL_PATH},
                                 root);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "Не удалось записать " + (notAFolder / "mimeapps.list").string() +
                       ": программа для файлов RTF не назначена\n");
  EXPECT_EQ(ReadFileBytes(notAFolder), "mine");
  fs::remove_all(root);
}

}  // namespace
}  // namespace veltrum::tooltest
