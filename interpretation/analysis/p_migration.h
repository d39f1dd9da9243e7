#pragma once
// Pacemaker migration: how the P wave changes from cycle to cycle. The analysis classifies every
// cycle's P in every lead against the lead's usual P (PClass), grades each cycle's deviation (MigMark)
// and classifies the PQ change over the ECG (IzmPq); the episode search turns the marks into the
// migration candidates, escape impulses and ectopic atrial or AV-junctional episodes. Amplitudes in mm,
// durations in s, positions and intervals in samples.

namespace veltrum {

/// Clears the migration unit's marks and classes, then per row: the P class of every cycle and lead,
/// the steady-P lead counters Amig and Amig2, the cycle's deviation mark MigMark with its deviation and
/// agreement sums, the marks of the ectopic cycles (0 or 1), the largest mark over the normal pairs,
/// and IzmPq with, for a progressive lengthening, TC[0][25], TC[0][37] and TC[0][38]. Sets PairPPlus and
/// PairPMinus from the averaged complex for the leads without a reference pair.
void AnalysePMigration();

/// Reads what AnalysePMigration left: the irregular-migration test (RRIrreg only), escape impulses
/// (Tp0[20] 2 or 4, MigMark -1), the candidates "Мигр.?" (RhythmCand[2]) and "Мигр.водит."
/// (RhythmCand[4]) and the episodes of an AV-junctional (EpisodeCand[2], with TC[0][35] and Eks := 2 for
/// its cycles) or ectopic atrial rhythm (EpisodeCand[3]).
void FindMigrationEpisode();

}  // namespace veltrum
