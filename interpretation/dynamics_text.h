#pragma once
// The dynamics section of the conclusion: the comparison of the current ECG with the earlier one of the
// same patient, written by the conclusion writer between the norm line and the recommendations when
// CompareMode is 2.
//
// Precondition: ZaklFile open, the static evaluation of the current ECG done, CurLevelSnapshot and
// PrevLevelSnapshot (interpretation/conclusion_state.h) holding the current and the earlier ECG's
// levels. It may raise MaxUrgency, set DynUrgency to 5 after an urgent remark, set RecomPending and
// AbnormalFound, and set levels of the dynamics statements.
//
// The section itself is not written yet: the call writes nothing and changes nothing, so a comparison
// gives the conclusion of the current ECG alone.

namespace veltrum {

void WriteDynamics();

}  // namespace veltrum
