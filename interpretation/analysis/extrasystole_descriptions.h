#pragma once
// The extrasystole findings of stage 4, from the settled ectopy codes of the cycles: grouping (Tp0
// values 2 single, 3 trigeminy, 4 bigeminy, 5 pairs; only ever raised), polytopy, polymorphism,
// parasystole, prematurity and interpolation, late (escape) beats with their pause handed to the AV
// conduction test, and the dominant episode or transient-block code given to the wide cycles like it.
//   ventricular: Tp0[21] grouping, [22] polytopic 2 / parasystole? 3 / parasystole 4, [23] polymorphic,
//                [24] early 2 / interpolated 4, [25] escape 2 / extrasystole 3 / replacing escape 4
//   aberrant:    Tp0[26] grouping, [27] polytopic, [28] polymorphic, [30] escape as [25]
//   supraventricular: Tp0[17] grouping, [18] polytopic, [19] early 2 / P hidden in the preceding T 3
// Ekstr, AbEctopy and SVEctopy hold the group code of the row described last.

namespace veltrum {

void DescribeVentricularEctopy();
void DescribeAberrantEctopy();
void DescribeSupraventricularEctopy();

/// The most frequent of the codes 6..9 (the higher on ties), when it occurs at least twice, goes to
/// every wide cycle of another code that is alike the row's first two cycles with it (4..6 among
/// themselves excepted).
void DominantTransientCode();

/// The T of cycle c - 1 is deformed by a P wave (the QRS of cycle c follows within 25 samples of the T
/// end, and more than one lead shows a T above its mean by more than 2.6 mm in sum).
bool PHiddenInPrecedingT(int row, int c);

}  // namespace veltrum
