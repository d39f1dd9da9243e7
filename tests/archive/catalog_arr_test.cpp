/*
 * Checks the patient catalogue from the comparison of names up to the filtered list, its events
 * and its messages. Each catalogue test describes examinations as Exam values, which are encoded
 * into dan.dta, kat.dta and dgncodes.dta in a fresh folder; a TCatalogArr then loads them, and
 * Listed turns the result into short strings to compare. The fixture replaces two things shared by
 * the whole process, the XDG_CONFIG_HOME variable and the message sink, and puts them back
 * afterwards. The folder must be set before the catalogue is activated, because setting it unloads
 * the catalogue. Examination numbers count from 1, while record indexes and list positions count
 * from 0.
 */
#include "archive/catalog_arr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_maker.h"
#include "archive/glob.h"
#include "archive/pacient_info.h"
#include "archive/records.h"
#include "platform/date_time.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "tests/support/fresh_temp_dir.h"
#include "tests/support/store_meanwhile.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// ---- Name comparisons (criteria and names are 1251 text; the tables are written in UTF-8).

struct FioCase {
  const char* criterion;
  const char* text;
  // The most differences the caller will accept. Any result above it means "no match", whatever
  // the true number of differences.
  int budget;
  int expected;
};

class CountFIOErrorsTest : public ::testing::TestWithParam<FioCase> {};

TEST_P(CountFIOErrorsTest, CountsDifferingPositionsAfterTheFirst) {
  const FioCase c = GetParam();
  // Both texts go through Ansi first because positions are bytes: in UTF-8 a Cyrillic letter takes
  // two, and one wrong letter could count twice.
  EXPECT_EQ(CountFIOErrors(Ansi(c.criterion), Ansi(c.text), c.budget), c.expected) << c.criterion << " / " << c.text;
}

// A result over the budget is budget + 1 and no more: "ИКБМПК" differs in five places, yet with a
// budget of 1 the answer is 2. Another first letter, or one side being empty, gives budget + 1 at
// once.
INSTANTIATE_TEST_SUITE_P(
    Edges, CountFIOErrorsTest,
    ::testing::Values(FioCase{"ИВАНОВ", "ИВАНОВ", 1, 0},
                      FioCase{"ИВАН", "ИВАНОВ И.П.", 0, 0},  // a criterion that is a prefix costs nothing
                      FioCase{"ИВАНОВА", "ИВАНОВ", 0, 0},    // and so does the reverse
                      FioCase{"ИВАНОВ", "ИКАНОВ", 1, 1},     // position 2
                      FioCase{"ИВАНОВ", "ИВАНОК", 1, 1},     // the last compared position
                      FioCase{"ИВАНОВ", "ИКАНОК", 2, 2},     // exactly K differences
                      FioCase{"ИВАНОВ", "ИКБНОК", 2, 3},     // K + 1: just over the budget
                      FioCase{"ИВАНОВ", "ИКБМПК", 1, 2},     // counting stops once over the budget
                      FioCase{"ИВАНОВ", "ПВАНОВ", 3, 4},     // another first letter
                      FioCase{"ИВАНОВ", "иВАНОВ", 0, 1},     // exact byte comparison
                      FioCase{"", "ИВАНОВ", 2, 3},
                      FioCase{"ИВАНОВ", "", 0, 1}));

struct DinCase {
  const char* criterion;
  const char* text;
  int expected;
};

class CountFIOErrorsDinTest : public ::testing::TestWithParam<DinCase> {};

// This comparison takes no budget. In the table 0 is a fit, 1 is one wrong surname letter or a
// differing or missing initial, and 2 stands for everything worse.
TEST_P(CountFIOErrorsDinTest, ComparesSurnameAndInitial) {
  const DinCase c = GetParam();
  EXPECT_EQ(CountFIOErrorsDin(Ansi(c.criterion), Ansi(c.text)), c.expected) << c.criterion << " / " << c.text;
}

// Unlike the plain comparison, the surnames must have equal length: "ПЕТ" and "ПЕТРОВА" both give
// 2 against "ПЕТРОВ". An initial on one side alone costs 1, whichever side it is.
INSTANTIATE_TEST_SUITE_P(
    Edges, CountFIOErrorsDinTest,
    ::testing::Values(DinCase{"ПЕТРОВ П.", "ПЕТРОВ П.С.", 0},
                      DinCase{"ПЕТРОВ П.", "ПЕТРОВ   П.", 0},   // the first non-blank after the surname
                      DinCase{"ПЕТРОВ П.", "ПЕТРОВ С.", 1},     // another initial
                      DinCase{"ПЕТРОВ П.", "ПЕТРОВ", 1},        // the surname alone
                      DinCase{"ПЕТРОВ", "ПЕТРОВ П.", 1},
                      DinCase{"ПЕТРОВ", "ПЕТРОВ", 0},
                      DinCase{"ПЕТРОВ П.", "ПЕТРИВ П.", 1},     // one surname letter
                      DinCase{"ПЕТРОВ П.", "ПЕТРИВ С.", 2},     // one letter and another initial
                      DinCase{"ПЕТРОВ П.", "ПИТРИВ П.", 2},     // two surname letters
                      DinCase{"ПЕТРОВ П.", "ПЕТРОВА П.", 2},    // one letter longer
                      DinCase{"ПЕТРОВ П.", "ВЕТРОВ П.", 2},     // another first letter
                      DinCase{"ПЕТРОВ П.", "ПЕТ П.", 2}));      // a prefix is no help here

