// The database object: archive check, data folder, lists and settings, conclusion lists, diagnosis
// chooser, new numbers and the start-up files.
#include "archive/veltrum_ecg_db.h"

#include <gtest/gtest.h>

#include <fstream>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "archive/new_examination.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/message_capture.h"
#include "tests/archive/temp_archive.h"

namespace veltrum {
namespace {

using testing::MessageCapture;
using testing::TempArchive;

// The folders are loaded inside the path setters, so a test that wants to see or silence the
// messages of loading creates its MessageCapture before this call. One folder serves as both the
// US path and the database path.
std::unique_ptr<TVeltrumECG_DB> OpenDB(const TempArchive& a) {
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetUSPath(a.Dir());
  db->SetDBPath(a.Dir());
  return db;
}

// ---- CheckDB.

class CheckDBTest : public ::testing::TestWithParam<const char*> {};

// The parameter is the one file taken away. The first check passes on the full archive, so the
// second can fail only because of that file.
TEST_P(CheckDBTest, FolderMissingOneMainFileIsNoArchive) {
  TempArchive a(3);
  ASSERT_TRUE(TVeltrumECG_DB::CheckDB(a.Dir()));
  std::filesystem::remove(a.File(GetParam()));
  EXPECT_FALSE(TVeltrumECG_DB::CheckDB(a.Dir()));
}

INSTANTIATE_TEST_SUITE_P(Files, CheckDBTest, ::testing::Values("kat.dta", "ekg2.dta", "dan.dta"));

// The new name is joined to the folder by hand and not through File, so the capitals reach the
// disk as written and the lookup inside CheckDB has to cope with them.
TEST(CheckDB, NamesAreFoundWhateverTheirCase) {
  TempArchive a(2);
  std::filesystem::rename(a.File("kat.dta"), std::filesystem::path(a.Dir()) / "KAT.DTA");
  EXPECT_TRUE(TVeltrumECG_DB::CheckDB(a.Dir()));
}

// ---- DBPath and the last number.

TEST(DBPath, LoadsSizeSettingsListsAndLastNumberSilently) {
  // A first object writes values that differ from a fresh archive, and a second one must read them
  // back. The list entries sit at slots 1, 2 and 60, so a load that stops early would be noticed.
  TempArchive a(12);
  auto seed = OpenDB(a);
  // The name is stored converted from ANSI to OEM and then through StrToKod0. OwnerOrganization
  // has to undo both steps to give back the same ANSI text.
  seed->Na().SetKod2(StrToKod0(AnsiToOemStr(Ansi("Поликлиника 5"))));
  seed->Areas().names[1].Assign("A1");
  seed->Doctors().names[60].Assign("D60");
  seed->Diagns().texdia[2].Assign("own");
  ASSERT_EQ(seed->SaveSettings(), 0);
  ASSERT_EQ(seed->SaveLists(), 0);
  seed->LastNum().SetNum(7);
  ASSERT_EQ(seed->LastNum().Save(), 0);

  MessageCapture messages;
  int changes = 0;
  auto db = std::make_unique<TVeltrumECG_DB>();
  // The handler must be in place before SetDBPath, or the one change counted below would be
  // missed. SetUSPath is not called on this object, so setting the database path alone has to
  // bring in the settings and lists.
  db->OnChangeDB = [&changes](TVeltrumECG_DB&) { ++changes; };
  db->SetDBPath(a.Dir());
  EXPECT_EQ(db->DBSize(), 12);
  EXPECT_EQ(db->Pacient().DBSize(), 12);
  EXPECT_EQ(db->Pacient4Di().DBSize(), 12);
  EXPECT_EQ(db->OwnerOrganization(), Ansi("Поликлиника 5"));
  EXPECT_EQ(db->Areas().names[1].Str(), "A1");
  EXPECT_EQ(db->Doctors().names[60].Str(), "D60");
  EXPECT_EQ(db->Diagns().texdia[2].Str(), "own");
  EXPECT_EQ(db->LastNum().Num(), 7);
  EXPECT_EQ(db->LastNum().MaxNum(), 12);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(changes, 1);
  db->SetDBPath(a.Dir());  // the same folder: nothing happens
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(messages.Shown().empty());
}

// One way of losing pos.dta, with the reason the user is told for it.
struct LastNumCase {
  const char* name;
  // True leaves the backup files, so an earlier number can be restored; false removes them as
  // well, and no number can be read.
  bool keepBackup;
  // Kept as UTF-8 here and converted with Ansi before the comparison. The text is compared
  // exactly, so a change of the program's wording has to be made here too.
  const char* reasonUtf8;
};

class LastNumMessageTest : public ::testing::TestWithParam<LastNumCase> {};

// Removing pos.dta forces the load onto the backups. With them the state is lsOldLoaded, without
// them lsNotLoaded. In both cases a single Error message appears, its parts parted by a bare
// carriage return.
TEST_P(LastNumMessageTest, UnreadLastNumberIsReportedOnce) {
  TempArchive a(5);
  {
    auto seed = OpenDB(a);
    seed->LastNum().SetNum(3);
    ASSERT_EQ(seed->LastNum().Save(), 0);  // pos_1.dta now holds the maker's number 0
  }
  std::filesystem::remove(a.File("pos.dta"));
  // Both backups have to go, or the load could still find an earlier number. Removing a name that
  // does not exist is no error, so it does not matter whether pos_2.dta has been made yet.
  if (!GetParam().keepBackup) {
    std::filesystem::remove(a.File("pos_1.dta"));
    std::filesystem::remove(a.File("pos_2.dta"));
  }
  MessageCapture messages;
  auto db = OpenDB(a);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text,
            Ansi("При загрузке данных произощла следующая ошибка:") + "\r<" + Ansi(GetParam().reasonUtf8) + ">\r" +
                Ansi("Пожалуйста, не забудьте проверить правильность установки последнего исследования в каталоге!"));
  EXPECT_EQ(db->LastNum().Loaded(), GetParam().keepBackup ? lsOldLoaded : lsNotLoaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastNumMessageTest,
    ::testing::Values(LastNumCase{"Backup", true,
                                  "Номер последнего исследования не мог быть прочитан\rПрограмма воостановила одно из "
                                  "предыдущих значений"},
                      LastNumCase{"None", false, "Не определен номер последнего исследования"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The archive size comes from dan.dta. Without that file the size is 0 and the lists stay empty,
// even though the seed object has just saved "A1" into the same folder.
TEST(DBPath, FolderWithoutPassportFileHasSizeZeroAndNoLists) {
  TempArchive a(4);
  {
    auto seed = OpenDB(a);
    seed->Areas().names[1].Assign("A1");
    ASSERT_EQ(seed->SaveLists(), 0);
  }
  std::filesystem::remove(a.File("dan.dta"));
  MessageCapture messages;
  auto db = OpenDB(a);
  EXPECT_EQ(db->DBSize(), 0);
  EXPECT_TRUE(db->Areas().names[1].Empty());
}

// ---- LoadDecision.

struct DecisionCase {
  // Used as the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<const char*> lines;  // UTF-8
  // What each list must hold afterwards, as text and style. The texts are UTF-8 and pass through
  // conv before they are compared.
  std::vector<DecisionLine> main, din, recom;
};

class LoadDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

// A line holding a tag number is not stored but changes how later lines are: 0 to 3 set the style,
// 7 chooses DMain, 8 DDin and 9 DRecom, while 10 chooses DRecom and sets style 3 at once. Style
// and section are kept until another tag changes them.
TEST_P(LoadDecisionTest, TagLinesSetStyleAndSection) {
  TempArchive a(1);
  {
    // Binary mode keeps the line ends exactly as written here on every platform.
    std::ofstream f(a.File("t_zakl.txt"), std::ios::binary);
    for (const char* l : GetParam().lines) f << Ansi(l) << "\r\n";
  }
  MessageCapture messages;
  auto db = OpenDB(a);
  // A leftover entry shows that LoadDecision empties the list before it fills it, even when the
  // file has no lines at all.
  db->DMain.push_back({"stale", 1});
  db->LoadDecision();
  auto conv = [](std::vector<DecisionLine> v) {
    for (auto& e : v) e.text = Ansi(e.text);
    return v;
  };
  EXPECT_EQ(db->DMain, conv(GetParam().main));
  EXPECT_EQ(db->DDin, conv(GetParam().din));
  EXPECT_EQ(db->DRecom, conv(GetParam().recom));
}

// In ShortLinesDropped, "+2" counts as tag 2, so "xyz" gets style 2. "100" is no tag but has three
// characters, so it is kept as text. "ab" and the numbers that are no tag are dropped, as is "Я",
// which is a single byte in ANSI.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDecisionTest,
    ::testing::Values(
        DecisionCase{"Refusal", {"1", "7", "Синусовый ритм", "2", "Отказ"},
                     {{"Синусовый ритм", 1}, {"Отказ", 2}}, {}, {}},
        DecisionCase{"Sections", {"8", "BBB", "10", "CCC", "0", "DDD"}, {}, {{"BBB", 0}}, {{"CCC", 3}, {"DDD", 0}}},
        DecisionCase{"SectionKeepsStyle", {"3", "9", "rec", "7", "main"}, {{"main", 3}}, {}, {{"rec", 3}}},
        DecisionCase{"ShortLinesDropped",
                     {"ab", "", "-1", "5", "4", "6", "11", "99", "+2", "xyz", "100", "Я"},
                     {{"xyz", 2}, {"100", 2}}, {}, {}},
        DecisionCase{"TextBeforeAnyTag", {"first", "8", "second"}, {{"first", 0}}, {{"second", 0}}, {}},
        DecisionCase{"Empty", {}, {}, {}, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A missing file is no failure: the lists just end up empty. The second half writes the file and
// loads again with the same object.
TEST(LoadDecision, MissingFileAndLastLineWithoutEnd) {
  TempArchive a(1);
  MessageCapture messages;
  auto db = OpenDB(a);
  db->DRecom.push_back({"stale", 0});
  db->LoadDecision();
  EXPECT_TRUE(db->DMain.empty());
  EXPECT_TRUE(db->DRecom.empty());
  {
    std::ofstream f(a.File("T_ZAKL.TXT"), std::ios::binary);  // another spelling is the same file
    // Three kinds of line end in one file: LF after the tag 1, CR LF after the text, CR alone
    // after the tag 9. The last line has no end and must still be stored, in DRecom and with style
    // 1 from the first tag.
    f << "1\nlf line\r\n9\rlast line";
  }
  db->LoadDecision();
  EXPECT_EQ(db->DMain, (DecisionList{{"lf line", 1}}));
  EXPECT_EQ(db->DRecom, (DecisionList{{"last line", 1}}));
}

// ---- FillDiaList.

class FillDiaListTest : public ::testing::Test {
 protected:
  // Both lists get codes equal to their positions, but only the standard entries get text. The
  // object works from memory here; no archive folder is opened.
  void SetUp() override {
    for (int i = 1; i <= 22; ++i) {
      db.StdDiagns().ndia[i] = static_cast<std::int16_t>(i);
      db.StdDiagns().texdia[i].Assign("std " + std::to_string(i));
      db.Diagns().ndia[i] = static_cast<std::int16_t>(i);
    }
  }
  TVeltrumECG_DB db;
  std::vector<DiaListEntry> list;
};

// The full list has 45 slots: the dash, 22 standard and 22 own entries. With no own texts 1 + 22 =
// 23 remain; once all own texts are set, all 45 do. Texts come out in capitals.
TEST_F(FillDiaListTest, OldStyleDropsEmptySlotsAndNumbersTheRest) {
  ASSERT_TRUE(db.FillDiaList(list, false));
  ASSERT_EQ(list.size(), 23u);
  EXPECT_EQ(list[0], (DiaListEntry{"0. -", 0}));
  EXPECT_EQ(list[1], (DiaListEntry{"1. STD 1", 1}));
  EXPECT_EQ(list[22], (DiaListEntry{"22. STD 22", 22}));
  for (int i = 1; i <= 22; ++i) db.Diagns().texdia[i].Assign("own " + std::to_string(i));
  ASSERT_TRUE(db.FillDiaList(list, false));
  ASSERT_EQ(list.size(), 45u);
  EXPECT_EQ(list[44], (DiaListEntry{"44. OWN 22", 44}));
}

// An own entry goes to slot 22 + its code, so own code 3 lands in slot 25. Nothing is dropped in
// this style, so an index in the list is also the slot.
TEST_F(FillDiaListTest, NewStyleKeepsAllSlotsBare) {
  db.Diagns().texdia[3].Assign("own 3");
  ASSERT_TRUE(db.FillDiaList(list, true));
  ASSERT_EQ(list.size(), 45u);
  EXPECT_EQ(list[0], (DiaListEntry{"-", 0}));
  EXPECT_EQ(list[25], (DiaListEntry{"OWN 3", 25}));
  EXPECT_EQ(list[26], (DiaListEntry{"", 26}));  // an own entry without text still takes its slot
}

// The code chooses the slot, but the number stored beside the text follows the position in the own
// list. Code 0 gives slot 22 + 0 = 22 with number 22 + 22 = 44; code -22 gives slot 0 with number
// 22 + 6 = 28.
TEST_F(FillDiaListTest, OwnCodeZeroReplacesStandard22AndCodeMinus22ReplacesTheDash) {
  db.Diagns().ndia[22] = 0;  // written after standard entry 22
  db.Diagns().texdia[22].Assign("own zero");
  db.Diagns().ndia[6] = -22;
  db.Diagns().texdia[6].Assign("own dash");
  ASSERT_TRUE(db.FillDiaList(list, true));
  EXPECT_EQ(list[22], (DiaListEntry{"OWN ZERO", 44}));
  EXPECT_EQ(list[0], (DiaListEntry{"OWN DASH", 28}));
}

TEST_F(FillDiaListTest, CodeOutsideTheSlotsEndsTheCall) {
  // Slots run from 0 to 44, so 45 is the first code past the end. Entries 1 and 2 are already
  // placed by then, still without the "2. " prefix, because numbering comes after all entries are
  // placed.
  db.StdDiagns().ndia[3] = 45;
  EXPECT_FALSE(db.FillDiaList(list, false));
  ASSERT_EQ(list.size(), 45u);  // not shortened: the call ended
  EXPECT_EQ(list[2].text, "STD 2");
  EXPECT_EQ(list[23].text, "");
  EXPECT_EQ(list[3].text, "");
}

// ---- New examinations.

TEST(NewRecord, RingWrapsAtTheArchiveEndAndEmptiesThePassport) {
  TempArchive a(3);
  MessageCapture messages;
  auto db = OpenDB(a);
  db->Pacient().SetPacientNum(1);
  db->Pacient().SetFIO("OLD");
  db->Pacient().SetLastName("OLDNAME");
  // The old passport is really on disk under number 1, so the empty fields seen later come from
  // NewRecord and not from an unused record.
  ASSERT_EQ(db->Pacient().SaveInfo(false, false), 0);
  // Moves away from number 1, so that NewRecord itself has to select the new number.
  db->Pacient().SetPacientNum(2);
  // 3 is the last number of a three-record archive, so the next one wraps round to 1.
  db->LastNum().SetNum(3);
  db->NewRecord();
  EXPECT_EQ(db->LastNum().Num(), 1);
  EXPECT_EQ(db->Pacient().PacientNum(), 1);
  EXPECT_EQ(db->Pacient().FIO(), "");
  EXPECT_EQ(db->Pacient().LastName(), "");
  EXPECT_FALSE(db->LastNum().Saved());
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 0);  // not written by NewRecord
}

TEST(StoreNewExamination, StoresTheECGAndAdvancesTheLastNumber) {
  TempArchive a(2);
  MessageCapture messages;
  auto db = OpenDB(a);
  db->LastNum().SetNum(2);
  auto ecg = std::make_unique<tarr>();
  // Each lead has its own range of values, 10 to 16 for lead 1 and 120 to 126 for lead 12, so
  // leads stored in each other's place would be noticed. Leads and samples are both counted from
  // 1.
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= 2500; ++i) (*ecg)[lead][i] = static_cast<std::int16_t>(lead * 10 + i % 7);
  PassportInput p{Ansi("Тест test"), 1980, sFemale, EncodeDate(2025, 3, 4), 600};
  int number = 0;
  ASSERT_EQ(StoreNewExamination(*db, *ecg, p, number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 1);
  // A separate object reads the record from the files, so the checks do not merely see what db
  // still holds in memory.
  auto q = std::make_unique<TPacientInfo>();
  q->SetDBPath(a.Dir());
  q->SetPacientNum(1);
  // Only the Latin letters are turned into capitals; the Cyrillic ones keep their case.
  EXPECT_EQ(q->FIO(), Ansi("Тест TEST"));
  EXPECT_EQ(q->BirthYear(), 1980);
  EXPECT_EQ(q->Sex(), sFemale);
  EXPECT_EQ(q->InputDate(), EncodeDate(2025, 3, 4));
  EXPECT_EQ(q->OO().Strok1, 12);
  EXPECT_EQ(q->OO().ecg_type, 1);
  EXPECT_EQ(q->OO().nkat_w, 1);
  // Checks the last sample, where a short or shifted copy would show. 2500 % 7 is 1, so lead 12
  // must read 121.
  for (int lead : {1, 2, 4, 6, 7, 12}) EXPECT_EQ(q->T_WithOut_Filter()[lead][2500], (*ecg)[lead][2500]);
}

TEST(StoreNewExamination, FailedSaveIsReportedAndKeepsTheLastNumber) {
  TempArchive a(2);
  MessageCapture messages;
  auto db = OpenDB(a);
  // A folder in the place of the doctor's conclusion of number 1 cannot be removed.
  std::filesystem::create_directories(std::filesystem::path(a.Dir()) / "d1.dta" / "x");
  auto ecg = std::make_unique<tarr>();
  // Starts at -1 so that the 0 below can only come from the failed call itself.
  int number = -1;
  EXPECT_NE(StoreNewExamination(*db, *ecg, PassportInput{}, number), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 0);
  EXPECT_EQ(db->LastNum().Num(), 0);
}

TEST(StoreNewExamination, SaveFailingPartWayPutsTheOldRecordsBack) {
  TempArchive a(3);
  MessageCapture messages;
  auto db = OpenDB(a);
  auto ecg = std::make_unique<tarr>();
  // A signal that is not all zero makes the old ECG differ from an empty record, so putting back
  // zeros would not pass.
  for (int i = 1; i <= 2500; ++i) (*ecg)[1][i] = static_cast<std::int16_t>(i % 100);
  db->LastNum().SetNum(1);
  ASSERT_EQ(db->SaveLastNum(0), 0);
  int number = 0;
  ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{"OLD PATIENT", 1950, sMale, EncodeDate(2024, 5, 6), 0}, number), 0);
  ASSERT_EQ(number, 2);
  // These files are compared whole, so harm to the records of other numbers is caught as well as
  // harm to number 2.
  const std::vector<std::string> names = {"dan.dta", "dan2.dta", "kat.dta", "dgncodes.dta", "ekg2.dta", "Otv.dta"};
  std::map<std::string, std::vector<std::uint8_t>> before;
  for (const auto& n : names) before[n] = a.Bytes(n);
  // The ring comes round to number 2 again, and the disk fills while the new ECG is written.
  db->LastNum().SetNum(1);
  ASSERT_EQ(db->SaveLastNum(2), 0);
  for (int i = 1; i <= 2500; ++i) (*ecg)[2][i] = 50;
  {
    // In a file of kTarr3Size records, number 2 starts at byte kTarr3Size, so the limit lets 2000
    // bytes of it through and then stops the write. The block ends the limit before the files are
    // read again.
    const testing::FileSizeLimit diskFull(kTarr3Size + 2000);
    EXPECT_NE(StoreNewExamination(*db, *ecg, PassportInput{"NEW PATIENT", 1960, sFemale, Today(), 0}, number), 0);
  }
  EXPECT_EQ(number, 0);
  for (const auto& n : names) EXPECT_EQ(a.Bytes(n), before[n]) << n;
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 1);
  EXPECT_EQ(db->LastNum().Num(), 1);
  // The object in memory has to follow the files back, or it would show the new patient over the
  // old record.
  EXPECT_EQ(db->Pacient().FIO(), "OLD PATIENT");
}

// Here the records themselves can be written and only the last step, saving the number, fails.
// They must then be undone, or number 2 would hold an examination that the last number does not
// cover.
TEST(StoreNewExamination, LastNumberThatCannotBeSavedPutsTheSlotBack) {
  TempArchive a(3);
  MessageCapture messages;
  auto db = OpenDB(a);
  auto ecg = std::make_unique<tarr>();
  for (int i = 1; i <= 2500; ++i) (*ecg)[1][i] = static_cast<std::int16_t>(i % 100);
  int number = 0;
  ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{"FIRST", 1950, sMale, EncodeDate(2024, 5, 6), 0}, number), 0);
  ASSERT_EQ(number, 1);
  const std::vector<std::string> names = {"dan.dta", "dan2.dta", "kat.dta", "dgncodes.dta", "ekg2.dta", "Otv.dta"};
  std::map<std::string, std::vector<std::uint8_t>> before;
  for (const auto& n : names) before[n] = a.Bytes(n);
  // The number cannot be saved: a folder stands where pos.tmp is made (a link there is never written through).
  const std::filesystem::path tmp = std::filesystem::path(a.Dir()) / "pos.tmp";
  std::filesystem::create_directories(tmp / "in-the-way");
  EXPECT_NE(StoreNewExamination(*db, *ecg, PassportInput{"SECOND", 1960, sFemale, Today(), 0}, number), 0);
  EXPECT_EQ(number, 0);
  for (const auto& n : names) EXPECT_EQ(a.Bytes(n), before[n]) << n;
  // The failed save must not have cleared the folder away to make room for its own file.
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "in-the-way"));
  std::filesystem::remove_all(tmp);
  EXPECT_EQ(a.Get<Tpos>("pos.dta", 1).Posnom, 1);
  EXPECT_EQ(db->LastNum().Num(), 1);
  // The next store takes the same number, with nothing of the failed one in it.
  ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{"THIRD", 1970, sMale, Today(), 0}, number), 0);
  EXPECT_EQ(number, 2);
}

