// veltrum-tool import-wfdb and show: a record imported into a fresh archive comes back from show
// as the input within the delta code's clipping rule; bad input is refused with nothing written.
#include <gtest/gtest.h>

#include "tests/tools/tool_runner.h"
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace veltrum::tooltest;

namespace fs = std::filesystem;

const char* const kKeys[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
const char* const kWfdbNames[] = {"i", "ii", "iii", "avr", "avl", "avf", "v1", "v2", "v3", "v4", "v5", "v6"};

class ToolTest : public ToolArchiveTest {
 protected:

  nlohmann::json Show(int n, bool samples) const {
    std::vector<std::string> args = {"show", archive_.string(), std::to_string(n)};
    if (samples) args.push_back("--samples");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }

  // Every file of the archive, for "nothing written" (the folder's empty lock file veltrum.lck, made by the
  // run that took the lock, holds no data).
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(archive_))
      if (e.path().filename() != "veltrum.lck") m[e.path().filename().string()] = ReadFileBytes(e.path());
    return m;
  }

};

// ---- A WFDB writer for the fixtures (formats 16 and 212, one signal file).

struct WfdbSpec {
  double rate = 250;
  int format = 16;
  double gain = 100;
  int baseline = 0;
  int frames = 2500;
  std::vector<std::string> names{std::begin(kWfdbNames), std::end(kWfdbNames)};
  std::function<int(int signal, int frame)> raw = [](int, int) { return 0; };
  std::function<std::string(int signal, std::string line)> editLine;  // rewrites signal line k when set
};

fs::path WriteWfdb(const fs::path& dir, const std::string& record, const WfdbSpec& s) {
  const int nsig = static_cast<int>(s.names.size());
  std::vector<int> flat;
  for (int t = 0; t < s.frames; ++t)
    for (int k = 0; k < nsig; ++k) flat.push_back(s.raw(k, t));
  std::ofstream dat(dir / (record + ".dat"), std::ios::binary);
  if (s.format == 16) {
    for (int v : flat) dat.put(static_cast<char>(v & 0xFF)).put(static_cast<char>((v >> 8) & 0xFF));
  } else {
    if (flat.size() % 2) flat.push_back(0);
    for (std::size_t i = 0; i < flat.size(); i += 2) {
      const int a = flat[i] & 0xFFF, b = flat[i + 1] & 0xFFF;
      dat.put(static_cast<char>(a & 0xFF)).put(static_cast<char>((a >> 8) | ((b >> 8) << 4))).put(static_cast<char>(b & 0xFF));
    }
  }
  std::ofstream hea(dir / (record + ".hea"));
  hea << record << " " << nsig << " " << s.rate << " " << s.frames << "\n";
  for (int k = 0; k < nsig; ++k) {
    std::ostringstream line;
    line << record << ".dat " << s.format << " " << s.gain << "(" << s.baseline << ")/mV 12 " << s.baseline
         << " 0 0 0 " << s.names[static_cast<std::size_t>(k)];
    hea << (s.editLine ? s.editLine(k, line.str()) : line.str()) << "\n";
  }
  hea << "# a generated record\n";
  return dir / (record + ".hea");
}

// ---- Round trip of real records.

// Raw samples of a LUDB record: 12 signals of format 16, interleaved, 100 units per mV, baseline 0.
std::vector<std::vector<int>> ReadLudb(int record) {
  const fs::path dat = test_support::SharedFile("ludb") / (std::to_string(record) + ".dat");
  const std::string bytes = ReadFileBytes(dat);
  std::vector<std::vector<int>> leads(12);
  for (std::size_t off = 0; off + 1 < bytes.size(); off += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[off]) |
                                             static_cast<unsigned char>(bytes[off + 1]) << 8);
    leads[(off / 2) % 12].push_back(v);
  }
  return leads;
}

std::string TodayIso() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

int ThisYear() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

