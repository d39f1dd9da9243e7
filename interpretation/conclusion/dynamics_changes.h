#pragma once
// The statements that disappeared or appeared since the earlier ECG (the entries of the dynamics
// table, ud92.dta) and the remarks on quantities that increased or decreased (ud91.dta). Both write
// one line per change into ZaklFile and record what they wrote in DynStatus
// (interpretation/conclusion/dynamics_state.h).
//
// A table entry names a statement c (1..115; others are passed over), an optional gate (mode 0: used
// only when the gate holds, mode 1: only when it does not, other: not consulted) and two
// sub-conditions of the appearance with their values. With Sc, Pc its current and earlier level:
//   - disappeared (Sc < 2, Pc > 3): "-Не регистрируется " and its phrase, unless a group partner
//     appeared in its place; statement 28 is not reported while 29 was present before, statement 6
//     only while presence condition 23 holds;
//   - appeared (2 <= Sc <= 5, Pc < 2): "-Отмеч. появление " and its phrase, unless a holding
//     sub-condition of value below 2 forbids it, a group partner disappeared in its place (only when
//     no holding sub-condition gave a value), or, for statement 6, presence condition 50 holds.
// The attached texts come with the results of the ECG in which the statement was present. The two
// lead-ins are Russian in both conclusion languages, the phrase in the conclusion's language.
//
// A remark (unless compound 26 holds) lists up to four statements and two conditions: when the first
// holds and none of the statements was in the earlier ECG while one is above level 1 now,
// "-Увеличилась " and its text; when the second holds and one was above level 1 before while none is
// in the current ECG, "-Снизилась " and its text.

namespace veltrum {

/// The disappearances and appearances of the dynamics table, in entry order.
void WriteStatementChanges();

/// The quantity remarks, in record order.
void WriteQuantityChanges();

}  // namespace veltrum