// ---- The catalogue over a data folder written by the test.

struct Exam {
  std::string name;  // UTF-8; empty = an empty archive record
  int year = 2005, month = 6, day = 15;
  // Two digits, as the passport record stores it; the catalogue works out the century when it
  // loads.
  int birthYY = 60;
  bool male = true;
  std::string area;    // UTF-8
  std::string doctor;  // UTF-8
  std::vector<int> codes;
};

// The archive files hold text in the OEM code page, while the catalogue gives 1251. Test text
// therefore goes from UTF-8 to 1251 to OEM on its way into a record.
std::string Oem(const std::string& utf8) { return AnsiToOemStr(Ansi(utf8)); }

Ishod PassportOf(const Exam& e) {
  Ishod r;
  // An untouched record stands for an empty archive slot, so the other members of such an Exam are
  // ignored here and in KatalOf.
  if (e.name.empty()) return r;
  r.FIO.Assign(Oem(e.name));
  r.Gr = static_cast<std::int16_t>(e.birthYY);
  r.POL.Assign(Oem(e.male ? "М" : "Ж"));
  r.Ucast.Assign(Oem(e.area));
  r.wrac.Assign(Oem(e.doctor));
  r.Q.Assign(Oem("примечание"));
  return r;
}

katal KatalOf(const Exam& e) {
  katal k;
  if (e.name.empty()) return k;
  // Only the last two digits are stored, 2005 as 5, so a test may use only years that the
  // catalogue's century rule can restore.
  k.Godv = static_cast<std::uint8_t>(e.year % 100);
  k.Mesv = static_cast<std::uint8_t>(e.month);
  k.DenV = static_cast<std::uint8_t>(e.day);
  return k;
}

Zaklu ZakluOf(const Exam& e) {
  Zaklu z;
  // zakl counts from 1, so codes[0] goes to zakl[1]. The number of codes must not exceed the
  // places in zakl, as nothing here limits it.
  for (std::size_t i = 0; i < e.codes.size(); ++i) z.zakl[static_cast<int>(i) + 1] = static_cast<std::uint8_t>(e.codes[i]);
  return z;
}

// Encodes the first count examinations one after another into a file of fixed-size records. The
// count may be smaller than the number of examinations, which gives a file that is too short, but
// never larger, since exams[i] is read without a check.
template <class Rec, class F>
void WriteAll(const fs::path& file, const std::vector<Exam>& exams, F make, std::size_t count) {
  std::vector<std::uint8_t> bytes(count * Rec::kSize, 0);
  for (std::size_t i = 0; i < count; ++i) make(exams[i]).Encode(bytes.data() + i * Rec::kSize);
  // A failed ASSERT leaves this helper but not the test that called it, so later failures in the
  // same test may only be consequences of this one.
  ASSERT_EQ(RewriteFile(file, bytes), 0);
}

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_cat_");
    fs::create_directories(dir_ / "data");
    // oldXdg_ stays empty when the variable did not exist, so that TearDown can remove it again
    // instead of leaving it set to an empty text.
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) oldXdg_ = v;
    // This has to happen before a test constructs a TCatalogArr, because the constructor already
    // reads the error budget from the settings file below this folder.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    oldSink_ = SetMessages(&messages_);
  }
  void TearDown() override {
    SetMessages(oldSink_);
    if (oldXdg_) {
      setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(dir_);
  }
  // kat.dta and dgncodes.dta may be written shorter than dan.dta.
  void WriteArchive(const std::vector<Exam>& exams, std::size_t katCount, std::size_t dgnCount) {
    // The passports are written in full whatever the other counts are: the number of records in
    // dan.dta sets the size of the catalogue.
    WriteAll<Ishod>(Data() / "dan.dta", exams, PassportOf, exams.size());
    WriteAll<katal>(Data() / "kat.dta", exams, KatalOf, katCount);
    WriteAll<Zaklu>(Data() / "dgncodes.dta", exams, ZakluOf, dgnCount);
  }
  void WriteArchive(const std::vector<Exam>& exams) { WriteArchive(exams, exams.size(), exams.size()); }
  void Open(TCatalogArr& cat) {
    // The order matters: SetDBPath deactivates and unloads the catalogue, so called second it
    // would undo the activation.
    cat.SetDBPath(Data().string());
    cat.SetActive(true);
  }
  // Examination numbers of the list, with '*' after each exact fit.
  static std::vector<std::string> Listed(const TCatalogArr& cat) {
    std::vector<std::string> r;
    for (int i = 0; i < cat.ActualListSize(); ++i) {
      // i is a position in the filtered list, and GetRecIndex translates it to a record index.
      // Adding 1 gives the examination number: record 0 with an exact fit becomes "1*".
      r.push_back(std::to_string(cat.GetRecIndex(i) + 1) + (cat.GetExactFit(i) ? "*" : ""));
    }
    return r;
  }
  fs::path Data() const { return dir_ / "data"; }
  static std::int32_t Day(int y, int m, int d) { return static_cast<std::int32_t>(EncodeDate(y, m, d)); }

  fs::path dir_;
  RecordingMessageSink messages_;
  MessageSink* oldSink_ = nullptr;
  std::optional<std::string> oldXdg_;
};

using V = std::vector<std::string>;