class LudbImportTest : public ToolTest, public ::testing::WithParamInterface<int> {};

TEST_P(LudbImportTest, ShowGivesTheRecordBack) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const int record = GetParam();
  const fs::path hea = test_support::SharedFile("ludb") / (std::to_string(record) + ".hea");
  const RunResult imp = Run({"import-wfdb", archive_.string(), hea.string(), "--name", "Петрова anna",
                             "--birth-year", "1951", "--sex", "F"});
  ASSERT_EQ(imp.exitCode, 0) << imp.err;
  ASSERT_EQ(imp.out, "1\n");
  const nlohmann::json j = Show(1, true);
  EXPECT_EQ(j["number"], 1);
  EXPECT_EQ(j["name"], "Петрова ANNA");
  EXPECT_EQ(j["birth_year"], 1951);
  EXPECT_EQ(j["sex"], "F");
  EXPECT_EQ(j["input_date"], TodayIso());
  EXPECT_EQ(j["lead_mask"], 8190);
  EXPECT_EQ(j["ecg_type"], 1);
  EXPECT_EQ(j["channels"], 12);
  EXPECT_EQ(j["result_codes"], nlohmann::json::array());
  EXPECT_EQ(j["has_doctor_conclusion"], false);

  const auto input = ReadLudb(record);
  std::vector<std::vector<int>> shown(12);
  for (int k = 0; k < 12; ++k) shown[k] = j["samples"][kKeys[k]].get<std::vector<int>>();
  for (int k : {0, 1, 3, 5, 6, 7, 8, 9, 10, 11}) {  // the stored leads
    ASSERT_EQ(shown[k].size(), 2500u);
    int prev = 0;
    for (int i = 0; i < 2500; ++i) {
      // Either exact, or a step the code clipped to 255 on the way to the input.
      const int x = input[k][i], y = shown[k][i];
      if (y != x) {
        ASSERT_GT(std::abs(x - prev), 255) << kKeys[k] << " sample " << i + 1;
        ASSERT_EQ(std::abs(y - prev), 255) << kKeys[k] << " sample " << i + 1;
        ASSERT_EQ(y > prev, x > prev);
      }
      prev = y;
    }
  }
  for (int i = 0; i < 2500; ++i) {
    ASSERT_EQ(shown[2][i], static_cast<std::int16_t>(shown[1][i] - shown[0][i])) << i;
    ASSERT_EQ(shown[4][i], static_cast<std::int16_t>(-shown[3][i] - shown[5][i])) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Records, LudbImportTest, ::testing::Values(1, 2, 10));

TEST_F(ToolTest, NewExaminationsTakeTheNextNumbers) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path hea = test_support::SharedFile("ludb") / "2.hea";
  for (const char* expected : {"1\n", "2\n"}) {
    const RunResult r = Run({"import-wfdb", archive_.string(), hea.string(), "--sex", "M", "--name", "Петров П.П."});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  EXPECT_EQ(Show(2, false)["sex"], "M");
  EXPECT_FALSE(Show(2, false).contains("samples"));
}

// ---- Format 212, another rate, gain and baseline, leads in another order and case.

