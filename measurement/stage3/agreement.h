#pragma once
// Agreement of the reference points of stage 3: the recognisers describe every lead of every cycle on
// its own, so one point lands at slightly different samples in different leads and cycles. These
// operations pick the lead (of one cycle) or the cycle (of one row) whose point has the most company,
// the typical cycle of the reference lead, and once per pass confirm the P waves hidden in the ST-T and
// the cycles' own P waves. Positions are samples; C3 amplitudes in 0.1 mV.

namespace veltrum {

/// What an agreement chose: a lead or a cycle (0 = none) and its number of agreeing partners.
struct AgreementChoice {
  int Chosen = 0;
  int Count = 0;
};

/// The lead of cycle `cycle` of `row` whose point k (1, 5, 6, 13, 15, 18 or 20) has the most partners
/// among the row's leads within a tolerance of 3 to 6 samples; none when no more leads take part than
/// the partners it needs (2, 5 or 3 with 12 channels; 1, 3 or 2 with 6).
AgreementChoice AgreePointAcrossLeads(int row, int cycle, int k);

/// The cycle of `row` whose distance from the agreed QRS onset to the agreed point k (1, 13, 15, 18
/// or 20) has the most company among the row's normal cycles, tolerance 2 to 9 samples.
AgreementChoice AgreePointAcrossCycles(int row, int k);

/// The typical cycle of `lead` in `row` by the distance of point t (7 the Q nadir, 9 the R apex) from
/// the agreed QRS onset; n is the lead's number of good cycles; the second sweep admits notched R
/// waves and widens the tolerance from 4 to 9 samples.
AgreementChoice AgreeCyclesInLead(int row, int lead, int t, int n, bool secondSweep);

/// Confirms the P waves hidden in the ST-T (RowPApexInT, and the cut of the T end where the hidden P
/// starts before it) and the cycles' own P waves (RowPConfirmed, RowPSteep) on all rows.
void CountConfirmedWaves();

}  // namespace veltrum
