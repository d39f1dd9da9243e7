#pragma once
// The normal QT of the ECG for its heart rate, the patient's sex and age: QTNorm (seconds) and
// QTNormSamples (samples of 4 ms). Reads Css, micss, AnIsh.POL (code page 866) and AnAge.
//
//   group   QT, hundredths of a second           fast rates (Css 136-165, 166-175, 176-185, 186-195, >=196)
//   short   round(37 * sqrt(60 / Css))  men, <15  25, 25, 24, 23, 22
//   long    round(40 * sqrt(60 / Css))  others    27, 26, 25, 24, 23
// plus 1 when micss < 0.9 Css; at most 40 / 43 / 46 / 48 / 50 for ages up to 1 / 3 / 7 / 15 / above.

namespace veltrum {

/// Sets QTNorm and QTNormSamples.
void NormalQT();

}  // namespace veltrum