TEST_F(ToolTest, Format212At500HzIsResampledAndScaled) {
  WfdbSpec s;
  s.rate = 500;
  s.format = 212;
  s.gain = 200;
  s.baseline = 1024;
  s.frames = 15 * 500;
  s.names = {"V6", "V5", "V4", "V3", "V2", "V1", "AVF", "AVL", "aVR", "III", "II", "I"};
  // Signal k of the file is lead 12 - k. Lead I carries a 1 Hz sine of 1 mV, the others a level of
  // 10 units per lead number (0.1 mV).
  s.raw = [](int k, int t) {
    const int lead = 12 - k;
    if (lead == 1) return 1024 + static_cast<int>(std::lround(200 * std::sin(2 * M_PI * t / 500.0)));
    return 1024 + 20 * lead;
  };
  const fs::path hea = WriteWfdb(root_, "gen212", s);
  const RunResult imp = Run({"import-wfdb", archive_.string(), hea.string(), "--start", "2", "--name", "Generated"});
  ASSERT_EQ(imp.exitCode, 0) << imp.err;
  const nlohmann::json j = Show(1, true);
  for (int lead : {2, 4, 6, 7, 8, 9, 10, 11, 12}) {
    const auto v = j["samples"][kKeys[lead - 1]].get<std::vector<int>>();
    for (int i = 0; i < 2500; ++i) ASSERT_NEAR(v[i], 10 * lead, 1) << kKeys[lead - 1] << " " << i;
  }
  const auto lead1 = j["samples"]["I"].get<std::vector<int>>();
  for (int i = 0; i < 2500; ++i) ASSERT_NEAR(lead1[i], 100 * std::sin(2 * M_PI * (2 + i / 250.0)), 2) << i;
}

// ---- Refusals.

struct RefusalCase {
  const char* name;
  std::function<void(WfdbSpec&)> change = [](WfdbSpec&) {};
  const char* headerText = nullptr;  // written instead of a generated header when set
  std::vector<std::string> extraArgs;
  std::function<void(const fs::path& folder)> prepare;  // changes the written files when set
  bool withName = true;                                 // --name given
};

// A signal line with one piece of text replaced.
std::function<std::string(int, std::string)> Replace(std::string what, std::string with, int only = -1) {
  return [=](int k, std::string line) {
    const std::size_t at = line.find(what);
    if ((only < 0 || k == only) && at != std::string::npos) line.replace(at, what.size(), with);
    return line;
  };
}

