/*
 * Pins down the name tables, typed constants and helper conversions of the archive core by
 * comparing them with fixed values. The system's texts are held in code page 1251, so they pass
 * through Utf8 before a comparison with non-ASCII literals, which are UTF-8. Printer metrics and
 * the Glob() object are shared by the whole process: the printer test puts the empty metrics back
 * at its end, and the file test closes ZaklFile before it reads the result from disk.
 */
#include "archive/glob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "archive/analysis_globals.h"
#include "platform/codepage.h"

namespace veltrum {
namespace {

std::string Utf8(const std::string& ansi) { return codepage::Ansi1251ToUtf8(ansi); }

TEST(NameTables, EntriesAreTheSystemsTextsInCodePage1251) {
  EXPECT_EQ(LeadNames()[3].Str(), "III");
  EXPECT_EQ(LeadShortNames()[4].Str(), "R");
  EXPECT_EQ(StoredLeadNums[9], 4);
  EXPECT_EQ(StoredLeadNums[10], 6);
  // Trailing and leading blanks belong to the texts.
  EXPECT_EQ(Utf8(PShapeNames()[8].Str()), " QS ");
  EXPECT_EQ(Utf8(FlutterNames()[2].Str()), "мелко  ");
  EXPECT_EQ(Utf8(ConstitutionNames()[2].Str()), "Астеник ");
  EXPECT_EQ(Utf8(FeatureNames()[49].Str()), " N:1 ");
  EXPECT_EQ(ParamShortNames()[6].Str(), "R\"");
  // Byte for byte in 1251: "Мерц.аритм." is 11 bytes starting with 0xCC (М).
  const std::string mer = RhythmNames()[9].Str();
  ASSERT_EQ(mer.size(), 11u);
  EXPECT_EQ(static_cast<unsigned char>(mer[0]), 0xCC);
  EXPECT_EQ(Utf8(MedicamentNames()[6].Str()), "Антогонисты Ca");  // the system's own spelling
  EXPECT_EQ(Utf8(AdditLeadNames()[5]), "Гипервентиляционная проба");
  EXPECT_EQ(VersionInfoKeys()[2], "FileVersion");
}

TEST(NameTables, EveryEntryFitsItsFieldWidth) {
  for (int i = 1; i <= 49; ++i) EXPECT_LE(FeatureNames()[i].Length(), 5) << i;
  for (int i = 0; i <= 15; ++i) EXPECT_GT(RhythmNames()[i].Length(), 0) << i;
  for (int i = 1; i <= 9; ++i) EXPECT_GT(MedicamentNames()[i].Length(), 0) << i;
}

TEST(TypedConstants, BandsAndFactors) {
  EXPECT_DOUBLE_EQ(NominalHigh[2][3], 8.7);
  EXPECT_DOUBLE_EQ(NominalLow[3][7], 0.028);
  EXPECT_DOUBLE_EQ(LeadFactors1[10], 1);
  EXPECT_DOUBLE_EQ(LeadFactors2[10], 0.8);
  EXPECT_EQ(BitMask[8], 128);
}

TEST(Kod0, DecodingStopsAtTheFirstElementNotAboveZero) {
  Kod0 k{};
  EXPECT_EQ(Kod0ToStr(k).Str(), "");
  k[1] = -5;
  EXPECT_EQ(Kod0ToStr(k).Str(), "");
}

TEST(Kod0, EncoderRoundTripsWithTheDecoder) {
  // 30 characters of code page 866 fill the whole array.
  const std::string name = codepage::Utf8ToOem866("ГБУЗ Городская поликлиника №12");
  ASSERT_EQ(name.size(), 30u);
  // With all 30 elements in use no zero is left to end the text, so the decoder must also stop at
  // the end of the array.
  const Kod0 k = StrToKod0(name);
  EXPECT_EQ(Kod0ToStr(k).Str(), name);
  EXPECT_EQ(Kod0ToStr(StrToKod0("ABC")).Str(), "ABC");
  // Elements count from 1 and characters from 0, so name[0] goes to the odd element 1 and name[1]
  // to the even element 2, each with its own shift. The casts keep Cyrillic bytes above 127 from
  // being shifted as negative numbers.
  EXPECT_EQ(k[1], static_cast<unsigned char>(name[0]) << kKod0ShiftOdd);
  EXPECT_EQ(k[2], static_cast<unsigned char>(name[1]) << kKod0ShiftEven);
}

TEST(Conversion, OemAnsiHelpersCutAt255) {
  EXPECT_EQ(OemToAnsiStr(""), "");
  EXPECT_EQ(AnsiToOemStr(std::string(300, 'a')).size(), 255u);
  EXPECT_EQ(static_cast<unsigned char>(OemToAnsiStr("\x86")[0]), 198);  // Ж
}

TEST(Printer, NoPrinterGives600DpiAndA4) {
  SetPrinterMetrics({});
  EXPECT_EQ(PrinterDpiX(), 600);
  // 25.4 mm is one inch, so the result equals the resolution.
  EXPECT_EQ(MmToPrinterX(25.4), 600);
  EXPECT_DOUBLE_EQ(PrinterPageHeightMm(), 297.0);
  SetPrinterMetrics({300, 0, 3508, true});
  EXPECT_EQ(MmToPrinterX(25.4), 300);
  EXPECT_EQ(PrinterDpiY(), 600);  // the device reports no vertical resolution
  // 600 stands in for the missing vertical resolution: 3508 dots * 25.4 / 600 is about 148.5 mm.
  EXPECT_NEAR(PrinterPageHeightMm(), 3508 * 25.4 / 600, 1e-9);
  SetPrinterMetrics({600, 600, 0, true});
  EXPECT_DOUBLE_EQ(PrinterPageHeightMm(), 0.0);
  SetPrinterMetrics({});
}

TEST(Version, TextCarriesTheBuildVersionAndDate) {
  const std::string v = Utf8(GetVersionText());
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(v.rfind("12.125 от ", 0), 0u) << v;
  EXPECT_TRUE(std::regex_match(v, std::regex("12\\.125 от [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}( DV)?"))) << v;  // the short date form
  EXPECT_EQ(v.find(" DV") != std::string::npos, IsDebugBuild());
  EXPECT_TRUE(IsWinNT());
}

TEST(ZaklStyle, TagLinesEndWithCrLf) {
  // The process id keeps test runs going on at the same time from writing to the same file.
  const auto path = std::filesystem::temp_directory_path() / ("veltrum_zakl_" + std::to_string(::getpid()) + ".txt");
  TextFile& z = Glob().ZaklFile;
  z.Assign(path);
  z.Rewrite();
  WriteZaklStyle1();
  WriteZaklStyle0();
  z.Close();
  EXPECT_EQ(z.IOResult(), 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "1\r\n0\r\n");
  // Writing to a closed file leaves a pending status instead of raising.
  WriteZaklStyle1();
  EXPECT_NE(z.IOResult(), 0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace veltrum
