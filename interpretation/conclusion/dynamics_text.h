#pragma once
// The dynamics section of the conclusion: the comparison of the current ECG with the earlier one of the
// same patient, written by the conclusion writer between the norm line and the recommendations when
// CompareMode is 2.
//
// Precondition: ZaklFile open, the static evaluation of the current ECG done, CurLevelSnapshot and
// PrevLevelSnapshot (interpretation/conclusion/conclusion_state.h) holding the current and the earlier ECG's
// levels, PrevMeas the earlier ECG's measurement record. It always ends with the tag line "7".
//
// With a pacemaker (diagnosis code 21 in either ECG) only the heart rate is compared: a rise of more
// than 9 per minute to 90 or more (or an episode rate of 90 or more) gives the tachycardia remark, a
// fall of more than 9 to 50 or less the bradycardia remark, each Russian in both conclusion languages,
// urgent (statement 28 or 29 at level 5 and in the first result code), written into the main section;
// otherwise nothing but "7".
//
// Otherwise, in this order: the dynamics conditions evaluated over their leads, the presence
// conditions (interpretation/conclusion/dynamics_presence.h), the zones present, the dynamics program and the
// texts of the dynamics; the heading and the interval line (interpretation/conclusion/dynamics_intervals.h); the
// statements that disappeared or appeared and the quantity remarks (interpretation/conclusion/dynamics_changes.h);
// the corrections of statements 81, 114 (transition zone moved) and of the ST-T statements under 101;
// the dynamics statements of the print order (Mark 2) with their phrases; the ST/T table
// (interpretation/conclusion/dynamics_st_table.h). A section with no change reads " без динамики" and lowers the
// urgency to at most 4 (unless the dynamics rules failed to load: then their line stands in its
// place); an urgent dynamics statement gives "2", "Cito". The urgency is raised to the dynamics'
// urgency (DynUrgency); urgency-6 dynamics statements go to the recommendations.

namespace veltrum {

void WriteDynamics();

}  // namespace veltrum