TEST_F(CatalogTest, LoadNormalisesNamesAndDropsEmptyRecords) {
  WriteArchive({{"иванов и.и."}, {""}, {"  Сидорова а.А. "}, {"ЁЛКИН Ё."}, {""}});
  TCatalogArr cat;
  Open(cat);
  ASSERT_TRUE(cat.DBLoaded());
  // Empty records still count in the size of the archive although the list leaves them out, so
  // numbers and indexes keep matching the files.
  EXPECT_EQ(cat.DBSize(), 5u);
  EXPECT_EQ(Listed(cat), (V{"1*", "3*", "4*"}));
  EXPECT_FALSE(cat.ListFiltered());
  EXPECT_EQ(cat.GetShortInfo(0).FIO.Str(), Ansi("ИВАНОВ И.И."));
  // GetShortInfo takes a record index, not a list position: this is examination 3, which stands
  // second in the list.
  EXPECT_EQ(cat.GetShortInfo(2).FIO.Str(), Ansi("СИДОРОВА А.А."));
  EXPECT_EQ(cat.GetShortInfo(3).FIO.Str(), Ansi("ЁЛКИН Ё."));
  EXPECT_EQ(cat.GetShortInfo(0).Comment.Str(), Ansi("примечание"));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(CatalogTest, LowerCaseNamesAreFoundAfterALoadAndAfterARefreshAlike) {
  std::vector<Exam> exams{{"иванов и.и."}, {"ПЕТРОВ П.П."}};
  WriteArchive(exams);
  TCatalogArr cat;
  Open(cat);
  // The criterion is brought to capitals like the names, so neither side's case matters.
  cat.SetFIO(Ansi("Иванов"));
  EXPECT_EQ(cat.FIO(), Ansi("ИВАНОВ"));
  EXPECT_EQ(Listed(cat), (V{"1*"}));
  // A save writes examination 2 in lower case; the refresh must normalise it as the load did.
  exams[1].name = "иванова м.м.";
  exams[1].area = "северный";
  WriteArchive(exams);
  // Takes an examination number, here 2, which is the record with index 1.
  cat.LoadOnePacientRec(2);
  EXPECT_EQ(Listed(cat), (V{"1*", "2*"}));
  EXPECT_EQ(cat.GetShortInfo(1).FIO.Str(), Ansi("ИВАНОВА М.М."));
  EXPECT_EQ(cat.GetAreaStr(cat.GetShortInfo(1).Area).Str(), Ansi("СЕВЕРНЫЙ"));
}

TEST_F(CatalogTest, RefreshAfterASaveOfTheExaminationObject) {
  WriteArchive({{"ПЕТРОВ П.П."}, {""}, {"СИДОРОВ С.С."}});
  TCatalogArr cat;
  Open(cat);
  cat.SetFIO(Ansi("ИВАНОВА"));
  // Examination 2 is still an empty record, and the two other names start with another letter, so
  // nothing matches before the save.
  EXPECT_EQ(Listed(cat), V{});
  // The patient-data editor keeps Cyrillic as typed (it upper-cases only Latin letters).
  TPacientInfo p;
  // With automatic loading off, setting the folder and the number reads nothing, and the explicit
  // LoadInfo below gives a result that can be checked.
  p.SetAutoLoadInfo(false);
  p.SetDBPath(Data().string());
  p.SetPacientNum(2);
  ASSERT_EQ(p.LoadInfo(false), 0);
  p.SetFIO(Ansi("иванова м.м."));
  p.SetSex(sFemale);
  p.SetInputDate(EncodeDate(2005, 6, 15));
  p.SetDoctor(Ansi("орлов"));
  ASSERT_EQ(p.SaveInfo(false, false), 0);
  int events = 0;
  // Attached after the first load and the filter, so it counts the refresh alone.
  cat.OnCatalogCreated = [&](TCatalogArr&) { ++events; };
  cat.LoadOnePacientRec(2);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Listed(cat), (V{"2*"}));
  const TShortInfoRec r = cat.GetShortInfo(1);
  EXPECT_FALSE(r.Gender);
  EXPECT_EQ(r.Date, Day(2005, 6, 15));
  EXPECT_EQ(cat.GetDoctorStr(r.Doctor).Str(), Ansi("ОРЛОВ"));
}

struct BudgetCase {
  int budget;
  const char* name;
  const char* expected;  // "" dropped, "1" listed with errors, "1*" exact
};

class CatalogBudgetTest : public CatalogTest, public ::testing::WithParamInterface<BudgetCase> {};

// Runs one name through a whole catalogue, which shows how the count of CountFIOErrors becomes
// dropped, listed or listed as an exact fit.
TEST_P(CatalogBudgetTest, SixLetterCriterionAtTheEdgesOfTheBudget) {
  const BudgetCase c = GetParam();
  WriteArchive({{c.name}});
  TCatalogArr cat;
  ASSERT_EQ(cat.SetMaxErrors(static_cast<std::uint8_t>(c.budget)), 0);
  Open(cat);
  cat.SetFIO(Ansi("ПЕТРОВ"));
  const V expected = *c.expected ? V{c.expected} : V{};
  EXPECT_EQ(Listed(cat), expected) << c.name;
  EXPECT_EQ(cat.ExactFitListSize(), std::string(c.expected) == "1*" ? 1 : 0);
}

