// The rebuilds of the statistics from the archive with a fake analysis: an empty catalogue, the stored
// conclusions only, a new interpretation with a refusal, a year, an exception part-way (the old files
// whole, the flags back), a conclusion file that cannot be written, an examination that cannot be read,
// a failing final rename, and the progress label with an injected clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/analysis_output_error.h"
#include "archive/blank_records.h"
#include "archive/catalog_arr.h"
#include "archive/glob.h"
#include "archive/slot_records.h"
#include "archive/stat_file.h"
#include "archive/stat_rebuild.h"
#include "archive/veltrum_ecg_db.h"
#include "archive/verification_passport.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "file_faults.h"
#include "temp_archive.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using testing::TempArchive;

constexpr double kSecond = 1.0 / 86400;

/// Examinations 1..4: 2009, 2009, 2010, 2010, each with a stored code 10 + n.
class Rebuild : public ::testing::Test {
 protected:
  Rebuild() : a_(4), previous_(SetMessages(&sink_)) {
    db_.SetUSPath(a_.Dir());
    db_.SetDBPath(a_.Dir());
    const int years[] = {2009, 2009, 2010, 2010};
    for (int n = 1; n <= 4; ++n) {
      TPacientInfo& p = db_.Pacient();
      p.SetPacientNum(n);
      p.SetFIO("PATIENT " + std::to_string(n));
      p.SetInputDate(EncodeDate(years[n - 1], 3, n));
      p.SetBirthYear(50);
      p.SetSex(n % 2 == 1 ? sMale : sFemale);
      p.SetArea("A" + std::to_string(n));
      p.FZaklu().zakl[1] = static_cast<std::uint8_t>(10 + n);
      EXPECT_EQ(p.SaveInfo(false, false), 0);
    }
    cat_.SetDBPath(a_.Dir());
    cat_.SetDBLastNum(4);
    cat_.SetActive(true);
  }
  ~Rebuild() override { SetMessages(previous_); }

  std::map<std::string, std::vector<std::uint8_t>> Folder() const {
    std::map<std::string, std::vector<std::uint8_t>> m;
    for (const auto& e : fs::directory_iterator(a_.Dir())) {
      // The lock and the analysis's own conclusion file are no part of the archive.
      if (!e.is_regular_file() || e.path().filename() == "veltrum.lck" || e.path().filename() == "t_zakl.txt") continue;
      ReadWholeFile(e.path(), m[e.path().filename().string()]);
    }
    return m;
  }
  std::vector<TStatistic> Records(int year) const {
    std::vector<TStatistic> r;
    ReadStatRecords(StatFileOfYear(a_.Dir(), year), r);
    return r;
  }
  /// The fake analysis: code 100 + number, refusing (throwing) for examination `refuse`.
  TStatRebuildCalls FakeAnalysis(int refuse = 0) {
    TStatRebuildCalls c;
    c.Processing = [this, refuse] {
      ++analysed_;
      const int n = db_.Pacient().PacientNum();
      if (n == refuse) throw std::runtime_error("refused");
      AnalysisGlobals& g = Glob();
      g.CurZaklu = {};
      g.CurZaklu.zakl[1] = static_cast<std::uint8_t>(100 + n);
      g.AnIsh.Q.Assign("OK");
    };
    c.ProgressShow = [this](int last) { progressLast_ = last; };
    c.ProgressStep = [this](int, const std::string& label) { labels_.push_back(label); };
    c.ProgressClose = [this] { ++closed_; };
    return c;
  }

  TempArchive a_;
  TVeltrumECG_DB db_;
  TCatalogArr cat_;
  RecordingMessageSink sink_;
  MessageSink* previous_;
  int analysed_ = 0, closed_ = 0, progressLast_ = -1;
  std::vector<std::string> labels_;
};

