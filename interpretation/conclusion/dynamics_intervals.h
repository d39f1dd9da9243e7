#pragma once
// The heading and the interval line of the dynamics section:
//
//   "8", "3", "            По сравнению с ЭКГ  N <number>  от <dd.mm.yyyy>", "0",
//   the differences current - earlier that are not 0, on one line, then "1".
//
// Each difference is taken as a single-precision number. PQ ("PQ ") is written only when both PQ
// values are above 0, and within it P ("   P ") only when both P durations are; then QRS ("   QRS "),
// QT ("   QT ") with "+" and 2 decimals in width 4, or width 5 when not positive; the heart rate
// ("   ЧСС ") and the electrical axis ("   Эл.о ", only beyond 2 degrees) with "+" in width 2, or
// width 3, no decimals. The texts are Russian in both conclusion languages. The earlier examination
// is Pacient4Di of the program's database (number 0 and no date without one).

namespace veltrum {

void WriteDynamicsIntervals();

}  // namespace veltrum