// At the largest budget, "ПАБСИК" differs in all five positions after the first and is still
// listed, while "ВЕТРОВ" has one wrong letter but it is the first, which costs 6 and drops it.
INSTANTIATE_TEST_SUITE_P(
    Names, CatalogBudgetTest,
    ::testing::Values(BudgetCase{1, "ПЕТРОВ", "1*"}, BudgetCase{1, "ПЕТРОВСКИЙ А.", "1*"},
                      BudgetCase{1, "ПЕТРИВ", "1"}, BudgetCase{1, "ПЕТРОК", "1"}, BudgetCase{1, "ПАТРИВ", ""},
                      BudgetCase{1, "ВЕТРОВ", ""}, BudgetCase{0, "ПЕТРИВ", ""}, BudgetCase{0, "ПЕТ", "1*"},
                      BudgetCase{2, "ПАТРИВ", "1"}, BudgetCase{2, "ПАТРИК", ""}, BudgetCase{5, "ПАБСИК", "1"},
                      BudgetCase{5, "ВЕТРОВ", ""}));

TEST_F(CatalogTest, BirthYearAreaAndDoctorCostOneErrorEach) {
  WriteArchive({{"А", 2005, 6, 15, 60, true, "СЕВЕР", "ЛЕБЕДЕВ"},
                {"Б", 2005, 6, 15, 61, true, "ЮГ", "ЛЕБЕДЕВ"},
                {"В", 2005, 6, 15, 61, true, "СЕВЕРО-ЗАПАД", "ОРЛОВ"},
                {"Г", 2005, 6, 15, 60, true, "", ""}});
  TCatalogArr cat;
  cat.SetMaxErrors(0);
  Open(cat);
  // 1914 and 1915 are the two sides of the limit: from 1915 on, a birth year counts as a
  // criterion.
  cat.SetBirthYear(1914);  // does not filter
  EXPECT_FALSE(cat.ListFiltered());
  EXPECT_EQ(Listed(cat), (V{"1*", "2*", "3*", "4*"}));
  cat.SetBirthYear(1915);
  EXPECT_TRUE(cat.ListFiltered());
  EXPECT_EQ(Listed(cat), V{});
  cat.SetBirthYear(1960);
  EXPECT_EQ(Listed(cat), (V{"1*", "4*"}));
  cat.SetMaxErrors(1);
  // Examinations 2 and 3 were born in 1961 and cost one error each, so a budget of 1 lets them in
  // without the mark of an exact fit.
  EXPECT_EQ(Listed(cat), (V{"1*", "2", "3", "4*"}));
  // "СЕВЕР" is a prefix of "СЕВЕРО-ЗАПАД": no error; "ЮГ" and the "-" of examination 4 cost one each.
  cat.SetArea(Ansi("север"));
  EXPECT_EQ(Listed(cat), (V{"1*", "3", "4"}));
  cat.SetMaxErrors(2);
  // Examination 2 now has two errors, birth year and area, and returns only because the budget was
  // raised to 2.
  EXPECT_EQ(Listed(cat), (V{"1*", "2", "3", "4"}));
  cat.SetDoctor(Ansi("ЛЕБЕДЕВ"));
  cat.SetMaxErrors(1);
  // Errors add up over the criteria: examination 2 misses year and area, 3 misses year and doctor,
  // 4 misses area and doctor. Each has two, one more than the budget.
  EXPECT_EQ(Listed(cat), (V{"1*"}));
  cat.SetArea("-");  // a criterion beginning with "-" matches the entries without area
  cat.SetDoctor("");
  cat.SetBirthYear(0);
  EXPECT_EQ(Listed(cat), (V{"1", "2", "3", "4*"}));
}

TEST_F(CatalogTest, AnEntryWithoutAreaAfterARefreshCostsOneError) {
  std::vector<Exam> exams{{"А", 2005, 6, 15, 60, true, "СЕВЕР", ""}, {"Б", 2005, 6, 15, 60, true, "СЕВЕР", ""}};
  WriteArchive(exams);
  TCatalogArr cat;
  Open(cat);
  exams[1].area = "";
  WriteArchive(exams);
  cat.LoadOnePacientRec(2);
  // A refresh marks a missing area with -1, whereas the full load files it under entry 0 of the
  // list, whose text is "-". The criteria below treat the two forms differently.
  EXPECT_EQ(cat.GetShortInfo(1).Area, -1);
  EXPECT_EQ(cat.GetShortInfo(0).Doctor, 0);  // "-" of the full load
  cat.SetArea("-");
  // Examination 2 costs an error even against "-", because -1 refers to no text that could be
  // compared. Examination 1 costs one because "СЕВЕР" differs from "-".
  EXPECT_EQ(Listed(cat), (V{"1", "2"}));
  cat.SetArea(Ansi("СЕВЕР"));
  EXPECT_EQ(Listed(cat), (V{"1*", "2"}));
  cat.SetMaxErrors(0);
  EXPECT_EQ(Listed(cat), (V{"1*"}));
}

TEST_F(CatalogTest, DateBoundsAreInclusive) {
  WriteArchive({{"А", 2005, 6, 14}, {"Б", 2005, 6, 15}, {"В", 2005, 6, 20}, {"Г", 2005, 6, 21}});
  TCatalogArr cat;
  Open(cat);
  cat.SetDates(Day(2005, 6, 15), Day(2005, 6, 20));
  EXPECT_EQ(Listed(cat), (V{"2*", "3*"}));
  // A bound of 0 leaves that side open, so examination 4, dated after the old upper bound, comes
  // back.
  cat.SetUpToThatDate(0);
  EXPECT_EQ(Listed(cat), (V{"2*", "3*", "4*"}));
  cat.SetFromThisDate(0);
  cat.SetUpToThatDate(Day(2005, 6, 14));
  EXPECT_EQ(Listed(cat), (V{"1*"}));
}

