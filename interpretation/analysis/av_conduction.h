#pragma once
// Atrioventricular conduction and the heart-rate class: the search for a hidden (non-conducted) P wave
// in the diastole before a cycle, the test of one cycle for a Wenckebach period or a non-conducted P,
// and the brady-/tachycardia class of the heart rate. Positions and amplitudes in samples and sample
// units (10 units = 1 mm), PQ in seconds.
//
// Heart-rate limits of children (per minute; below the first: bradycardia, from the second on:
// tachycardia); above 15 years 60 and 90:
//   age    1   2   3   4   5   6   7   8   9  10  11  12  13  14  15
//   brady 100 100  95  85  85  80  75  70  70  68  68  65  62  62  60
//   tachy 145 135 125 120 110 105 100  95  95  95  94  92  90  90  90
#include <cstdint>

namespace veltrum {

/// Looks in lead L for a bump between the previous cycle's T end + 5 and 140 samples before the
/// cycle's P onset (or QRS onset) that stands more than 8 units above the lead's tremor; stores its
/// apex and height in PPosBlocked[L][cycle] and PAmpBlocked[L][cycle]. Nothing is searched when the
/// previous T end is unknown (0). The right foot stays inside the record.
void FindBlockedP(int row, int cycle, int lead);

/// Tests one cycle of a row. With flag 0 a Wenckebach run or a non-conducted P before the cycle raises
/// the rhythm candidates (Mobitz I, Mobitz II, blocked atrial extrasystole, sinoatrial block); with
/// flag 1 a non-conducted P only adds 1 to count (and to RowBlockedBeats when a large P sits in the
/// previous T). A cycle after an artefact is not examined; under a fibrillation candidate neither is a
/// cycle whose leads show more atrial waves than P evidence.
void CheckAVConduction(int row, int cycle, std::uint8_t flag, std::int16_t& count);

/// Tp0[32]: 1 normal, 2 bradycardia, 3 tachycardia, from TC[0][31] and the age. An age below 1 is
/// set to 1 in AnAge itself.
void ClassifyHeartRate();

}  // namespace veltrum
