// The command line of veltrum-tool: what its parser refuses is said in Russian with exit code 2 and
// nothing written; numbers are decimal only, paths are not empty, synth options are real numbers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;

const char* const kArchive = "@";  // stands for the fixture's archive folder

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // a part of the Russian text on stderr
};

class CommandLineRefusal : public ToolArchiveTest, public ::testing::WithParamInterface<CommandCase> {
 protected:
  std::map<std::string, std::string> Snapshot(const fs::path& dir) const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename() != "stderr.txt") m[e.path().string()] = ReadFileBytes(e.path());
    return m;
  }
};

TEST_P(CommandLineRefusal, IsSaidInRussianWithExit2AndWritesNothing) {
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args)
    if (a == kArchive) a = archive_.string();
  const fs::path cwd = root_ / "cwd";
  fs::create_directories(cwd);
  const auto before = Snapshot(root_);
  const RunResult r = RunTool(args, root_, cwd);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  for (const char* english : {"required", "expected", "convert", "Run with"})
    EXPECT_EQ(r.err.find(english), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(Snapshot(root_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefusal,
    ::testing::Values(
        // "0x3" was read as 3 and "0x10" as 16.
        CommandCase{"HexExamNumberToShow", {"show", kArchive, "0x3"}, "нужно целое десятичное число, задано: 0x3"},
        CommandCase{"HexExamNumberToAnalyze", {"analyze", kArchive, "0x3"}, "нужно целое десятичное число"},
        CommandCase{"HexSeed", {"synth", kArchive, "--seed", "0x10"}, "десятичное число, задано: 0x10"},
        CommandCase{"NegativeSeed", {"synth", kArchive, "--seed", "-1"}, "неотрицательное десятичное число"},
        CommandCase{"HexIntervalInAList", {"synth", kArchive, "--rr", "200,0x40"}, "задано: 0x40"},
        CommandCase{"WordForAPosition", {"synth", kArchive, "--first-r", "abc"}, "Неверное значение параметра --first-r"},
        // Not numbers, and absurd ones.
        CommandCase{"RateNaN", {"synth", kArchive, "--hr", "nan"}, "нужно десятичное число, задано: nan"},
        CommandCase{"RateInfinite", {"synth", kArchive, "--hr", "inf"}, "нужно десятичное число, задано: inf"},
        CommandCase{"NoiseOf1e9", {"synth", kArchive, "--noise", "1e9"}, "Помехи задаются в пределах"},
        CommandCase{"DriftOf1e300", {"synth", kArchive, "--drift", "1e300"}, "Помехи задаются в пределах"},
        CommandCase{"RateOverflowing", {"synth", kArchive, "--hr", "1e999"}, "Частота сердечных сокращений должна быть"},
        // Empty paths: make-archive "" made an archive in the current folder.
        CommandCase{"EmptyArchiveFolder", {"make-archive", "", "--size", "3"}, "Неверное значение параметра DIR: пустой путь"},
        CommandCase{"EmptyCatalogueFolder", {"catalog", ""}, "пустой путь"},
        CommandCase{"EmptyRecord", {"import-wfdb", kArchive, "", "--name", "А"}, "RECORD: пустой путь"},
        // The parser's own errors.
        CommandCase{"MissingNumber", {"show", kArchive}, "Не задан обязательный параметр N"},
        CommandCase{"ExtraArgument", {"show", kArchive, "1", "2"}, "Лишние аргументы: 2"},
        CommandCase{"UnknownCommand", {"bogus"}, "Лишние аргументы: bogus"},
        CommandCase{"UnknownOption", {"show", kArchive, "1", "--colour"}, "Лишние аргументы: --colour"},
        CommandCase{"OptionWithoutItsValue", {"synth", kArchive, "--hr"}, "Неверное число значений параметра --hr"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ToolArchiveTest, LeadingZerosAreDecimal) {
  // "010" was read as the octal 8.
  const fs::path big = root_ / "big";
  ASSERT_EQ(Run({"make-archive", big.string(), "--size", "10"}).exitCode, 0);
  // The slot is empty, so show refuses it, naming the number it read.
  const RunResult r = Run({"show", big.string(), "010"});
  ASSERT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("Исследование 10 "), std::string::npos) << r.err;
}

}  // namespace