TEST_F(CatalogTest, ExcludedNumberSexAndResultCodes) {
  WriteArchive({{"А", 2005, 6, 15, 60, true, "", "", {12, 0, 40}},
                {"Б", 2005, 6, 15, 60, false, "", "", {7}},
                {"В", 2005, 6, 15, 60, false},
                {"Г", 2005, 6, 15, 60, true, "", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}});
  TCatalogArr cat;
  Open(cat);
  TResults registered;
  registered.set(7).set(12).set(40);
  // The set collects the codes of the whole archive. The 0 between 12 and 40 is an unused place
  // and is not registered.
  EXPECT_EQ(cat.RegistredResults(), registered);
  cat.SetExcludePacienNum(3);
  EXPECT_EQ(Listed(cat), (V{"1*", "2*", "4*"}));
  // Leaving out one examination shortens the list but does not count as a filter.
  EXPECT_FALSE(cat.ListFiltered());
  cat.SetGender(fgFemale);
  EXPECT_EQ(Listed(cat), (V{"2*"}));
  cat.SetGender(fgMale);
  EXPECT_EQ(Listed(cat), (V{"1*", "4*"}));
  cat.SetGender(fgAny);
  TResults wanted;
  wanted.set(7);
  cat.SetResults(wanted);
  // One wanted code in any place is enough: examination 2 has the 7 in its first place,
  // examination 4 in its tenth.
  EXPECT_EQ(Listed(cat), (V{"2*", "4*"}));
  cat.SetFilter("", "", "", 0, fgAny, 0, 0);  // clears the excluded number as well
  // The result codes are not among the arguments of SetFilter and have to be cleared separately.
  cat.SetResults({});
  EXPECT_EQ(cat.ExcludePacienNum(), -1);
  EXPECT_EQ(Listed(cat), (V{"1*", "2*", "3*", "4*"}));
}

TEST_F(CatalogTest, DynamicsModeChoosesTheEarlierExaminationsOfThePatient) {
  WriteArchive({{"ПЕТРОВ П.С.", 2004}, {"ПЕТРОВ А.С.", 2004}, {"ПЕТРОВ", 2004}, {"ПЕТРИВ А.", 2004},
                {"ПЕТРОВА П.", 2004}, {"ПЕТРОВ П.С.", 2005}, {"ПЕТРОВ П.С.", 2006}});
  TCatalogArr cat;
  Open(cat);
  // Inactive while the criteria are set one after another; the list checked below is the one built
  // when the catalogue is activated again.
  cat.SetActive(false);
  cat.SetMaxErrors(1);
  cat.SetFIO(Ansi("ПЕТРОВ П."));
  // The bound removes examination 7 of 2006. Examination 6 falls on the bound itself, which is
  // inclusive, so it has to be left out by its number.
  cat.SetUpToThatDate(Day(2005, 6, 15));
  cat.SetExcludePacienNum(6);
  cat.SetDinMode(true);
  cat.SetActive(true);
  // Another initial (2) and a missing one (3) cost one error each. "ПЕТРИВ А." has a wrong letter
  // and another initial, and "ПЕТРОВА П." is one letter longer; both reach 2 and are dropped.
  EXPECT_EQ(Listed(cat), (V{"1*", "2", "3"}));
  cat.SetDinMode(false);  // the plain comparison: a prefix criterion fits exactly
  // Only examination 3 changes. Its name is the beginning of the criterion, which the plain
  // comparison accepts without an error.
  EXPECT_EQ(Listed(cat), (V{"1*", "2", "3*"}));
}

struct LastNumCase {
  // Days in June 2005, one examination for each, in archive order.
  std::vector<int> days;
  // The number to show again, counted from 1. In the rows below, 0, -1 and a number past the end
  // name no examination.
  int dbLastNum;
  int expectedPos;
};

class CatalogLastNumTest : public CatalogTest, public ::testing::WithParamInterface<LastNumCase> {};

TEST_P(CatalogLastNumTest, ChoosesThePositionToShow) {
  const LastNumCase c = GetParam();
  std::vector<Exam> exams;
  for (int d : c.days) exams.push_back({"А", 2005, 6, d});
  WriteArchive(exams);
  TCatalogArr cat;
  cat.SetDBLastNum(c.dbLastNum);
  Open(cat);
  EXPECT_EQ(cat.LastNumActual(), c.expectedPos);
  // With no filter and no empty record, list position and record index are the same, so the number
  // is the position plus 1.
  EXPECT_EQ(cat.LastNum(), c.expectedPos + 1);
}

// Without a usable stored number the latest date is chosen: days 5, 6, 7, 3, 4 give position 2,
// and 9, 3, 4 give position 0. A stored 4 wins over the dates and gives position 3.
INSTANTIATE_TEST_SUITE_P(Walks, CatalogLastNumTest,
                         ::testing::Values(LastNumCase{{5, 6, 7, 3, 4}, 0, 2}, LastNumCase{{7, 3, 8}, 0, 2},
                                           LastNumCase{{5, 6, 7, 3, 4}, 4, 3},
                                           LastNumCase{{5, 6, 7, 3, 4}, 9, 2},
                                           LastNumCase{{9, 3, 4}, -1, 0}));