// With two records the first two stores take free numbers and report 0. The third wraps to number
// 1 and must report the name and date of "FIRST" as they were before being overwritten.
TEST(StoreNewExamination, TellsWhichExaminationTheRingReplaced) {
  TempArchive a(2);
  MessageCapture messages;
  auto db = OpenDB(a);
  auto ecg = std::make_unique<tarr>();
  int number = 0;
  ReplacedExamination replaced;
  for (const char* name : {"FIRST", "SECOND"}) {
    ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{name, 0, sMale, EncodeDate(2024, 1, 2), 0}, number,
                                  nullptr, &replaced), 0);
    EXPECT_EQ(replaced.number, 0) << name;  // a free number
  }
  ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{"THIRD", 0, sMale, Today(), 0}, number, nullptr, &replaced), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(replaced.number, 1);
  EXPECT_EQ(replaced.name, "FIRST");
  EXPECT_EQ(replaced.date, EncodeDate(2024, 1, 2));
}

// ---- A damaged last-number file.

struct DamagedPosCase {
  const char* name;
  // Runs after the object that stored the examinations is gone and before a new one opens the
  // folder.
  std::function<void(const TempArchive&)> damage;
  int next;     // the number the next examination takes
  bool warned;  // the number was taken from the catalogue, with a warning
};