class ImportRefusalTest : public ToolTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ImportRefusalTest, RefusedWithNothingWritten) {
  WfdbSpec s;
  s.raw = [](int k, int t) { return (k * 7 + t) % 50; };
  GetParam().change(s);
  fs::path hea = WriteWfdb(root_, "rec", s);
  if (GetParam().headerText != nullptr) std::ofstream(hea) << GetParam().headerText;
  if (GetParam().prepare) GetParam().prepare(root_);
  const auto before = Snapshot();
  std::vector<std::string> args = {"import-wfdb", archive_.string(), hea.string()};
  if (GetParam().withName) args.insert(args.end(), {"--name", "Сидоров С.С."});
  args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
  const RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingLead", [](WfdbSpec& s) { s.names.back() = "v7"; }, nullptr, {}},
        RefusalCase{"ElevenSignals", [](WfdbSpec& s) { s.names.pop_back(); }, nullptr, {}},
        RefusalCase{"Shorter10s", [](WfdbSpec& s) { s.frames = 2499; }, nullptr, {}},
        RefusalCase{"StartTooLate", [](WfdbSpec& s) { s.frames = 3000; }, nullptr, {"--start", "2.1"}},
        RefusalCase{"Garbage", [](WfdbSpec&) {}, "this is not a header\n", {}},
        RefusalCase{"Format80", [](WfdbSpec&) {}, "rec 1 250 2500\nrec.dat 80 100 12 0 0 0 0 i\n", {}},
        RefusalCase{"TooFewSignalLines", [](WfdbSpec&) {}, "rec 12 250 2500\nrec.dat 16 100 16 0 0 0 0 i\n", {}},
        RefusalCase{"BadSex", [](WfdbSpec&) {}, nullptr, {"--sex", "X"}},
        RefusalCase{"BadBirthYear", [](WfdbSpec&) {}, nullptr, {"--birth-year", "19x0"}},
        RefusalCase{"NegativeStart", [](WfdbSpec&) {}, nullptr, {"--start", "-1"}},
        // Crashes and a hang: a folder as the signal file, a tiny rate, an endless signal file, a huge count.
        RefusalCase{.name = "SignalFileIsAFolder",
                    .prepare = [](const fs::path& d) { fs::remove(d / "rec.dat"); fs::create_directory(d / "rec.dat"); }},
        RefusalCase{.name = "RateOfATenThousandthHz", .change = [](WfdbSpec& s) { s.rate = 1e-5; }},
        RefusalCase{.name = "RateOf20000Hz", .change = [](WfdbSpec& s) { s.rate = 20000; }},
        RefusalCase{.name = "EndlessSignalFile",
                    .prepare = [](const fs::path& d) { fs::remove(d / "rec.dat"); fs::create_symlink("/dev/zero", d / "rec.dat"); }},
        RefusalCase{.name = "CountBeyond3Minutes", .headerText = "rec 1 250 100000000000\nrec.dat 16 100 16 0 0 0 0 i\n"},
        // Garbage that was stored as success.
        RefusalCase{.name = "GainNaN", .change = [](WfdbSpec& s) { s.gain = std::nan(""); }},
        RefusalCase{.name = "GainInfinite", .change = [](WfdbSpec& s) { s.gain = INFINITY; }},
        RefusalCase{.name = "GainZero", .change = [](WfdbSpec& s) { s.gain = 0; }},
        RefusalCase{.name = "GainNegative", .change = [](WfdbSpec& s) { s.gain = -100; }},
        RefusalCase{.name = "BaselineNaN", .change = [](WfdbSpec& s) { s.editLine = Replace("(0)", "(nan)", 3); }},
        RefusalCase{.name = "BaselineInfinite", .change = [](WfdbSpec& s) { s.editLine = Replace("(0)", "(-inf)", 3); }},
        RefusalCase{.name = "AdcZeroNaN", .change = [](WfdbSpec& s) { s.editLine = Replace("(0)/mV 12 0", "/mV 12 nan"); }},
        RefusalCase{.name = "TwoFormatsInOneFile", .change = [](WfdbSpec& s) { s.editLine = Replace(" 16 ", " 212 ", 5); }},
        RefusalCase{.name = "UnitNotAVoltage", .change = [](WfdbSpec& s) { s.editLine = Replace("/mV", "/mmHg"); }},
        RefusalCase{.name = "MalformedOffset", .change = [](WfdbSpec& s) { s.editLine = Replace(" 16 ", " 16+-100 "); }},
        // A name the catalogue can list, and a birth year the two-digit field can hold.
        RefusalCase{.name = "NoName", .withName = false},
        RefusalCase{.name = "BlankName", .extraArgs = {"--name", "  "}, .withName = false},
        RefusalCase{.name = "BirthYear1890", .extraArgs = {"--birth-year", "1890"}},
        RefusalCase{.name = "BirthYear3000", .extraArgs = {"--birth-year", "3000"}},
        RefusalCase{.name = "BirthYearNextYear", .extraArgs = {"--birth-year", std::to_string(ThisYear() + 1)}},
        RefusalCase{.name = "BirthYear100YearsAgo", .extraArgs = {"--birth-year", std::to_string(ThisYear() - 100)}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- The unit of a signal line, in any case: every spelling gives the same 0.5 mV.

struct UnitCase {
  const char* unit;
  double gain;  // ADC units per physical unit: raw 50 is 0.5 mV in every case
};

class ImportUnitTest : public ToolTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(ImportUnitTest, UnitIsReadWithoutRegardToCase) {
  WfdbSpec s;
  s.gain = GetParam().gain;
  s.raw = [](int, int) { return 50; };
  s.editLine = Replace("/mV", std::string("/") + GetParam().unit);
  const RunResult imp = Run({"import-wfdb", archive_.string(), WriteWfdb(root_, "units", s).string(), "--name", "Units"});
  ASSERT_EQ(imp.exitCode, 0) << imp.err;
  const nlohmann::json j = Show(1, true);
  for (int k : {0, 1, 3, 5, 6, 7, 8, 9, 10, 11}) {  // the stored leads (III and aVL are derived)
    const auto v = j["samples"][kKeys[k]].get<std::vector<int>>();
    ASSERT_EQ(v.size(), 2500u) << kKeys[k];
    EXPECT_EQ(v[1000], 50) << kKeys[k];
  }
}

INSTANTIATE_TEST_SUITE_P(Spellings, ImportUnitTest,
                         ::testing::Values(UnitCase{"mV", 100}, UnitCase{"mv", 100}, UnitCase{"MV", 100},
                                           UnitCase{"uV", 0.1}, UnitCase{"uv", 0.1}, UnitCase{"UV", 0.1},
                                           UnitCase{"\xC2\xB5v", 0.1}, UnitCase{"V", 100000}, UnitCase{"v", 100000}),
                         [](const auto& spelling) {
                           const std::string unit = spelling.param.unit;
                           return unit.starts_with("\xC2\xB5") ? "micro_" + unit.substr(2) : unit;
                         });

TEST_F(ToolTest, BirthYearRefusalNamesTheYearsTheFieldHolds) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path hea = test_support::SharedFile("ludb") / "1.hea";
  const int year = ThisYear();
  const RunResult r = Run({"import-wfdb", archive_.string(), hea.string(), "--name", "Орлов О.О.", "--birth-year", "1890"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("от " + std::to_string(year - 99) + " до " + std::to_string(year)), std::string::npos) << r.err;
  for (int y : {year - 99, year}) {
    const RunResult ok = Run({"import-wfdb", archive_.string(), hea.string(), "--name", "Орлов О.О.", "--birth-year",
                              std::to_string(y)});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(Show(std::stoi(ok.out), false)["birth_year"], y);
  }
}

TEST_F(ToolTest, FullArchiveSaysWhichExaminationWasReplaced) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path hea = test_support::SharedFile("ludb") / "3.hea";
  for (int k = 1; k <= 5; ++k) {
    const RunResult r = Run({"import-wfdb", archive_.string(), hea.string(), "--name", "Пациент " + std::to_string(k)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;  // a free number: nothing to say
  }
  const RunResult r = Run({"import-wfdb", archive_.string(), hea.string(), "--name", "Пациент 6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  EXPECT_NE(r.err.find("Архив заполнен: исследование 1 (Пациент 1, "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(") заменено новым"), std::string::npos) << r.err;
}

TEST_F(ToolTest, FolderWithoutArchiveIsRefused) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path hea = test_support::SharedFile("ludb") / "1.hea";
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  const RunResult r = Run({"import-wfdb", empty.string(), hea.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(fs::is_empty(empty));
}

// ---- Examinations that cannot be read whole.

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& archive)> damage;
  const char* message;
};

class DamagedExamination : public ToolTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedExamination, ShowAndAnalyzeReportTheFailedRead) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path hea = test_support::SharedFile("ludb") / "1.hea";
  ASSERT_EQ(Run({"import-wfdb", archive_.string(), hea.string(), "--name", "Иванов И.И."}).exitCode, 0);
  GetParam().damage(archive_);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"show", archive_.string(), "1", "--samples"},
                                               std::vector<std::string>{"analyze", archive_.string(), "1"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << args[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedExamination,
    ::testing::Values(
        DamageCase{"EmptyEcgFile", [](const fs::path& a) { fs::resize_file(a / "ekg2.dta", 0); },
                   "ЭКГ исследования 1 не прочитана из ekg2.dta"},
        DamageCase{"ConclusionUnreadable", [](const fs::path& a) { fs::create_directory(a / "d1.dta"); },
                   "Заключение врача исследования 1 не прочитано из d1.dta"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ToolTest, ShowOutsideTheArchiveGivesStatus103) {
  for (const char* n : {"0", "6", "-1"}) {
    const RunResult r = Run({"show", archive_.string(), n});
    EXPECT_EQ(r.exitCode, 2) << n;
    EXPECT_NE(r.err.find("103"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