TEST_F(CatalogTest, FilteredListShowsTheFirstMatchAndAnEmptyListKeepsNone) {
  WriteArchive({{"АБВ", 2005, 6, 5}, {"ГДЕ", 2005, 6, 9}, {"АБД", 2005, 6, 7}});
  TCatalogArr cat;
  Open(cat);
  cat.SetDBLastNum(2);
  EXPECT_EQ(cat.LastNum(), 2);
  cat.SetFIO(Ansi("АБ"));
  // With a filter the first match is shown, not the latest: examinations 1 and 3 match, and 3 has
  // the later date.
  EXPECT_EQ(cat.LastNumActual(), 0);
  EXPECT_EQ(cat.LastNum(), 1);
  cat.SetFIO(Ansi("ЯЯЯ"));
  EXPECT_EQ(cat.ActualListSize(), 0);
  // An empty list has no number to show, but the position below keeps its old value. Callers must
  // look at the number or at the size of the list before using the position.
  EXPECT_EQ(cat.LastNum(), -1);
  EXPECT_EQ(cat.LastNumActual(), 0);  // kept from the last choice
}

TEST_F(CatalogTest, TwoDigitYearsFollowTheCurrentCentury) {
  const int cur = CurrentYear();
  const int yy = cur % 100;
  // The cases need yy + 1 to be a two-digit year as well; with 99 it would be 100, which the
  // records cannot hold.
  if (yy == 99) GTEST_SKIP() << "no year after the current one in this century";
  // The years are derived from the clock so that the cases stay on both sides of the limit as time
  // passes. If the current year ends in 24, a stored examination year 24 means 2024 and 25 means
  // 1925.
  WriteArchive({{"А", cur, 1, 1, yy}, {"Б", 1900 + yy + 1, 1, 1, 10}, {"В", 2000 + yy, 1, 1, yy + 1},
                {"Г", cur, 2, 30, 50}});
  TCatalogArr cat;
  Open(cat);
  EXPECT_EQ(cat.GetShortInfo(0).Date, Day(cur, 1, 1));
  EXPECT_EQ(cat.GetShortInfo(0).BirthYear, cur);
  EXPECT_EQ(cat.GetShortInfo(1).Date, Day(1900 + yy + 1, 1, 1));
  EXPECT_EQ(cat.GetShortInfo(1).BirthYear, 1910);  // 2010 would lie after the examination
  // The stored year yy + 1 lies after the examination if read in this century, so the birth falls
  // in the previous one.
  EXPECT_EQ(cat.GetShortInfo(2).BirthYear, 1900 + yy + 1);
  EXPECT_EQ(cat.GetShortInfo(3).Date, Day(2000, 1, 1));  // 30 February
}

TEST_F(CatalogTest, RecordsMissingFromShorterFilesReadAsEmpty) {
  // The last two arguments write one record each to kat.dta and dgncodes.dta, so examination 2 has
  // a passport but neither a date nor codes.
  WriteArchive({{"А", 2005, 6, 5, 60, true, "", "", {3}}, {"Б", 2005, 6, 9, 60, true, "", "", {4}}}, 1, 1);
  TCatalogArr cat;
  Open(cat);
  EXPECT_EQ(Listed(cat), (V{"1*", "2*"}));
  // A missing date record gets the same substitute as an impossible date, 1 January 2000, and the
  // examination stays in the list.
  EXPECT_EQ(cat.GetShortInfo(1).Date, Day(2000, 1, 1));
  EXPECT_EQ(cat.GetShortInfo(1).FZaklu, Zaklu{});
  EXPECT_FALSE(cat.RegistredResults().test(4));
}

// The load names the data folder's dan.dta by its path, with this platform's separator; the refresh of
// one entry names the file alone and leaves the entries as they were.
TEST_F(CatalogTest, UnreadableFilesAreReportedAndLeaveTheCatalogueUnloaded) {
  struct Case {
    const char* missing;
    std::string load, refresh;
  };
  const std::string dataAnsi = Data().string();  // an ASCII path
  const std::string open = Ansi("CatalogArr.Load: Ошибка при открытии файла <");
  const std::vector<Case> cases{{"dan.dta", open + dataAnsi + "/dan.dta>", open + "dan.dta>"},
                                {"kat.dta", open + "kat.dta>", open + "kat.dta>"},
                                {"dgncodes.dta", open + "dgncodes.dta>", open + "dgncodes.dta>"}};
  for (const Case& c : cases) {
    // Also puts back the file that the previous round removed, so each round lacks exactly one.
    WriteArchive({{"А"}});
    fs::remove(Data() / c.missing);
    messages_.shown.clear();
    int events = 0;
    TCatalogArr cat;
    cat.OnCatalogCreated = [&](TCatalogArr&) { ++events; };
    Open(cat);
    EXPECT_FALSE(cat.DBLoaded()) << c.missing;
    EXPECT_EQ(events, 0);
    // One message and no more: loading stops at the first file it cannot open.
    ASSERT_EQ(messages_.shown.size(), 1u) << c.missing;
    EXPECT_EQ(messages_.shown[0].text, c.load);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::Error);

    // The refresh needs a catalogue that loaded properly, so the archive is made whole again and
    // the file is removed only after the load.
    WriteArchive({{"А"}});
    TCatalogArr loaded;
    Open(loaded);
    fs::remove(Data() / c.missing);
    messages_.shown.clear();
    loaded.LoadOnePacientRec(1);
    ASSERT_EQ(messages_.shown.size(), 1u) << c.missing;
    EXPECT_EQ(messages_.shown[0].text, c.refresh);
    EXPECT_EQ(Listed(loaded), (V{"1*"}));
  }
}

