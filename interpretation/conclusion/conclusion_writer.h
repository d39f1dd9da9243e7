#pragma once
// The conclusion writer: the computer conclusion of one analysed ECG. It evaluates the rule base
// against CurMeas, corrects the statement levels by the consistency rules
// (interpretation/conclusion/consistency_rules.h) and writes into the open ZaklFile, after the style tag "1" the
// analysis run left there, in this order (each part left out when it has nothing to show):
//
//   the findings          each statement that holds, in the print order, with its own tag lines;
//                         "1" and "-Реципрокные изменения " after statement 27 when flag E is set
//   the exclusion list    "3", 25 blanks + "Исключить ", the statements of level 2, 3 or 7
//   the norm line         "2", " Норма ", "1"
//   the dynamics section  (interpretation/conclusion/dynamics_text.h) with a comparison
//   the urgent mark       "2", " Cito"
//   the recommendations   "3", "3", "9", the statements of urgency 6 without the leading "-"
//   the verdict           "10", "3", "-Показать врачу  " or "-Срочно показать врачу "
//
// and closes it. It stores the urgency and the first ten statements written in CurZaklu, their short
// texts (or the norm text) as the examination's comment AnIsh.Q (code page 866, at most 24 characters),
// AbnormalFound, ElectrodeSwapWarning and, with a comparison (CompareMode 1 for the earlier ECG, 2 for
// the current one), CurLevelSnapshot. The earlier ECG's run only evaluates: it writes nothing.
//
// A verification recording gets nothing (CurZaklu and AnIsh.Q stay as the analysis left them); an ECG
// of a patient with an implanted pacemaker (diagnosis code 21) gets no static statement. A rule base
// that failed to load gives no findings, no norm and no verdict, and the urgency 4 of an ECG the system
// could not interpret.

namespace veltrum {

/// Precondition: the analysis run succeeded and ZaklFile is open; CompareMode is set. ZaklFile is
/// closed at the end.
void BuildConclusion();

/// Installs BuildConclusion as the conclusion writer the archive's callers reach (archive/services.h).
void InstallConclusionWriter();

}  // namespace veltrum
