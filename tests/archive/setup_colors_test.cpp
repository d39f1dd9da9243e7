/*
 * Checks how a colour packs its channels, what the default and alternative schemes hold, and how
 * an ini file fills the current table. The current table outlives each test, so the fixture puts
 * the alternative scheme in before a test and the default one back after it. The load tests set up
 * the file, or leave it missing, then call LoadSetupColors and compare entries of SetupColors()
 * with the expected colours.
 */
#include "archive/setup_colors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

class SetupColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_colors_");
    file_ = dir_ / "ecg.ini";
    SetupColors() = AlternativeColors();  // so that a load that does nothing shows
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SetupColors() = DefaultColors();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. Binary mode keeps the line ends exactly as given.
  void Put(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  fs::path dir_;
  fs::path file_;
};

TEST_F(SetupColorsTest, ValuesAreBlueGreenRedWithRedInTheLowByte) {
  // 102 is 0x66 in bits 16 to 23, 51 is 0x33 in bits 8 to 15, and red 0 fills the low byte.
  EXPECT_EQ(RGBColor(0, 51, 102), 0x00663300);
  EXPECT_EQ(DefaultColors()[kBackgroundColor], 0x00663300);
  EXPECT_EQ(AlternativeColors()[kLastRegistredColor], 121);
  EXPECT_EQ(ColorRed(0x00663300), 0);
  EXPECT_EQ(ColorGreen(0x00663300), 51);
  EXPECT_EQ(ColorBlue(0x00663300), 102);
}

TEST_F(SetupColorsTest, TablesHoldTheSchemes) {
  struct Row {
    int index;
    const char* key;
    TColor def, alt;
  };
  const Row rows[] = {
      {kBackgroundColor, "BackgroundColor", RGBColor(0, 51, 102), RGBColor(255, 255, 255)},
      {kKatalogListColor, "KatalogListColor", RGBColor(0, 255, 255), RGBColor(0, 0, 0)},
      {kLastRegistredColor, "LastRegistredColor", RGBColor(255, 255, 0), RGBColor(121, 0, 0)},
      {kLimitedMatching, "LimitedMatching", RGBColor(128, 128, 128), RGBColor(128, 128, 128)},
      {kECGGridColor, "ECGGridColor", RGBColor(192, 192, 192), RGBColor(128, 128, 128)},
      {kECGGraphicColor, "ECGGraphicColor", RGBColor(255, 255, 128), RGBColor(0, 0, 0)},
      {kECGTextColor, "ECGTextColor", RGBColor(255, 255, 255), RGBColor(0, 0, 64)},
      {kECGMeterLineColor, "ECGMeterLineColor", RGBColor(0, 255, 0), RGBColor(200, 100, 0)},
      {kDecisionBasicColor, "DecisionBasicColor", RGBColor(0, 255, 255), RGBColor(0, 0, 0)},
      {kDecisionDetail1Color, "DecisionDetail1Color", RGBColor(255, 255, 0), RGBColor(0, 0, 128)},
      {kDecisionDetail2Color, "DecisionDetail2Color", RGBColor(255, 255, 255), RGBColor(0, 64, 0)},
      {kCSS_RRLabelColorOnECG, "CSS_RRLabelColorOnECG", RGBColor(255, 255, 128), RGBColor(128, 0, 0)},
      {kShadowColor, "ShadowColor", RGBColor(0, 0, 0), RGBColor(255, 255, 255)},
  };
  // A colour added to the count without a row here fails at once, before the loop compares
  // anything.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kSetupColorCount));
  for (const Row& r : rows) {
    EXPECT_STREQ(ColorKeyNames()[r.index], r.key);
    EXPECT_EQ(DefaultColors()[r.index], r.def) << r.key;
    EXPECT_EQ(AlternativeColors()[r.index], r.alt) << r.key;
  }
}

TEST_F(SetupColorsTest, MissingFileGivesTheDefaults) {
  LoadSetupColors(file_);
  EXPECT_EQ(SetupColors(), DefaultColors());
}

TEST_F(SetupColorsTest, StoredValuesAreReadSystemColoursAndBadTextGiveTheDefault) {
  // Values are decimal with blue highest: 4194304 is 64 * 65536, so it reads as RGBColor(0, 0,
  // 64).
  Put("[options]\r\n"
      "backgroundcolor=16777215\r\n"       // white, key in another case
      "ECGGridColor=-2147483633\r\n"       // a system colour (button face) of the original platform
      "ECGGraphicColor=abc\r\n"            // not a number
      "ShadowColor=0\r\n"
      "ECGTextColor=4194304\r\n"
      "[Other]\r\nECGMeterLineColor=255\r\n");  // another section
  LoadSetupColors(file_);
  EXPECT_EQ(SetupColors()[kBackgroundColor], RGBColor(255, 255, 255));
  // The default grid is 192 grey and the alternative 128, so equality proves that the entry was
  // replaced, not left alone.
  EXPECT_EQ(SetupColors()[kECGGridColor], DefaultColors()[kECGGridColor]);
  EXPECT_EQ(SetupColors()[kECGGraphicColor], DefaultColors()[kECGGraphicColor]);
  EXPECT_EQ(SetupColors()[kShadowColor], 0);
  EXPECT_EQ(SetupColors()[kECGTextColor], RGBColor(0, 0, 64));
  // A load that ignored sections would give 255, pure red, instead of the default green.
  EXPECT_EQ(SetupColors()[kECGMeterLineColor], DefaultColors()[kECGMeterLineColor]);
}

}  // namespace
}  // namespace veltrum