// One reading of the sex field: the catalogue lists as male what the examination reads as male, an empty
// field (a verification's passport) included; female is exactly "Ж". The refresh reads it the same way.
TEST_F(CatalogTest, SexFieldIsReadAsTheExaminationReadsIt) {
  const std::vector<std::string> fields{"М", "Ж", "", "ж", "X"};
  const std::vector<Exam> exams(fields.size(), Exam{"А"});
  WriteArchive(exams);
  std::vector<std::uint8_t> dan(fields.size() * Ishod::kSize);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Ishod r = PassportOf(exams[i]);
    // The Exam values can only give "М" or "Ж", so the passports are encoded a second time here
    // with the raw field replaced.
    r.POL.Assign(Oem(fields[i]));
    r.Encode(dan.data() + i * Ishod::kSize);
  }
  ASSERT_EQ(RewriteFile(Data() / "dan.dta", dan), 0);
  TCatalogArr cat;
  Open(cat);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TPacientInfo p;
    p.SetDBPath(Data().string());
    p.SetPacientNum(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(cat.GetShortInfo(static_cast<int>(i)).Gender, fields[i] != "Ж") << '"' << fields[i] << '"';
    // The examination object reads the same record from the same folder, and both answers are
    // compared with one rule. A small "ж" is therefore male for both.
    EXPECT_EQ(p.Sex() == sMale, fields[i] != "Ж") << '"' << fields[i] << '"';
  }
  // Examination 3 is the one with the empty field.
  cat.LoadOnePacientRec(3);
  EXPECT_TRUE(cat.GetShortInfo(2).Gender);
}

TEST_F(CatalogTest, RefreshOfANumberBeyondTheArchiveChangesNothing) {
  std::vector<Exam> exams{{"А"}, {"Б"}};
  WriteArchive(exams);
  TCatalogArr cat;
  Open(cat);
  int events = 0;
  cat.OnCatalogCreated = [&](TCatalogArr&) { ++events; };
  cat.LoadOnePacientRec(3);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            Ansi("CatalogArr.Load: Ошибка при чтении данных пациента. Слишком большой номер - 3"));
  // A refused refresh raises no event, so the owner is not told of a change that did not happen.
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Listed(cat), (V{"1*", "2*"}));
  // The archive grew since the full load: the new entry is made, not written outside the table.
  exams.push_back({"В"});
  WriteArchive(exams);
  cat.LoadOnePacientRec(3);
  EXPECT_EQ(Listed(cat), (V{"1*", "2*", "3*"}));
  EXPECT_EQ(events, 1);
}

// A refresh's message is shown once the catalogue has let the folder's shared lock go: another program's
// store (the tool, waiting a second at most for the lock) goes through while the box is open.
TEST_F(CatalogTest, MessageKeepsNoStoreWaiting) {
  std::string error;
  ASSERT_EQ(MakeArchive(Data(), 2, error), kMakeArchiveOk) << error;
  TCatalogArr cat;
  Open(cat);
  // The sink passes the message on to messages_, where the text is checked, and runs the tool's
  // store while the message counts as shown.
  test_support::StoreWhileShownSink storing(VELTRUM_TOOL_PATH, Data(), messages_);
  SetMessages(&storing);
  cat.LoadOnePacientRec(3);
  // Put back before the first ASSERT can leave the test, since storing is a local object and the
  // global pointer would outlive it.
  SetMessages(&messages_);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            Ansi("CatalogArr.Load: Ошибка при чтении данных пациента. Слишком большой номер - 3"));
  // Exactly one store ran and it returned 0; had the lock still been held, the tool would have
  // given up after its wait.
  EXPECT_EQ(storing.stores, std::vector<int>{0});
}

TEST_F(CatalogTest, AccessorsOutsideTheListGiveEmptyEntries) {
  WriteArchive({{"А", 2005, 6, 5, 60, true, "СЕВЕР", "ОРЛОВ"}});
  TCatalogArr cat;
  Open(cat);
  // The list has one entry, so 1 is the first position past its end.
  for (int i : {-1, 1, 1000}) {
    EXPECT_EQ(cat.GetRecIndex(i), -1);
    EXPECT_FALSE(cat.GetExactFit(i));
    EXPECT_TRUE(cat.GetShortInfo(i).FIO.Empty());
    EXPECT_EQ(cat.GetShortInfo(i).Area, -1);
  }
  // The doctor and area lists hold two entries each, "-" and the loaded name. 65535 is the value
  // that AddDoctor returns when it adds nothing.
  for (int i : {-1, 2, 65535}) {
    EXPECT_TRUE(cat.GetDoctorStr(i).Empty());
    EXPECT_TRUE(cat.GetAreaStr(i).Empty());
  }
  EXPECT_EQ(cat.GetDoctorStr(0).Str(), "-");
  EXPECT_EQ(cat.GetDoctorStr(1).Str(), Ansi("ОРЛОВ"));
}

