#pragma once
// Steps of the stage-4 driver around the ectopic beats: the re-coding of premature cycles, the P
// migration, the QRS durations, the comparison of ventricular extrasystoles with the averaged complex,
// the transient blocks, aberrancy, the episodes and the extrasystole descriptions, and the episode code.
// One function per step; the driver calls them in this order between its other steps:
//   6 RecodePrematureCycles, 11 MigrationUnlessFlutter, 12 RecodeMigratedPrematureCycles,
//   15 MeasureQrsDurations, 16 DropSupraventricularUnderAVBlock, 17 CompareVentricularWithAverage,
//   18 SetEctopyFlags, 19 ClassifyWideCycles, 20 FindWideEpisodes, 21 ShortRunsToExtrasystoles,
//   22 DescribeVentricularFirst, 23 SetEpisodeFlags, 24 ResetVentricularFindings,
//   25 DescribeEpisodesAndEctopy, 26 ChooseEpisodeCode, 27 ClearRhythmUnderEctopy,
//   28 DescribeSupraventricular.

namespace veltrum {

/// Step 6: normal cycles with two cycles in one or two RR (Arit 5, 7) or a short RR under 0.7 of both
/// normal RRs become supraventricular extrasystoles (1); SVEctopy := 2.
void Stage4Step6RecodePrematureCycles();
/// Step 11: the P-migration analysis, unless a flutter or atrial-tachycardia candidate (12, 13, 14)
/// is raised.
void Stage4Step11MigrationUnlessFlutter();
/// Step 12: normal short-RR cycles under 0.9 of both normal RRs whose P deviates (MigMark > 0) become 1.
void Stage4Step12RecodeMigratedPrematureCycles();
/// Step 15: QrsDurSec := the row's QRS width / 250 per cycle; QrsDurMean over the normal cycles.
void Stage4Step15MeasureQrsDurations();
/// Step 16: under complete AV block (Tp0[6] = 6) the code-1 cycles after an RR above 0.8 of the atrial
/// P-P become normal; SVEctopy := 2 while a code 1 is left, else 0.
void Stage4Step16DropSupraventricularUnderAVBlock();
/// Step 17 (only while stage 1's Ekstr is set): the ventricular extrasystoles against the averaged
/// complex; those alike it and narrow or fast become aberrant (5), and aberrant ones that are really
/// alike go back to normal (0) or supraventricular (1).
void Stage4Step17CompareVentricularWithAverage();
/// Step 18: Ekstr, SVEctopy and AbEctopy := 1 where a cycle has code 4, 1 or 5 (Ekstr cleared first).
void Stage4Step18SetEctopyFlags();
/// Step 19 (Ekstr set): under AV block, fibrillation or flutter the strong ventricular extrasystoles
/// (Tp0[33]); otherwise the transient blocks and, with a code 4 left, the aberrancy detection.
void Stage4Step19ClassifyWideCycles();
/// Step 20: the ventricular episodes and the dominant episode or block code.
void Stage4Step20FindWideEpisodes();
/// Step 21: Ekstr := 2 when a code 4 exists; episode cycles (6) in a run of fewer than 3 wide cycles
/// (4, 5, 6) become 4.
void Stage4Step21ShortRunsToExtrasystoles();
/// Step 22: the ventricular description (Ekstr set); after a revoked aberrancy and without
/// parasystole, the aberrancy detection once more without revocation.
void Stage4Step22DescribeVentricularFirst();
/// Step 23: Ekstr and AbEctopy := 2 for codes 4 and 5; Tp0[31] := 2, 3, 4 for the last code 7, 8, 9;
/// without an episode cycle (6) the candidates 5 and 6 are withdrawn.
void Stage4Step23SetEpisodeFlags();
/// Step 24: Tp0[21..25] := 1; without a transient block, the amplitude group of the last classified
/// cycle (above 1) becomes Tp0[31] unless an AV block, Wenckebach or flutter candidate is raised.
void Stage4Step24ResetVentricularFindings();
/// Step 25: the supraventricular episode, the ventricular description (Ekstr set) and the aberrant one
/// (AbEctopy set).
void Stage4Step25DescribeEpisodesAndEctopy();
/// Step 26: Tp0[8] := the highest raised episode candidate 1..6 (it keeps 1 when none is raised).
void Stage4Step26ChooseEpisodeCode();
/// Step 27: a rhythm code below 4 becomes 0 under supraventricular extrasystoles or an episode above 3.
void Stage4Step27ClearRhythmUnderEctopy();
/// Step 28: the supraventricular description (SVEctopy set); equal supraventricular and aberrant group
/// codes leave the aberrant one alone (Tp0[17] := 1).
void Stage4Step28DescribeSupraventricular();

/// Steps 15 to 28 in their order: QRS durations, the wide cycles, their episodes and descriptions.
void Stage4EctopySteps();

}  // namespace veltrum