// Makes the file exactly one record long, whatever its length was before. It returns void because
// ASSERT_EQ needs that, and a failed assertion leaves only this helper, not the test that called
// it.
void PutPos(const TempArchive& a, const char* file, Tpos p) {
  std::array<std::uint8_t, Tpos::kSize> b{};
  p.Encode(b.data());
  ASSERT_EQ(RewriteFile(a.File(file), b), 0);
}

class DamagedLastNumber : public ::testing::TestWithParam<DamagedPosCase> {};

// Numbers 1 to 3 are taken on rising dates, so 3 is the newest. Trusting pos_1.dta, which holds 2,
// would hand out 3 again and overwrite it; the catalogue shows that 4 is the next free number.
TEST_P(DamagedLastNumber, NeverHandsOutTheNumberOfANewerExamination) {
  TempArchive a(5);
  {
    MessageCapture quiet;
    auto db = OpenDB(a);
    auto ecg = std::make_unique<tarr>();
    int number = 0;
    for (int day = 1; day <= 3; ++day)
      ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{"PATIENT " + std::to_string(day), 0, sMale,
                                                              EncodeDate(2024, 3, day), 0}, number), 0);
  }
  // pos.dta holds 3, pos_1.dta 2, pos_2.dta 1.
  GetParam().damage(a);
  MessageCapture messages;
  auto db = OpenDB(a);
  int warnings = 0;
  // Only warnings are counted, because a missing pos.dta also brings an Error message of its own.
  for (const auto& m : messages.Shown()) warnings += m.kind == MessageKind::Warning ? 1 : 0;
  EXPECT_EQ(warnings, GetParam().warned ? 1 : 0);
  EXPECT_EQ(db->LastNumChecked().replaced, GetParam().warned);
  auto ecg = std::make_unique<tarr>();
  int number = 0;
  ASSERT_EQ(StoreNewExamination(*db, *ecg, PassportInput{"NEXT", 0, sMale, Today(), 0}, number), 0);
  EXPECT_EQ(number, GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLastNumber,
    ::testing::Values(
        DamagedPosCase{"CutShort", [](const TempArchive& a) { std::filesystem::resize_file(a.File("pos.dta"), 4); }, 4, true},
        DamagedPosCase{"Emptied", [](const TempArchive& a) { std::filesystem::resize_file(a.File("pos.dta"), 0); }, 4, true},
        DamagedPosCase{"OtherBytes",
                       [](const TempArchive& a) {
                         const std::uint8_t junk[] = {0xA7, 0x3C, 0x91, 0xE2, 0x5B, 0x08, 0xD4, 0x6F, 0x19, 0xC3};
                         ASSERT_EQ(RewriteFile(a.File("pos.dta"), junk), 0);
                       },
                       4, true},
        DamagedPosCase{"DateInTheFuture", [](const TempArchive& a) { PutPos(a, "pos.dta", Tpos{1, 1, 2099, 1}); }, 4, true},
        // A save that ended with 1002 leaves no pos.dta; pos_1.dta holds the number before.
        DamagedPosCase{"SaveEndedWithoutPosDta", [](const TempArchive& a) { std::filesystem::remove(a.File("pos.dta")); },
                       4, true},
        DamagedPosCase{"NoFileLeft",
                       [](const TempArchive& a) {
                         for (const char* f : {"pos.dta", "pos_1.dta", "pos_2.dta"}) std::filesystem::remove(a.File(f));
                       },
                       4, true},
        DamagedPosCase{"BackupHoldsTheNewest",
                       [](const TempArchive& a) {
                         // The backup now agrees with the newest examination in the catalogue. Its
                         // 3 is used as it is, and the loss of pos.dta alone brings no warning.
                         std::filesystem::remove(a.File("pos.dta"));
                         PutPos(a, "pos_1.dta", Tpos{3, 3, 2024, 3});
                       },
                       4, false},
        // A readable pos.dta beyond the archive's size keeps the ring: the next number is 1.
        DamagedPosCase{"ReadableNumberBeyondTheArchive", [](const TempArchive& a) { PutPos(a, "pos.dta", Tpos{3, 3, 2024, 5000}); },
                       1, false}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Settings and lists.

TEST(SettingsAndLists, SaveAndLoadRoundTrip) {
  TempArchive a(1);
  MessageCapture messages;
  auto db = OpenDB(a);
  db->Na().SetI16(Nas::kPr26, 1);
  db->Areas().names[60].Assign("LAST");
  db->Doctors().names[1].Assign("FIRST");
  db->Diagns().ndia[22] = 5;
  db->StdDiagns().ndia[1] = 9;  // the standard list is never written
  ASSERT_EQ(db->SaveSettings(), 0);
  ASSERT_EQ(db->SaveLists(), 0);
  // A second object has to load everything from the folder, and whole lists are compared, so
  // entries that were not set are covered too.
  auto other = std::make_unique<TVeltrumECG_DB>();
  other->SetUSPath(a.Dir());
  other->SetDBPath(a.Dir());
  EXPECT_EQ(other->Na(), db->Na());
  EXPECT_EQ(other->Areas(), db->Areas());
  EXPECT_EQ(other->Doctors(), db->Doctors());
  EXPECT_EQ(other->Diagns(), db->Diagns());
  EXPECT_FALSE(std::filesystem::exists(a.File("dia.dta")));
}

// ---- Start-up files.

TEST(CreateMissingFiles, EachMissingRecordFileAtTheArchiveSize) {
  const struct {
    // Passed straight to CreateMissingFiles; true leaves out the two recording files.
    bool archiveOrSingle;
    // Whether ekgp.dta and ekgd.dta must exist afterwards. The other two files are made in both
    // cases.
    bool recordingsCreated;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    TempArchive a(6);
    for (const char* f : {"dgncodes.dta", "Otv.dta", "ekgp.dta", "ekgd.dta"}) std::filesystem::remove(a.File(f));
    MessageCapture messages;
    auto db = OpenDB(a);
    ASSERT_EQ(db->CreateMissingFiles(c.archiveOrSingle), 0);
    // A new file gets one record for each number of the archive, so its length must be exactly 6
    // records.
    EXPECT_EQ(std::filesystem::file_size(a.File("dgncodes.dta")), 6 * Zaklu::kSize);
    EXPECT_EQ(std::filesystem::file_size(a.File("Otv.dta")), 6 * Otved::kSize);
    EXPECT_EQ(a.Get<Otved>("Otv.dta", 6), Otved::Default(6));  // what a missing file read as
    EXPECT_EQ(std::filesystem::exists(a.File("ekgp.dta")), c.recordingsCreated);
    EXPECT_EQ(std::filesystem::exists(a.File("ekgd.dta")), c.recordingsCreated);
    if (c.recordingsCreated) {
      EXPECT_EQ(std::filesystem::file_size(a.File("ekgp.dta")), 6 * kTarrpSize);
      EXPECT_EQ(std::filesystem::file_size(a.File("ekgd.dta")), 6 * kTarrdSize);
    }
  }
}

TEST(CreateMissingFiles, ExistingFilesAreLeftAsTheyAre) {
  TempArchive a(2);
  MessageCapture messages;
  auto db = OpenDB(a);
  Zaklu z{};
  // A value that a newly made record would not hold, placed in the last record, so a file made
  // again or cut short would fail the comparison.
  z.cito = 3;
  a.Put("dgncodes.dta", 2, z);
  ASSERT_EQ(db->CreateMissingFiles(false), 0);
  EXPECT_EQ(a.Get<Zaklu>("dgncodes.dta", 2), z);
}

}  // namespace
}  // namespace veltrum