TEST_F(Rebuild, FromTheArchiveTakesTheStoredCodesAndWritesNothingToTheArchive) {
  const auto before = Folder();
  RecalcAll(db_, cat_, true, FakeAnalysis());
  EXPECT_EQ(analysed_, 0);
  auto after = Folder();
  ASSERT_TRUE(after.count("stat2009.dta") && after.count("stat2010.dta"));
  after.erase("stat2009.dta");
  after.erase("stat2010.dta");
  EXPECT_EQ(after, before);
  const auto r2009 = Records(2009), r2010 = Records(2010);
  ASSERT_EQ(r2009.size(), 2u);
  ASSERT_EQ(r2010.size(), 2u);
  EXPECT_EQ(r2009[0].ResultCodes[0], 11);
  EXPECT_EQ(r2010[1].ResultCodes[0], 14);
  EXPECT_TRUE(r2009[0].Gender);
  EXPECT_FALSE(r2009[1].Gender);
  EXPECT_EQ(r2009[0].BirthYear, 1950);
  EXPECT_EQ(progressLast_, 3);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(fs::exists(fs::path(a_.Dir()) / "statnew.tmp~"));
}

TEST_F(Rebuild, NewInterpretationSavesEachExaminationAndARefusalIsCountedToo) {
  RecalcAll(db_, cat_, false, FakeAnalysis(2));
  EXPECT_EQ(analysed_, 4);
  const auto r = Records(2009);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].ResultCodes[0], 101);
  db_.Pacient().SetPacientNum(1);
  EXPECT_EQ(db_.Pacient().FZaklu().zakl[1], 101);
  EXPECT_EQ(db_.Pacient().Comment(), "OK");
  db_.Pacient().SetPacientNum(2);
  EXPECT_EQ(db_.Pacient().Comment(), Ansi("отказ"));
  // The refusal keeps the codes of its own run (none: it raised before any), never examination 1's.
  EXPECT_EQ(db_.Pacient().FZaklu(), Zaklu{});
  EXPECT_EQ(r[1].ResultCodes, (std::array<std::uint8_t, 10>{}));
  EXPECT_EQ(cat_.GetShortInfo(2).FZaklu.zakl[1], 103);  // the catalogue row reloaded
  EXPECT_FALSE(Glob().BatchMode);
  EXPECT_FALSE(db_.Pacient().GroupeLoad());
  EXPECT_EQ(Glob().ProcessMode, 3);
}

// A slot emptied since the catalogue was read (another program's "Не сохранять" put it back): neither
// analysed, nor counted, nor written; its records stay blank.
TEST_F(Rebuild, SlotEmptiedSinceTheCatalogueWasReadIsLeftAsItIs) {
  for (int i = 0; i < kSlotParts; ++i) {
    const auto part = static_cast<TSlotPart>(i);
    if (part == TSlotPart::DoctorDecision) continue;
    std::vector<std::uint8_t> rec(SlotPartRecordSize(part));
    BlankRecord(SlotPartFile(part, 3), 3, rec);
    ASSERT_EQ(WriteRecord(a_.File(SlotPartFile(part, 3)), 2, rec), 0);
  }
  const TSlotRecords empty = ReadSlotRecords(a_.Dir(), 3);
  RecalcAll(db_, cat_, false, FakeAnalysis());
  EXPECT_EQ(analysed_, 3);
  EXPECT_EQ(ReadSlotRecords(a_.Dir(), 3).parts, empty.parts);
  EXPECT_EQ(Records(2009).size(), 2u);
  EXPECT_EQ(Records(2010).size(), 1u);
}

// A module's verification is no patient: both rebuilds leave the verification examinations out of the
// statistics (the plain name and the module's), while a patient born in 2000 counts as any other.
TEST_F(Rebuild, VerificationExaminationsAreLeftOut) {
  const auto store = [this](int n, const std::string& fio, int yy) {
    TPacientInfo& p = db_.Pacient();
    p.SetPacientNum(n);
    p.SetFIO(fio);
    p.SetBirthYear(static_cast<std::int16_t>(yy));
    ASSERT_EQ(p.SaveInfo(false, false), 0);
  };
  for (const bool fromArchive : {true, false}) {
    SCOPED_TRACE(fromArchive ? "from the archive" : "interpreted anew");
    store(2, VerificationFIO(""), 0);
    store(3, "PATIENT 3", 0);
    store(4, VerificationFIO("0417"), 0);
    cat_.Load();
    RecalcAll(db_, cat_, fromArchive, FakeAnalysis());
    const auto r2009 = Records(2009), r2010 = Records(2010);
    ASSERT_EQ(r2009.size(), 1u);
    ASSERT_EQ(r2010.size(), 1u);
    EXPECT_EQ(r2009[0].ExamDate, static_cast<std::int32_t>(EncodeDate(2009, 3, 1)));
    EXPECT_EQ(r2010[0].ExamDate, static_cast<std::int32_t>(EncodeDate(2010, 3, 3)));
    EXPECT_EQ(r2010[0].BirthYear, 2000);
  }
}

