/*
 * Writes the head of the comparison section into ZaklFile: two marker lines, the heading that
 * names the earlier examination, and one line of differences between the two ECGs. Each value is
 * read from row 0 of both measurement records, subtracted by Difference and turned by Term into
 * labelled text, or into nothing when it is unchanged. Nothing is kept between calls.
 */
#include "interpretation/conclusion/dynamics_intervals.h"

#include <cmath>
#include <string>
#include <string_view>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/date_time.h"
#include "platform/number_format.h"

namespace veltrum {
namespace {

std::string Heading() {
  std::string number = "0", date;
  if (TVeltrumECG_DB* db = MainDB(); db != nullptr) {
    number = std::to_string(db->Pacient4Di().PacientNum());
    date = FormatShortDate(db->Pacient4Di().InputDate());
  }
  return Ansi("            По сравнению с ЭКГ  N ") + number + Ansi("  от ") + date;
}

// The difference of a whole-ECG column as a single-precision number.
float Difference(int column) {
  const TMeasRec& cur = Glob().CurMeas;
  const TMeasRec& prev = Glob().PrevMeas;
  return static_cast<float>(cur.TC[0][column] - prev.TC[0][column]);
}

bool BothAboveZero(int column) { return Glob().CurMeas.TC[0][column] > 0 && Glob().PrevMeas.TC[0][column] > 0; }

// label and d, nothing when d is 0; seconds with 2 decimals, counts (rate, degrees) with none.
std::string Term(std::string_view label, float d, int decimals) {
  // The zero test comes before rounding, so a difference of 0.004 still gives +0.00. A negative
  // number gets one more column for its minus.
  if (d == 0) return "";
  const int width = decimals == 0 ? 2 : 4;
  if (d > 0) return Ansi(label) + "+" + FormatFixed(d, width, decimals);
  return Ansi(label) + FormatFixed(d, width + 1, decimals);
}

std::string IntervalLine() {
  std::string line;
  if (BothAboveZero(pmPQ)) {
    line += Term("PQ ", Difference(pmPQ), 2);
    if (BothAboveZero(pmPDur)) line += Term("   P ", Difference(pmPDur), 2);
  }
  line += Term("   QRS ", Difference(pmQRS), 2);
  line += Term("   QT ", Difference(pmQT), 2);
  line += Term("   ЧСС ", Difference(pmHR), 0);
  // A turn of exactly 2 degrees either way is left out; 3 or -3 is written.
  if (const float axis = Difference(pmAxis); std::fabs(axis) > 2) line += Term("   Эл.о ", axis, 0);
  return line;
}

}  // namespace

void WriteDynamicsIntervals() {
  TextFile& zakl = Glob().ZaklFile;
  zakl.WriteLine("8");
  zakl.WriteLine("3");
  zakl.WriteLine(Heading());
  WriteZaklStyle0();
  zakl.WriteLine(IntervalLine());
  WriteZaklStyle1();
}

}  // namespace veltrum
