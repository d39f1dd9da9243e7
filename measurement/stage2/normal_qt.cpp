#include "measurement/stage2/normal_qt.h"

#include <cmath>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

// Above every age cap: a record without a heart rate gets the cap of its age.
constexpr int kNoRateQT = 1000;

// Men (the letter "м" or "М" after conversion from 866, or a field stored as the 1251 byte of "М").
bool MaleLetter(const FixedString<1>& pol) {
  const std::string raw = pol.Str();
  if (raw == "\xCC") return true;
  const std::string ansi = codepage::Oem866ToAnsi1251(raw);
  return ansi == "\xEC" || ansi == "\xCC";  // "м", "М" in 1251
}

int FastRateQT(int css, bool shortGroup) {
  struct Band {
    int from, shortQT, longQT;
  };
  static constexpr Band kBands[] = {{196, 22, 23}, {186, 23, 24}, {176, 24, 25}, {166, 25, 26}, {136, 25, 27}};
  for (const Band& b : kBands)
    if (css >= b.from) return shortGroup ? b.shortQT : b.longQT;
  return 0;
}

int AgeCap(int age) {
  if (age <= 1) return 40;
  if (age <= 3) return 43;
  if (age <= 7) return 46;
  if (age <= 15) return 48;
  return 50;
}

}  // namespace

void NormalQT() {
  AnalysisArrays& a = Arrays();
  AnalysisGlobals& g = Glob();
  const bool shortGroup = MaleLetter(g.AnIsh.POL) || g.AnAge < 15;
  int qt = kNoRateQT;
  if (a.Css >= 136) qt = FastRateQT(a.Css, shortGroup);
  else if (a.Css > 0) qt = RoundHalfEven((shortGroup ? 37 : 40) * std::sqrt(60.0 / a.Css));
  if (a.micss > 0 && a.micss < 0.9 * a.Css) ++qt;
  if (qt > AgeCap(g.AnAge)) qt = AgeCap(g.AnAge);
  a.QTNorm = qt / 100.0;
  g.QTNormSamples = static_cast<std::int16_t>(RoundHalfEven(a.QTNorm * 250));
}

}  // namespace veltrum
