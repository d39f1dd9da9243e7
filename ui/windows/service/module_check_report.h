#pragma once
// The module check report of a cardio module under verification: how the module reproduced its test
// signal, the heart rate and, lead by lead, R, T and R+T against their nominal bands. Rebuilt from the
// unsnapped measurements the ECG work window keeps (`QORResults`) at every showing of "Проверка КМ".
//
//   band group   leads              R band        T band        R+T band
//   1            I, II, aVR         NominalLow/High[1][3] / [1][6]   NominalRTLow/High[1]
//   2            aVL, aVF           ... [2][3] / [2][6]              ... [2]
//   3            III, V1..V6        ... [3][3] / [3][6]              ... [3]   (III: no band, never marked)
//
// Amplitudes are compared by their magnitude (aVR carries the S amplitude). R+T of I, II and aVR is marked
// outside its band, that of the other leads only more than 0.5 outside it.
#include <QLocale>
#include <QString>

#include <array>

#include "archive/glob.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

namespace veltrum::ui {

/// Text styles of the report (`RVStyle` of the window): the work window's 0..8 and 9, 8 pt bold lime.
enum TModuleCheckTextStyle {
  mcNormal = 0, mcHrOk = 1, mcGridText = 4, mcGridValue = 5, mcGridLead = 6, mcGridErr = 7, mcHrErr = 8,
  mcGridOut = 9
};
/// Paragraph styles of the table: 5 "Centerd for Grid", 6 "RigthForGrid".
constexpr int kMcParaCentred = 5;
constexpr int kMcParaRight = 6;

/// The heart rate band of the test signal, beats per minute.
constexpr double kModuleCheckHrLow = 43;
constexpr double kModuleCheckHrHigh = 47;

/// The sheet of the report view: background 8404992 (RGB 0, 64, 128).
StyleSheet ModuleCheckStyleSheet();

/// Band group of lead 1..12.
int ModuleCheckBandGroup(int lead);

/// The lead names of the report's first column (I, II, III, aVR, aVL, aVF, V1..V6).
QString ModuleCheckLeadName(int lead);

/// How one lead's row is marked.
struct TModuleCheckMarks {
  bool rOut = false;   ///< |R| outside the R band
  bool tOut = false;   ///< |T| outside the T band
  bool rtOut = false;  ///< |R| + |T| outside the R+T band (with the 0.5 allowance of groups 2 and 3)
  /// Text styles of cells 1..6 (R, its band, T, its band, R+T, its band), index 0 = cell 1.
  std::array<int, 6> Styles() const;
  bool Any() const { return rOut || tOut || rtOut; }
};
TModuleCheckMarks ModuleCheckMarks(int lead, double r, double t);

/// A number in fixed notation with `decimals` digits, halves to even, the locale's decimal separator.
QString FormatFixed(double v, int decimals, const QLocale& locale);

/// The report: "ЧСС=" line (followed by the simulator's mark when a simulated module was checked), then
/// the 13 × 7 table.
RichDocument BuildModuleCheckReport(const QORResultsRec& q, bool simulated, const QLocale& locale = QLocale());

}  // namespace veltrum::ui