TEST_F(CatalogTest, NameListsFindLatinNamesWithoutRegardToCase) {
  TCatalogArr cat;
  EXPECT_EQ(cat.AddDoctor(""), 65535);
  EXPECT_EQ(cat.DoctorListCount(), 0);
  // No archive is loaded, so the list starts without the "-" entry and the first name gets 0.
  EXPECT_EQ(cat.AddDoctor("Smith"), 0);
  EXPECT_EQ(cat.AddDoctor("SMITH"), 0);
  // A name that is the beginning of another is an entry of its own; here the whole name has to
  // agree.
  EXPECT_EQ(cat.AddDoctor("Smit"), 1);
  EXPECT_EQ(cat.AddDoctor("ABCDEFGHIJKLMNOP"), 2);  // kept cut to 13 and found again
  // The 16 letters are cut to 13 before the search too. Compared at full length they would never
  // equal the stored entry, and each call would add another one.
  EXPECT_EQ(cat.AddDoctor("abcdefghijklmnop"), 2);
  EXPECT_EQ(cat.DoctorListCount(), 3);
  EXPECT_EQ(cat.GetDoctorStr(2).Str(), "ABCDEFGHIJKLM");
  EXPECT_EQ(cat.AddArea("Smith"), 0);  // the two lists are separate
}

TEST_F(CatalogTest, ErrorBudgetComesFromTheSettingsFileClamped) {
  struct Case {
    std::optional<int> stored;
    int expected;
  };
  // A missing setting gives 1; stored values are brought into 0 to 5, so 9 becomes 5 and -3
  // becomes 0.
  for (const Case& c : {Case{std::nullopt, 1}, Case{0, 0}, Case{3, 3}, Case{5, 5}, Case{9, 5}, Case{-3, 0}}) {
    // Removes the setting of the previous round; otherwise the case without a stored value would
    // depend on its place in the list.
    fs::remove_all(dir_ / "config");
    if (c.stored) {
      ASSERT_EQ(WriteProfileInt(EcgIniPath(), "Options", "FilterMaxErrors", *c.stored), 0);
    }
    TCatalogArr cat;
    EXPECT_EQ(cat.MaxErrors(), c.expected) << (c.stored ? *c.stored : -100);
  }
}

TEST_F(CatalogTest, SetMaxErrorsClampsStoresAndTellsTheOwner) {
  // "ПАТРИК" differs from "ПЕТРОВ" in three places: dropped with the budget of 1, listed with 5.
  // The size of 2 seen inside the event can thus come only from the new budget.
  WriteArchive({{"ПЕТРОВ"}, {"ПАТРИК"}});
  TCatalogArr cat;
  Open(cat);
  cat.SetFIO(Ansi("ПЕТРОВ"));
  int changes = 0, rebuilt = 0;
  cat.OnChangeMaxErrors = [&](TCatalogArr& c) {
    ++changes;
    EXPECT_EQ(c.ActualListSize(), 2);  // the list is rebuilt before the event
  };
  cat.OnCatalogCreated = [&](TCatalogArr&) { ++rebuilt; };
  // The same value writes nothing and raises nothing.
  EXPECT_EQ(cat.SetMaxErrors(1), 0);
  EXPECT_FALSE(fs::exists(EcgIniPath()));
  EXPECT_EQ(changes + rebuilt, 0);
  // The request for 9 is cut to 5, and the cut value is what the file receives.
  EXPECT_EQ(cat.SetMaxErrors(9), 0);
  EXPECT_EQ(cat.MaxErrors(), 5);
  // The section is written as "Options" and read as "options": its name is found without regard to
  // case.
  EXPECT_EQ(ReadProfileInt(EcgIniPath(), "options", "FilterMaxErrors", -1), 5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rebuilt, 1);
  TCatalogArr next;  // the next start reads it back
  EXPECT_EQ(next.MaxErrors(), 5);
}

TEST_F(CatalogTest, SetMaxErrorsReportsAFailedSettingsWrite) {
  fs::create_directories(dir_ / "config");
  // A plain file takes the name of the settings folder, so the folder cannot be created and the
  // write must fail, whatever rights the user has.
  std::ofstream(dir_ / "config" / "veltrum") << "a file where the folder should be";
  TCatalogArr cat;
  EXPECT_NE(cat.SetMaxErrors(3), 0);
  // The new budget applies to this catalogue even though it could not be stored; the return value
  // reports the failure.
  EXPECT_EQ(cat.MaxErrors(), 3);
}

TEST_F(CatalogTest, ChangingTheFolderUnloadsAndTheNextActivationReloads) {
  WriteArchive({{"А"}});
  TCatalogArr cat;
  Open(cat);
  EXPECT_EQ(cat.ActualListSize(), 1);
  WriteArchive({{"А"}, {"Б"}});
  cat.SetActive(true);  // loaded: only rebuilds
  EXPECT_EQ(cat.ActualListSize(), 1);
  // Setting the folder unloads the catalogue even when the path is the same, which makes it the
  // way to force a full reload.
  cat.SetDBPath(Data().string());
  EXPECT_FALSE(cat.Active());
  EXPECT_FALSE(cat.DBLoaded());
  cat.SetActive(true);
  EXPECT_EQ(cat.ActualListSize(), 2);
}

}  // namespace
}  // namespace veltrum
