// The examination object: property rules, and save / load through the real files of an archive.
#include "archive/pacient_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "archive/analysis_globals.h"
#include "archive/simulator_mark.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/temp_archive.h"

namespace veltrum {
namespace {

using testing::TempArchive;
namespace fs = std::filesystem;

std::unique_ptr<TPacientInfo> NewPacient() { return std::make_unique<TPacientInfo>(); }

// SetDBPath comes first: it finds the size of the archive, against which SetPacientNum checks n.
// Setting the number also loads that examination, as automatic loading is on by default; n = 0
// gives an object with no examination chosen.
std::unique_ptr<TPacientInfo> Open(const TempArchive& a, int n) {
  auto p = NewPacient();
  p->SetDBPath(a.Dir());
  p->SetPacientNum(n);
  return p;
}

// A 12-lead ECG whose stored leads change by less than 255 per sample, so the code keeps it exactly.
std::unique_ptr<tarr> SmoothECG(int seed) {
  auto t = std::make_unique<tarr>();
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= 2500; ++i) {
      // The wave moves by lead + seed units per sample between -100 and 100, so leads differ from
      // one another and so do seeds: lead 12 with seed 3 moves by 15.
      const int phase = (i * (lead + seed)) % 400;  // a triangle wave: steps of at most 15 units
      (*t)[lead][i] = static_cast<std::int16_t>(std::abs(phase - 200) - 100);
    }
  return t;
}

// ---- Two-digit years.

struct BirthYearCase {
  // The two digits as stored; the century is worked out against the input year. 14 entered in 2010
  // would give 2014, which is later, so it reads 1914, while 5 reads 2005. A birth in the input
  // year itself is allowed: 0 in 2000 reads 2000.
  int gr;
  int inputYear;
  int expected;
};

class BirthYearTest : public ::testing::TestWithParam<BirthYearCase> {};

TEST_P(BirthYearTest, FourDigitsNeverAfterTheInputYear) {
  auto p = NewPacient();
  // The input date arrives after the birth year, so the century must not be settled once and for
  // all when the two digits are set.
  p->SetBirthYear(static_cast<std::int16_t>(GetParam().gr));
  p->SetInputDate(EncodeDate(GetParam().inputYear, 6, 1));
  EXPECT_EQ(p->BirthYear(), GetParam().expected);
  EXPECT_EQ(p->BirthYear2Digit(), GetParam().gr);
  EXPECT_EQ(p->InputYear(), GetParam().inputYear);
}

INSTANTIATE_TEST_SUITE_P(Cases, BirthYearTest,
                         ::testing::Values(BirthYearCase{14, 2010, 1914}, BirthYearCase{5, 2010, 2005},
                                           BirthYearCase{15, 2010, 1915}, BirthYearCase{99, 2010, 1999},
                                           // the old "below 15" pivot read these as 1920 and 1924
                                           BirthYearCase{20, 2024, 2020}, BirthYearCase{0, 2000, 2000}));

// ---- Setters that refuse values.

struct SetterCase {
  const char* name;
  void (TPacientInfo::*set)(std::int16_t);
  std::int16_t (TPacientInfo::*get)() const;
  std::int16_t value;
  int expected;  // after setting 1 first, then value
};

class SetterTest : public ::testing::TestWithParam<SetterCase> {};

// The value 1 goes in first as a marker: a refused value leaves it in place, so refusing can be
// told from storing and from clamping to 0. After 91 days the getter reads 0 rather than 1, so
// that value is not simply refused.
TEST_P(SetterTest, StoresOrIgnores) {
  auto p = NewPacient();
  const SetterCase& c = GetParam();
  ((*p).*c.set)(1);
  ((*p).*c.set)(c.value);
  EXPECT_EQ(((*p).*c.get)(), c.expected);
}

using P = TPacientInfo;
// Upper limits show in pairs such as Constitution 2, stored, and 3, refused, or AdditLeadsType 6
// and 7. ECGTime and LongLeadReg take even negative values; ECGTimeStr copes with those when it
// builds the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetterTest,
    ::testing::Values(SetterCase{"BirthYear100", &P::SetBirthYear, &P::BirthYear2Digit, 100, 1},
                      SetterCase{"BirthYearNeg", &P::SetBirthYear, &P::BirthYear2Digit, -1, 1},
                      SetterCase{"BirthYear7", &P::SetBirthYear, &P::BirthYear2Digit, 7, 7},
                      SetterCase{"DaysNeg", &P::SetDaysAfterInfarct, &P::DaysAfterInfarct, -3, 1},
                      SetterCase{"Days90", &P::SetDaysAfterInfarct, &P::DaysAfterInfarct, 90, 90},
                      SetterCase{"Days91ReadsZero", &P::SetDaysAfterInfarct, &P::DaysAfterInfarct, 91, 0},
                      SetterCase{"ADSNeg", &P::SetADS, &P::ADS, -1, 1},
                      SetterCase{"ADDNeg", &P::SetADD, &P::ADD, -1, 1},
                      SetterCase{"Diag1Neg", &P::SetDiagnosCode1, &P::DiagnosCode1, -1, 1},
                      SetterCase{"Diag2Neg", &P::SetDiagnosCode2, &P::DiagnosCode2, -2, 1},
                      SetterCase{"Constitution3", &P::SetConstitution, &P::Constitution, 3, 1},
                      SetterCase{"Constitution2", &P::SetConstitution, &P::Constitution, 2, 2},
                      SetterCase{"LongLeadType3", &P::SetLongLeadType, &P::LongLeadType, 3, 1},
                      SetterCase{"AdditLeads7", &P::SetAdditLeadsType, &P::AdditLeadsType, 7, 1},
                      SetterCase{"AdditLeads6", &P::SetAdditLeadsType, &P::AdditLeadsType, 6, 6},
                      SetterCase{"TestType9", &P::SetTestECGType, &P::TestECGType, 9, 9},
                      SetterCase{"TestTypeNeg", &P::SetTestECGType, &P::TestECGType, -1, 1},
                      SetterCase{"ElectrodesNeg", &P::SetInterelectrodeDistance, &P::InterelectrodeDistance, -5, 1},
                      SetterCase{"ECGTimeAny", &P::SetECGTime, &P::ECGTime, -5, -5},
                      SetterCase{"LongLeadRegAny", &P::SetLongLeadReg, &P::LongLeadReg, -5, -5},
                      SetterCase{"MedicamentNeg", &P::SetMedicamentCode, &P::MedicamentCode, -1, 1},
                      SetterCase{"TestNebNeg", &P::SetTestNeb, &P::TestNeb, -1, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Text setters: a..z in capitals (Cyrillic kept), cut to the field.

struct TextCase {
  const char* name;
  void (TPacientInfo::*set)(const std::string&);
  std::string (TPacientInfo::*get)() const;
  // Table texts are UTF-8 and pass through Ansi before the setter sees them, so field lengths
  // count one byte per letter, Cyrillic included.
  const char* utf8In;
  const char* utf8Expected;
};

class TextSetterTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextSetterTest, CapitalsAndCut) {
  auto p = NewPacient();
  const TextCase& c = GetParam();
  ((*p).*c.set)(Ansi(c.utf8In));
  EXPECT_EQ(((*p).*c.get)(), Ansi(c.utf8Expected));
}

// The cut lengths follow from the expected texts: 20 bytes for FIO, 24 for Comment, 25 for
// Address, 13 for Area and PolicyNum, 16 for FirstName. Comment alone keeps the case of a..z here,
// though a reload from disk capitalises it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSetterTest,
    ::testing::Values(TextCase{"FIO", &P::SetFIO, &P::FIO, "Иванов ivan", "Иванов IVAN"},
                      TextCase{"FIOCut", &P::SetFIO, &P::FIO, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRST"},
                      TextCase{"CommentKeepsCase", &P::SetComment, &P::Comment, "ab Cd", "ab Cd"},
                      TextCase{"CommentCut", &P::SetComment, &P::Comment, "123456789012345678901234567",
                               "123456789012345678901234"},
                      TextCase{"Address", &P::SetAddress, &P::Address, "ул. lenina 1234567890123456",
                               "ул. LENINA 12345678901234"},
                      TextCase{"Area", &P::SetArea, &P::Area, "uch 12345678901", "UCH 123456789"},
                      TextCase{"Doctor", &P::SetDoctor, &P::Doctor, "petrov", "PETROV"},
                      TextCase{"Policy", &P::SetPolicyNum, &P::PolicyNum, "ab12345678901234", "AB12345678901"},
                      TextCase{"FirstName", &P::SetFirstName, &P::FirstName, "anna-мария-katarina", "ANNA-мария-KATAR"},
                      TextCase{"MiddleName", &P::SetMiddleName, &P::MiddleName, "ivanovna", "IVANOVNA"},
                      TextCase{"LastName", &P::SetLastName, &P::LastName, "smirnova", "SMIRNOVA"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PacientInfoProperties, SexReadsFemaleOnlyForTheOneLetter) {
  auto p = NewPacient();
  EXPECT_EQ(p->Sex(), sMale);  // empty field
  p->SetSex(sFemale);
  EXPECT_EQ(p->Sex(), sFemale);
  // SexS gives the letter in code page 1251, whereas the stored record holds it in 866: Ж is 198
  // here and 134 on disk.
  EXPECT_EQ(p->SexS(), Ansi("Ж"));
  p->SetSex(sMale);
  EXPECT_EQ(p->SexS(), Ansi("М"));
}

TEST(PacientInfoProperties, ECGTimeText) {
  const struct {
    // Minutes since midnight: 545 is 9 * 60 + 5. Times from 2 to 1439 give a text; 1, 1440 and the
    // values tried beyond them give an empty string.
    std::int16_t minutes;
    const char* text;
  } cases[] = {{545, "09:05"}, {2, "00:02"}, {1439, "23:59"}, {1, ""}, {1440, ""}, {0, ""}, {-60, ""}};
  auto p = NewPacient();
  for (const auto& c : cases) {
    p->SetECGTime(c.minutes);
    EXPECT_EQ(p->ECGTimeStr(), c.text) << c.minutes;
  }
}

TEST(PacientInfoProperties, BirthdayFromYearAndExtendedPassport) {
  auto p = NewPacient();
  p->SetInputDate(EncodeDate(2010, 1, 1));
  // 64 would give 2064, later than 2010, so the year is 1964 and the 1977 passed to SetBirthday
  // plays no part in the result.
  p->SetBirthYear(64);
  p->SetBirthday(EncodeDate(1977, 3, 8));  // stores day and month; the year field of the passport stays
  EXPECT_EQ(p->Birthday(), EncodeDate(1964, 3, 8));
  // The year changes after day and month are stored, so the three parts can stop forming a date;
  // the getter then falls back to 1 January 2000 instead of failing.
  p->SetBirthday(EncodeDate(1976, 2, 29));
  p->SetBirthYear(65);  // 29 February 1965 does not exist
  EXPECT_EQ(p->Birthday(), EncodeDate(2000, 1, 1));
}

TEST(PacientInfoSamples, DisplayBlocksAndMeanTruncateTowardZero) {
  auto p = NewPacient();
  auto t = std::make_unique<tarr>();
  (*t)[1][30] = -2499;  // mean -0.9996: truncates to 0, not -1
  (*t)[2][30] = -2501;  // mean -1.0004: -1
  (*t)[3][2500] = 7;
  (*t)[3][2700] = -9999;  // behind the recording: not part of the display blocks
  // One call also fills the filtered copy, the means and the display blocks. The copy takes the
  // whole array, so sample 2700 survives there although the blocks leave it out.
  p->SetT_WithOut_Filter(*t);
  EXPECT_EQ(p->ECG()._avr[1], 0);
  EXPECT_EQ(p->ECG()._avr[2], -1);
  // Sample 30 lands in block 2 and sample 2500 in block 100, which fits 25 samples to a block. The
  // maximum of block 2 is 0 because the other samples in it are zero.
  EXPECT_EQ(p->ECG().min[1][2], -2499);
  EXPECT_EQ(p->ECG().max[1][2], 0);
  EXPECT_EQ(p->ECG().min[1][1], 0);
  EXPECT_EQ(p->ECG().max[3][100], 7);
  EXPECT_EQ(p->ECG().min[3][100], 0);
  EXPECT_EQ(p->T_With_Filter()[3][2700], -9999);
}

TEST(PacientInfoSamples, ECGSetterTakesKindAndRowsIntoTheLeadTable) {
  auto p = NewPacient();
  auto e = std::make_unique<TECG>();
  e->strok = 0x10006;  // low 16 bits: 6 channels
  e->ekgtype = 2;
  e->data[5][10] = 33;
  // SetECG spreads one structure over the object: the kind and channel count go to the lead table,
  // the rows to both sample arrays, and the display blocks are worked out anew.
  p->SetECG(*e);
  EXPECT_EQ(p->OO().Strok1, 6);
  EXPECT_EQ(p->OO().ecg_type, 2);
  EXPECT_FALSE(p->Orlix());
  EXPECT_EQ(p->T_WithOut_Filter()[5][10], 33);
  EXPECT_EQ(p->T_With_Filter()[5][10], 33);
  EXPECT_EQ(p->ECG().max[5][1], 33);
}

// ---- Through the files.

class PacientInfoArchive : public ::testing::Test {
 protected:
  // Each test gets its own archive, since the fixture is built anew for it. Valid examination
  // numbers are 1 to 10.
  TempArchive archive{10};
};

TEST_F(PacientInfoArchive, EveryFieldRoundTripsAtTheLastRecord) {
  auto p = Open(archive, 10);
  p->SetFIO(Ansi("Сидорова elena"));
  p->SetBirthYear(64);
  p->SetSex(sFemale);
  p->SetInputDate(EncodeDate(2024, 2, 29));
  p->SetWorkCode(3);
  p->SetDoctorCode(4);
  p->SetECGTime(545);
  p->SetPolicyNum("ab-1");
  p->SetAddress(Ansi("ул. Мира 5"));
  p->SetArea("U7");
  p->SetDoctor("dr who");
  p->SetComment("  mixed Case  ");
  p->SetDiagnosCode1(5);
  p->SetDiagnosCode2(23);
  p->SetDaysAfterInfarct(12);
  p->SetADS(140);
  p->SetADD(90);
  p->SetConstitution(2);
  p->SetMedicamentCode(9);
  p->SetLongLeadType(1);
  p->SetLongLeadReg(2);
  p->SetAdditLeadsType(5);
  p->SetTestNeb(1);
  p->SetFirstName(Ansi("елена"));
  p->SetMiddleName("petrovna");
  p->SetLastName(Ansi("Сидорова"));
  p->SetBirthday(EncodeDate(1964, 7, 15));
  p->FZaklu().cito = 2;
  p->FZaklu().zakl[1] = 17;
  p->FZaklu().zakl[10] = 250;
  p->DoctorDecision() = {'{', '\\', 'r', 't', 'f', '1', '}'};
  Otved o = Otved::Default(10);
  o.Strok1 = 6;
  o.ecg_type = 3;
  p->SetOO(o);
  p->SetT_WithOut_Filter(*SmoothECG(1));
  ASSERT_EQ(p->SaveInfo(false, false), 0);
  ASSERT_EQ(p->SaveECG(), 0);

  // A second object has to take everything from disk, so values that merely stayed in the memory
  // of p cannot satisfy the checks.
  auto q = Open(archive, 10);
  EXPECT_EQ(q->FIO(), Ansi("Сидорова ELENA"));
  EXPECT_EQ(q->BirthYear(), 1964);
  EXPECT_EQ(q->Sex(), sFemale);
  EXPECT_EQ(q->InputDate(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(q->WorkCode(), 3);
  EXPECT_EQ(q->DoctorCode(), 4);
  EXPECT_EQ(q->ECGTimeStr(), "09:05");
  EXPECT_EQ(q->PolicyNum(), "AB-1");
  EXPECT_EQ(q->Address(), Ansi("ул. Мира 5"));
  EXPECT_EQ(q->Area(), "U7");
  EXPECT_EQ(q->Doctor(), "DR WHO");
  EXPECT_EQ(q->Comment(), "MIXED CASE");  // the reload capitalises and trims every passport string
  EXPECT_EQ(q->DiagnosCode1(), 5);
  EXPECT_EQ(q->DiagnosCode2(), 23);
  EXPECT_EQ(q->DaysAfterInfarct(), 12);
  EXPECT_EQ(q->ADS(), 140);
  EXPECT_EQ(q->ADD(), 90);
  EXPECT_EQ(q->Constitution(), 2);
  EXPECT_EQ(q->MedicamentCode(), 9);
  EXPECT_EQ(q->LongLeadType(), 1);
  EXPECT_EQ(q->LongLeadReg(), 2);
  EXPECT_EQ(q->AdditLeadsType(), 5);
  EXPECT_EQ(q->TestNeb(), 1);
  EXPECT_EQ(q->FirstName(), Ansi("елена"));
  EXPECT_EQ(q->MiddleName(), "PETROVNA");
  EXPECT_EQ(q->LastName(), Ansi("Сидорова"));
  EXPECT_EQ(q->Birthday(), EncodeDate(1964, 7, 15));
  EXPECT_EQ(q->FZaklu(), p->FZaklu());
  EXPECT_EQ(q->DoctorDecision(), p->DoctorDecision());
  EXPECT_EQ(q->OO(), o);
  EXPECT_EQ(q->T_WithOut_Filter(), p->T_WithOut_Filter());
  // The kind and channel count of the recording come from the lead table stored with it, here
  // ecg_type 3 and Strok1 6.
  EXPECT_EQ(q->ECG().ekgtype, 3);
  EXPECT_EQ(q->ECG().strok, 6);
  // On disk: the sex letter of a woman is 1, 134 (code page 866); strings are 866.
  const Ishod raw = archive.Get<Ishod>(files::kDan, 10);
  EXPECT_EQ(raw.POL.len, 1);
  EXPECT_EQ(static_cast<std::uint8_t>(raw.POL.chars[0]), 134);
  EXPECT_EQ(q->ish(), raw);
  // The conclusion lives in a file of its own, named d, the number and .dta, and is stored byte
  // for byte.
  EXPECT_EQ(archive.Bytes("d10.dta"), p->DoctorDecision());
}

TEST_F(PacientInfoArchive, MainECGComesBackDecodedWithDerivedLeads) {
  auto p = Open(archive, 1);
  auto t = SmoothECG(3);
  (*t)[1][100] = 1000;  // a step beyond the code's 255 per sample
  for (int i = 101; i <= 2500; ++i) (*t)[1][i] = 1000;
  p->SetT_WithOut_Filter(*t);
  ASSERT_EQ(p->SaveECG(), 0);
  const auto loaded = Open(archive, 1);
  // Leads 3 and 5 are not compared with the input: loading works them out from their neighbours,
  // lead 3 as 2 minus 1 and lead 5 as minus 4 minus 6, and SmoothECG does not keep to these sums.
  // Lead 1 is left out of the exact comparison because of its step.
  const tarr& d = loaded->T_WithOut_Filter();
  for (int i = 1; i <= 2500; ++i) {
    EXPECT_EQ(d[3][i], static_cast<std::int16_t>(d[2][i] - d[1][i])) << i;
    EXPECT_EQ(d[5][i], static_cast<std::int16_t>(-d[4][i] - d[6][i])) << i;
    for (int lead : {2, 4, 6, 7, 8, 9, 10, 11, 12}) ASSERT_EQ(d[lead][i], (*t)[lead][i]) << lead << " " << i;
  }
  // Sample 99 is 96. With at most 255 added per sample the lead reaches 351, 606 and 861 at
  // samples 100 to 102, and 1000 at 103.
  EXPECT_NE(d[1][100], 1000);  // clipped on the way up
  EXPECT_EQ(d[1][103], 1000);  // and exact four samples after the step
}

TEST_F(PacientInfoArchive, ExtendedPassportIsNotWipedBySave) {
  // The record goes straight into the file before Open, so it holds D_s1, which no property used
  // here sets. A save that built the record anew from the object's properties would lose it.
  ishod_d ex{};
  ex.Fam.Assign(AnsiToOemStr(Ansi("ПЕТРОВ")));
  ex.D_s1.Assign("keep");
  ex.Den_r = 3;
  ex.Mes_r = 4;
  archive.Put(files::kDan2, 3, ex);
  auto p = Open(archive, 3);
  EXPECT_EQ(p->LastName(), Ansi("ПЕТРОВ"));
  p->SetComment("x");
  ASSERT_EQ(p->SaveInfo(false, false), 0);
  EXPECT_EQ(archive.Get<ishod_d>(files::kDan2, 3), ex);
}

TEST_F(PacientInfoArchive, InvalidInputDateReadsAsFirstOfJanuary2000) {
  katal k{};
  // Year 14 with 30 February: the stored parts do not form a date, so InputDate falls back, while
  // InputYear still comes from the stored year, 2000 + 14.
  k.Godv = 14;
  k.Mesv = 2;
  k.DenV = 30;
  archive.Put(files::kKat, 2, k);
  auto p = Open(archive, 2);
  EXPECT_EQ(p->InputDate(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(p->InputYear(), 2014);
}

TEST_F(PacientInfoArchive, StoredValuesOutsideTheirRangeRead) {
  // Written straight to disk, because the setters would refuse both values. Reading treats them
  // differently: -3 days come through unchanged, while constitution 3 reads as 0.
  Ishod rec{};
  rec.dni = -3;
  rec.kons = 3;
  archive.Put(files::kDan, 4, rec);
  auto p = Open(archive, 4);
  EXPECT_EQ(p->DaysAfterInfarct(), -3);
  EXPECT_EQ(p->Constitution(), 0);
}

TEST_F(PacientInfoArchive, LongLeadTypeTwoIsStoredAsOne) {
  auto p = Open(archive, 5);
  p->SetLongLeadType(2);
  ASSERT_EQ(p->SaveInfo(false, false), 0);
  // Saving does not touch the value in memory, so object and file differ until LoadInfo reads the
  // stored 1 back.
  EXPECT_EQ(p->LongLeadType(), 2);
  EXPECT_EQ(archive.Get<Ishod>(files::kDan, 5).ves, 1);
  p->LoadInfo(false);
  EXPECT_EQ(p->LongLeadType(), 1);
}

TEST_F(PacientInfoArchive, FailedReadLeavesNoDataOfThePreviousExamination) {
  auto p = Open(archive, 1);
  // Examination 1 gets a name, a zakl entry, a lead table and samples, so leftovers of these would
  // show after the failed load.
  p->SetFIO("FIRST");
  p->FZaklu().zakl[1] = 9;
  Otved o = Otved::Default(1);
  o.ecg_type = 2;
  p->SetOO(o);
  ASSERT_EQ(p->SaveInfo(false, false), 0);
  p->SetT_WithOut_Filter(*SmoothECG(2));
  ASSERT_EQ(p->SaveECG(), 0);
  ASSERT_EQ(p->FIO(), "FIRST");
  // Every per-examination file loses the records behind examination 1.
  archive.Truncate(files::kDan, Ishod::kSize, 1);
  archive.Truncate(files::kKat, katal::kSize, 1);
  archive.Truncate(files::kOtv, Otved::kSize, 1);
  archive.Truncate(files::kDgnCodes, Zaklu::kSize, 1);
  archive.Truncate(files::kEkg2, kTarr3Size, 1);
  // Automatic loading is off so that the change of number reads nothing and the explicit LoadInfo
  // returns the status.
  p->SetAutoLoadInfo(false);
  p->SetPacientNum(2);
  EXPECT_EQ(p->LoadInfo(true), status::kReadError);
  EXPECT_EQ(p->FIO(), "");
  EXPECT_EQ(p->ish(), Ishod{});
  EXPECT_EQ(p->kt(), katal{});
  // Unlike the other records, the lead table falls back to a default built for the new number,
  // here 2.
  EXPECT_EQ(p->OO(), Otved::Default(2));
  EXPECT_EQ(p->FZaklu(), Zaklu{});
  EXPECT_EQ(p->T_WithOut_Filter(), tarr{});
  EXPECT_EQ(p->ECG().data, tarr{});
}

TEST_F(PacientInfoArchive, NumberZeroAndOutsideTheArchive) {
  auto p = Open(archive, 6);
  p->SetT_WithOut_Filter(*SmoothECG(4));
  p->FZaklu().cito = 1;
  p->SetPacientNum(11);  // DBSize + 1: ignored
  EXPECT_EQ(p->PacientNum(), 6);
  p->SetAutoLoadInfo(false);
  // Zero is accepted, unlike 11, and means no examination. Loading it clears the data and reports
  // kOutsideArchive, while saving reports kNoValidNumber.
  p->SetPacientNum(0);
  EXPECT_EQ(p->LoadInfo(true), status::kOutsideArchive);
  EXPECT_EQ(p->T_WithOut_Filter(), tarr{});
  EXPECT_EQ(p->FZaklu(), Zaklu{});
  EXPECT_EQ(p->SaveInfo(false, false), status::kNoValidNumber);
}

TEST_F(PacientInfoArchive, SaveWithoutValidNumberWritesNothing) {
  auto p = Open(archive, 0);
  const auto before = archive.Bytes(files::kDan);
  p->SetFIO("NOBODY");
  EXPECT_EQ(p->SaveInfo(false, false), status::kNoValidNumber);
  EXPECT_EQ(archive.Bytes(files::kDan), before);
}

// All or nothing: without its passport no part of the examination is written.
TEST_F(PacientInfoArchive, MissingPassportFileGives103AndWritesNothing) {
  // Opened while the passport file still exists, so the number is valid and just the save meets
  // the missing file. The changed input date belongs to the katal record, which must stay as it
  // was.
  auto p = Open(archive, 2);
  const katal before = archive.Get<katal>(files::kKat, 2);
  std::filesystem::remove(archive.File(files::kDan));
  p->SetInputDate(EncodeDate(2021, 5, 6));
  EXPECT_EQ(p->SaveInfo(false, false), status::kOutsideArchive);
  EXPECT_EQ(archive.Get<katal>(files::kKat, 2), before);
}

TEST_F(PacientInfoArchive, GroupeLoadKeepsLongAndTestRecordings) {
  auto p = Open(archive, 1);
  // With group loading on, a change of examination leaves both extra recordings in memory; once it
  // is off, the next change replaces them, here with zeros as examination 3 has none.
  p->SetGroupeLoad(true);
  p->FLongECG()[1] = 77;
  p->FTestECG()[2][5] = 88;
  p->SetPacientNum(2);
  EXPECT_EQ(p->FLongECG()[1], 77);
  EXPECT_EQ(p->FTestECG()[2][5], 88);
  p->SetGroupeLoad(false);
  p->SetPacientNum(3);
  EXPECT_EQ(p->FLongECG()[1], 0);
  EXPECT_EQ(p->FTestECG()[2][5], 0);
}

TEST_F(PacientInfoArchive, LongAndTestRecordingsRoundTrip) {
  auto p = Open(archive, 7);
  p->SetLongLeadReg(2);
  p->SetTestECGType(1);
  for (int i = 1; i <= 7500; ++i) p->FLongECG()[i] = static_cast<std::int16_t>(std::abs(i % 300 - 150));
  const TLongECG longIn = p->FLongECG();
  ASSERT_EQ(p->SaveLongECG(), 0);  // reloads the examination, the test recording included
  // Filled after the long recording is saved, since the reload in SaveLongECG would overwrite
  // samples set earlier.
  for (int c = 1; c <= 3; ++c)
    for (int i = 1; i <= 1250; ++i) p->FTestECG()[c][i] = static_cast<std::int16_t>(c * 10 + i % 50);
  const TTestECG testIn = p->FTestECG();
  ASSERT_EQ(p->SaveTestECG(), 0);
  auto q = Open(archive, 7);
  EXPECT_EQ(q->FLongECG(), longIn);
  for (int c = 1; c <= 3; ++c) {
    // The last two samples do not survive: they read back as sample 1248. In channel 1 samples
    // 1248 to 1250 are 58, 59 and 10 when saved and 58, 58 and 58 when read.
    for (int i = 1; i <= 1248; ++i) ASSERT_EQ(q->FTestECG()[c][i], testIn[c][i]);
    EXPECT_EQ(q->FTestECG()[c][1249], testIn[c][1248]);
    EXPECT_EQ(q->FTestECG()[c][1250], testIn[c][1248]);
  }
}

// An extra recording that cannot be written leaves what describes it alone: the passport never names a long
// lead that ekgd.dta does not hold, the lead table never describes a test recording that ekgp.dta lacks.
TEST_F(PacientInfoArchive, FailedExtraRecordingLeavesWhatDescribesIt) {
  struct Case {
    std::string_view recording, description;
    int (TPacientInfo::*save)();
  };
  for (const Case c : {Case{files::kEkgd, files::kDan, &TPacientInfo::SaveLongECG},
                       Case{files::kEkgp, files::kOtv, &TPacientInfo::SaveTestECG}}) {
    auto p = Open(archive, 7);
    // These changes stay in memory. Were the description written before the recording, 12 or the
    // six channels would reach its file and the byte comparison would fail.
    p->SetLongLeadReg(12);
    p->SetLongLeadType(1);
    p->FLongECG()[1] = 50;
    p->FTestECG()[1][1] = 60;
    Otved leads = p->OO();
    leads.Strok1 = 6;
    p->SetOO(leads);
    const fs::path recording = archive.File(c.recording);
    const std::vector<std::uint8_t> description = archive.Bytes(c.description);
    int s = 0;
    {
      testing::WithoutFileOverride asAUser;
      fs::permissions(recording, fs::perms::owner_read);
      s = ((*p).*c.save)();
      // Write permission comes back inside the block, so the second pass and the final Open find
      // the files as usual.
      fs::permissions(recording, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(s, status::kAccessDenied) << c.recording;
    EXPECT_EQ(archive.Bytes(c.description), description) << c.recording;
  }
  EXPECT_EQ(Open(archive, 7)->LongLeadReg(), 0);
}

TEST_F(PacientInfoArchive, DoctorDecisionFileFollowsTheStream) {
  auto p = Open(archive, 8);
  p->DoctorDecision() = {1, 2, 3};
  ASSERT_EQ(p->SaveDoctorDecision(), 0);
  EXPECT_EQ(archive.Bytes("d8.dta"), (std::vector<std::uint8_t>{1, 2, 3}));
  p->LoadDoctorDecision();
  EXPECT_EQ(p->DoctorDecision(), (std::vector<std::uint8_t>{1, 2, 3}));
  // An empty stream is stored as no file at all, so saving it removes the file written before.
  p->DoctorDecision().clear();
  ASSERT_EQ(p->SaveDoctorDecision(), 0);
  EXPECT_FALSE(std::filesystem::exists(archive.File("d8.dta")));
  ASSERT_EQ(p->SaveDoctorDecision(), 0);  // nothing to delete, nothing created
  EXPECT_FALSE(std::filesystem::exists(archive.File("d8.dta")));
  p->DoctorDecision() = {9};
  ASSERT_EQ(p->SaveDoctorDecision(), 0);
  p->DeleteDoctorDecision();
  EXPECT_TRUE(p->DoctorDecision().empty());
  EXPECT_FALSE(std::filesystem::exists(archive.File("d8.dta")));
}

TEST_F(PacientInfoArchive, FailedConclusionWriteIsReportedAndKeepsTheOldFile) {
  auto p = Open(archive, 9);
  // Created after Open, so the load met no trouble and the save really tries to write. The entry x
  // matters, since an empty folder could be removed or replaced more easily.
  std::filesystem::create_directory(archive.File("d9.dta"));
  std::filesystem::create_directory(archive.File("d9.dta") / "x");  // a folder that cannot be replaced
  p->DoctorDecision() = {5};
  EXPECT_NE(p->SaveInfo(false, false), 0);
  EXPECT_TRUE(std::filesystem::is_directory(archive.File("d9.dta")));
}

// ---- Files that cannot be read.

struct UnreadableConclusionCase {
  const char* name;
  bool folder;  // a folder in the file's place; else a file without read permission
};

class UnreadableConclusion : public PacientInfoArchive,
                             public ::testing::WithParamInterface<UnreadableConclusionCase> {};

TEST_P(UnreadableConclusion, IsReportedAndLeftAsItIsBySaves) {
  const fs::path file = archive.File("d4.dta");
  if (GetParam().folder) fs::create_directory(file);
  else std::ofstream(file, std::ios::binary) << "{\\rtf1 signed}";
  // Number 4 is chosen only after automatic loading is off, so the first read happens under the
  // changed permissions and its status can be kept.
  auto p = Open(archive, 0);
  p->SetAutoLoadInfo(false);
  p->SetPacientNum(4);
  {
    testing::WithoutFileOverride asAUser;
    if (!GetParam().folder) testing::MakeUnreadable(file);
    const int loaded = p->LoadInfo(true);
    EXPECT_NE(loaded, 0);
    EXPECT_EQ(loaded, p->DoctorDecisionStatus());
    EXPECT_TRUE(p->DoctorDecision().empty());
    // The empty stream is not what the file holds: the examination's save stores the rest and keeps the
    // file; a save of the conclusion alone reports the failure.
    p->SetFIO("NEW NAME");
    EXPECT_EQ(p->SaveInfo(false, false), 0);
    EXPECT_EQ(p->SaveDoctorDecision(), loaded);
    fs::permissions(file, fs::perms::owner_all);
  }
  EXPECT_EQ(OemToAnsiStr(archive.Get<Ishod>(files::kDan, 4).FIO.Str()), "NEW NAME");  // the passport is saved
  if (GetParam().folder) EXPECT_TRUE(fs::is_directory(file));
  else EXPECT_EQ(archive.Bytes("d4.dta"), (std::vector<std::uint8_t>{'{', '\\', 'r', 't', 'f', '1', ' ', 's', 'i', 'g', 'n', 'e', 'd', '}'}));
  // Once it can be read again (read anew: the file changed since the load), the conclusion can be
  // deleted; a folder in its place is no conclusion and stays.
  p->LoadInfo(true);
  if (GetParam().folder) {
    EXPECT_NE(p->DeleteDoctorDecision(), 0);
    EXPECT_TRUE(fs::is_directory(file));
    return;
  }
  EXPECT_EQ(p->DeleteDoctorDecision(), 0);
  EXPECT_FALSE(fs::exists(file));
  // With the file gone, an empty stream saves with status 0: the earlier failed load no longer
  // counts.
  EXPECT_EQ(p->SaveDoctorDecision(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableConclusion,
                         ::testing::Values(UnreadableConclusionCase{"NoReadPermission", false},
                                           UnreadableConclusionCase{"FolderInItsPlace", true}),
                         [](const auto& c) { return std::string(c.param.name); });

struct DamagedECGCase {
  const char* name;
  std::function<void(const TempArchive&)> damage;
  int status;
};

class DamagedECGFile : public PacientInfoArchive, public ::testing::WithParamInterface<DamagedECGCase> {};

TEST_P(DamagedECGFile, ReadsAsZeroAndReportsTheRead) {
  auto p = Open(archive, 5);
  p->SetFIO("KEPT");
  ASSERT_EQ(p->SaveInfo(false, false), 0);
  p->SetT_WithOut_Filter(*SmoothECG(3));
  ASSERT_EQ(p->SaveECG(), 0);
  GetParam().damage(archive);
  // Number 5 stays valid after the damage, since the size of the archive comes from the passport
  // file and not from the ECG file.
  auto q = Open(archive, 0);
  q->SetAutoLoadInfo(false);
  q->SetPacientNum(5);
  EXPECT_EQ(q->LoadInfo(true), GetParam().status);
  EXPECT_EQ(q->MainECGStatus(), GetParam().status);
  EXPECT_EQ(q->FIO(), "KEPT");
  EXPECT_EQ(q->T_WithOut_Filter(), tarr{});
  EXPECT_EQ(q->LoadInfo(false), 0);  // the passport alone reads
}

// Four records left put number 5 just behind the end of the file. An emptied file still exists, so
// it gives a read error, not kFileNotFound.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedECGFile,
    ::testing::Values(
        DamagedECGCase{"Missing", [](const TempArchive& a) { fs::remove(a.File(files::kEkg2)); }, status::kFileNotFound},
        DamagedECGCase{"Empty", [](const TempArchive& a) { a.Truncate(files::kEkg2, kTarr3Size, 0); }, status::kReadError},
        DamagedECGCase{"ShorterThanTheArchive", [](const TempArchive& a) { a.Truncate(files::kEkg2, kTarr3Size, 4); },
                       status::kReadError}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(PacientInfoArchive, DataFolderSetterFindsTheSizeAndClears) {
  auto p = NewPacient();
  p->SetFIO("OLD");
  p->SetDBPath(archive.Dir());
  EXPECT_EQ(p->DBSize(), 10);
  EXPECT_EQ(p->PacientNum(), 0);
  EXPECT_EQ(p->FIO(), "");
  // A record takes 142 bytes: 1000 / 142 gives 7, and the incomplete rest is not counted. Setting
  // the same folder again, here with a closing slash, measures the file anew.
  std::filesystem::resize_file(archive.File(files::kDan), 1000);  // 7 whole records, 6 bytes over
  p->SetDBPath(archive.Dir() + "/");
  EXPECT_EQ(p->DBSize(), 7);
}

// The comment an examination takes from the analysis: a simulated device's keeps the mark once in front,
// also when the analysis wrote no comment of its own and handed the passport's back.
TEST(SimulatorMark, TheAnalysisCommentKeepsOneMark) {
  struct Case {
    bool marked;
    const char* analysis;  // AnIsh.Q, UTF-8
    const char* comment;   // the examination's afterwards
  };
  // The mark counts as present only as a whole word: "Имитаторы" merely begins with it and gets
  // the mark in front. An empty analysis text leaves the mark alone, with no blank behind it.
  const Case cases[] = {
      {true, "Норма", "Имитатор Норма"},
      {true, "Имитатор", "Имитатор"},
      {true, "Имитатор Норма", "Имитатор Норма"},
      {true, "Имитаторы", "Имитатор Имитаторы"},
      {true, "", "Имитатор"},
      {false, "Норма", "Норма"},
  };
  for (const Case& c : cases) {
    TPacientInfo p;
    p.SetAutoLoadInfo(false);
    if (c.marked) MarkSimulated(p);
    // TakeAnalysisResult reads the text from the shared Glob(), in code page 866, so it is
    // assigned before the call; each pass replaces the text of the last one.
    Glob().AnIsh.Q.Assign(codepage::Utf8ToOem866(c.analysis));
    TakeAnalysisResult(p);
    EXPECT_EQ(codepage::Ansi1251ToUtf8(p.Comment()), c.comment) << c.analysis;
    EXPECT_EQ(HasSimulatorMark(p), c.marked) << c.analysis;
  }
}

}  // namespace
}  // namespace veltrum
