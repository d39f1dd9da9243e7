#pragma once
// End of the cardiocycle stage for one row: RR irregularity (Ar_w), the record and row mean RR, the
// rhythm code of every interval (Arit), the longest and shortest intervals for the rate range, and the
// search for a beat the R-peak search missed inside a pause, with its insertion as a new cycle.
//
// Rhythm codes, written on the cycle after the interval:
//   0 none, 1 shorter than the mean, 5 premature with compensation, 6 pause, 7 interpolated,
//   8 longer than the mean.
namespace veltrum {

/// Irregularity, R_R, RR_[r], Arit[r][.], micss (longest) and macss (shortest interval);
/// Eks := 3 for a pair of very short intervals.
void CheckRRIrregularity(int row);

/// Scans LeadBuf2 (lead n) from pos to RSearchEnd for the largest missed-beat candidate before cycle j
/// and keeps it in the lead's Mb* tables when better. pos is moved on. Needs RSearchEnd and MbTypAmp.
void FindMissedBeat(int lead, int cycle, int& pos);

/// Searches every pause (Arit 6) of the row for a missed beat and inserts each one found as a new
/// cycle of class 4, delineated like the others.
void InsertMissedBeats(int row);

}  // namespace veltrum
