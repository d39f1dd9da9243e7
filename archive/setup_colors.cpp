/*
 * Keeps the program's current colours, two built-in palettes and the ini keys they are read from.
 * Position is what ties these together: entry i of either palette belongs to key i, so a new or
 * moved colour must change both tables and the key list alike. LoadSetupColors fills the shared
 * set from the ini file and falls back on the default palette, not the alternative one.
 */
#include "archive/setup_colors.h"

#include "platform/ini_profile.h"

namespace veltrum {
namespace {

constexpr const char* kSection = "Options";

// Rows count from 0 and colours from 1, so c[3] comes from rgb[2]. A table with too many rows does
// not compile, but missing rows are silently filled with zeros.
TSetupColors MakeColors(const int (&rgb)[kSetupColorCount][3]) {
  TSetupColors c{};
  for (int i = 1; i <= kSetupColorCount; ++i) c[i] = RGBColor(rgb[i - 1][0], rgb[i - 1][1], rgb[i - 1][2]);
  return c;
}

}  // namespace

const TSetupColors& DefaultColors() {
  static const TSetupColors c = MakeColors({{0, 51, 102},
                                            {0, 255, 255},
                                            {255, 255, 0},
                                            {128, 128, 128},
                                            {192, 192, 192},
                                            {255, 255, 128},
                                            {255, 255, 255},
                                            {0, 255, 0},
                                            {0, 255, 255},
                                            {255, 255, 0},
                                            {255, 255, 255},
                                            {255, 255, 128},
                                            {0, 0, 0}});
  return c;
}

// Follows the same order as the default table: row 5, the ECGGridColor entry, is 128, 128, 128
// here and 192, 192, 192 there.
const TSetupColors& AlternativeColors() {
  static const TSetupColors c = MakeColors({{255, 255, 255},
                                            {0, 0, 0},
                                            {121, 0, 0},
                                            {128, 128, 128},
                                            {128, 128, 128},
                                            {0, 0, 0},
                                            {0, 0, 64},
                                            {200, 100, 0},
                                            {0, 0, 0},
                                            {0, 0, 128},
                                            {0, 64, 0},
                                            {128, 0, 0},
                                            {255, 255, 255}});
  return c;
}

const CheckedArray<const char*, 1, kSetupColorCount>& ColorKeyNames() {
  static const CheckedArray<const char*, 1, kSetupColorCount> names = [] {
    // These strings are looked up in users' ini files, so their spelling must stay as it is,
    // "LastRegistredColor" included; under a changed key a stored colour would no longer be found.
    const char* keys[] = {"BackgroundColor",    "KatalogListColor",      "LastRegistredColor",   "LimitedMatching",
                          "ECGGridColor",       "ECGGraphicColor",       "ECGTextColor",         "ECGMeterLineColor",
                          "DecisionBasicColor", "DecisionDetail1Color",  "DecisionDetail2Color", "CSS_RRLabelColorOnECG",
                          "ShadowColor"};
    CheckedArray<const char*, 1, kSetupColorCount> n{};
    for (int i = 1; i <= kSetupColorCount; ++i) n[i] = keys[i - 1];
    return n;
  }();
  return names;
}

TSetupColors& SetupColors() {
  // Starts as a copy, so writing to the current colours leaves DefaultColors() intact as the
  // fallback for later loads.
  static TSetupColors colors = DefaultColors();
  return colors;
}

// Overwrites every entry, so colours changed in memory are lost on a reload, even those whose key
// is absent.
void LoadSetupColors(const std::filesystem::path& iniFile) {
  TSetupColors& c = SetupColors();
  for (int i = 1; i <= kSetupColorCount; ++i) {
    const TColor v = ReadProfileInt(iniFile, kSection, ColorKeyNames()[i], DefaultColors()[i]);
    // A negative number is not accepted as a colour: with -1 stored for ECGGridColor, entry 5
    // becomes the default 192, 192, 192 again.
    c[i] = v < 0 ? DefaultColors()[i] : v;
  }
}

}  // namespace veltrum