TEST_F(Rebuild, EmptyCatalogueLeavesNoStatisticsFiles) {
  RecalcAll(db_, cat_, true, {});
  ASSERT_EQ(StatFilesIn(a_.Dir()).size(), 2u);
  TCatalogArr empty;  // never loaded: no entries
  RecalcAll(db_, empty, false, FakeAnalysis());
  EXPECT_TRUE(StatFilesIn(a_.Dir()).empty());
  EXPECT_EQ(analysed_, 0);
}

TEST_F(Rebuild, YearRebuildReplacesOnlyThatYearAndPutsTheDatesBack) {
  RecalcAll(db_, cat_, true, {});
  const auto before = Folder();
  cat_.SetDates(EncodeDate(2010, 3, 4), 0);
  RecalcYear(db_, cat_, 2009, false, FakeAnalysis());
  EXPECT_EQ(analysed_, 2);
  EXPECT_EQ(cat_.FromThisDate(), EncodeDate(2010, 3, 4));
  EXPECT_EQ(cat_.UpToThatDate(), 0);
  const auto after = Folder();
  EXPECT_EQ(after.at("stat2010.dta"), before.at("stat2010.dta"));
  const auto r = Records(2009);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].ResultCodes[0], 102);
}

struct ThrowCase {
  const char* name;
  bool year;
};
class RebuildThrow : public Rebuild, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(RebuildThrow, ExceptionPartWayLeavesTheOldStatisticsWhole) {
  RecalcAll(db_, cat_, true, {});
  const auto before = Folder();
  cat_.SetDates(EncodeDate(2001, 1, 1), EncodeDate(2030, 1, 1));
  TStatRebuildCalls calls = FakeAnalysis();
  int step = 0;
  calls.ProcessMessages = [&step] {
    if (++step == 3) throw std::runtime_error("disk gone");
  };
  if (GetParam().year) {
    EXPECT_THROW(RecalcYear(db_, cat_, 2009, true, calls), std::runtime_error);
  } else {
    EXPECT_THROW(RecalcAll(db_, cat_, true, calls), std::runtime_error);
  }
  EXPECT_EQ(Folder(), before);
  EXPECT_FALSE(fs::exists(fs::path(a_.Dir()) / "statnew.tmp~"));
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(Glob().BatchMode);
  EXPECT_FALSE(db_.Pacient().GroupeLoad());
  EXPECT_EQ(Glob().ProcessMode, 3);
  EXPECT_EQ(cat_.FromThisDate(), EncodeDate(2001, 1, 1));
  EXPECT_EQ(cat_.UpToThatDate(), EncodeDate(2030, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(Both, RebuildThrow, ::testing::Values(ThrowCase{"All", false}, ThrowCase{"Year", true}),
                         [](const auto& c) { return std::string(c.param.name); });

// The conclusion file cannot be written (the analysis says so, or t_zakl.txt is a folder): the rebuild
// ends at the first examination with a message naming it; the archive and the statistics stay as they were.
struct OutputCase {
  const char* name;
  bool zaklFolder;
};
class RebuildOutput : public Rebuild, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RebuildOutput, FailedAnalysisOutputStoresNothing) {
  RecalcAll(db_, cat_, true, {});
  TStatRebuildCalls calls = FakeAnalysis();
  if (GetParam().zaklFolder) {
    fs::create_directory(fs::path(a_.Dir()) / "t_zakl.txt");
  } else {
    calls.Processing = [this] {
      ++analysed_;
      Glob().CurZaklu = {};
      throw TAnalysisOutputError(status::kWriteError, "t_zakl.txt");
    };
  }
  const auto before = Folder();
  try {
    RecalcAll(db_, cat_, false, calls);
    ADD_FAILURE() << "the rebuild went on";
  } catch (const TStatRebuildError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind(Ansi("Обследование 1 не обработано: "), 0), 0u) << text;
    EXPECT_NE(text.find("t_zakl.txt"), std::string::npos) << text;
  }
  EXPECT_EQ(analysed_, GetParam().zaklFolder ? 0 : 1);
  EXPECT_EQ(Folder(), before);
  EXPECT_FALSE(Glob().BatchMode);
}

INSTANTIATE_TEST_SUITE_P(Both, RebuildOutput,
                         ::testing::Values(OutputCase{"AnalysisOutput", false}, OutputCase{"ZaklFileAFolder", true}),
                         [](const auto& c) { return std::string(c.param.name); });

// An examination whose ECG or passport cannot be read: the rebuild ends at it, nothing written over it.
struct LoadCase {
  const char* name;
  const char* file;
};
class RebuildLoad : public Rebuild, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(RebuildLoad, LoadFailureEndsTheRebuildBeforeAnyWrite) {
  RecalcAll(db_, cat_, true, {});
  const fs::path file = a_.File(GetParam().file);
  if (std::string(GetParam().file) == files::kEkg2) fs::resize_file(file, 0);
  const auto before = Folder();
  bool refused = false;
  {
    const testing::WithoutFileOverride asUser;
    if (std::string(GetParam().file) == files::kDan) fs::permissions(file, fs::perms::owner_write);
    try {
      RecalcAll(db_, cat_, false, FakeAnalysis());
    } catch (const TStatRebuildError& e) {
      refused = true;
      EXPECT_EQ(std::string(e.what()).rfind(Ansi("Обследование 1 не прочитано: "), 0), 0u) << e.what();
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(analysed_, 0);
  EXPECT_EQ(Folder(), before);
}

INSTANTIATE_TEST_SUITE_P(Both, RebuildLoad,
                         ::testing::Values(LoadCase{"Ecg", files::kEkg2.data()},
                                           LoadCase{"Passport", files::kDan.data()}),
                         [](const auto& c) { return std::string(c.param.name); });

// The last rename fails (a folder STAT2010.DTA beside stat2010.dta): the new 2009 file already in place
// goes again, and both old files are back.
TEST_F(Rebuild, FailedFinalRenameKeepsTheOldStatistics) {
  RecalcAll(db_, cat_, true, {});
  fs::create_directory(fs::path(a_.Dir()) / "STAT2010.DTA");
  db_.Pacient().SetPacientNum(1);
  db_.Pacient().SetArea("NEW");  // so that the new 2009 file differs from the old one
  ASSERT_EQ(db_.Pacient().SaveInfo(false, false), 0);
  const auto before = Folder();
  ASSERT_EQ(before.count("stat2009.dta") + before.count("stat2010.dta"), 2u);
  EXPECT_THROW(RecalcAll(db_, cat_, true, {}), TStatRebuildError);
  EXPECT_EQ(Folder(), before);
  EXPECT_FALSE(fs::exists(fs::path(a_.Dir()) / "statnew.tmp~"));
}

TEST_F(Rebuild, LabelUsesTheInjectedClock) {
  TStatRebuildCalls calls = FakeAnalysis();
  double t = 46000;
  calls.Now = [&t] { return t += 0.25 * kSecond; };
  RecalcAll(db_, cat_, true, calls);
  ASSERT_EQ(labels_.size(), 4u);
  // Step 2 (i = 1): 0.25 s a step, 12272.664 s + 0.5 s accumulated, / 32002 × 3 = 1.15 s.
  EXPECT_EQ(labels_[1], Ansi("2 из 4 ( 50% ) осталось 0:00:01 ;  250"));
}

struct LabelCase {
  int i, n;
  double stepSeconds;
  const char* text;
};

TEST(StatRebuildLabel, Table) {
  const LabelCase cases[] = {
      {0, 100, 0, "1 из 100 ( 1% )"},
      {0, 100, 0.5, "1 из 100 ( 1% ) осталось 0:00:38 ;  500"},
      {2, 3, 1.25, "3 из 3 ( 100% ) осталось 0:00:00 ;  250"},
      {0, 32000, 0.38, "1 из 32000 ( 0% ) осталось 3:24:32 ;  380"},
  };
  for (const LabelCase& c : cases) {
    const double step = c.stepSeconds * kSecond;
    EXPECT_EQ(StatRebuildLabel(c.i, c.n, step, kStatRebuildStartTime + step), Ansi(c.text)) << c.text;
  }
  EXPECT_EQ(FormatLongTime(1.5), "12:00:00");
}

}  // namespace
}  // namespace veltrum
