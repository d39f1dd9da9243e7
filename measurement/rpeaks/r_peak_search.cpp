#include "measurement/rpeaks/r_peak_search.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/rpeaks/r_candidate_scan.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kMaxCand = 40;

struct Row {
  int row;
  int lpr;  // channels per row
  int Lead(int column) const { return LeadOfColumn(row, column, lpr); }
};

/// The tables of a candidate list that move together when entries are removed or inserted.
template <typename F>
void ForEachMovedTable(AnalysisArrays& t, F f) {
  for (LeadCyc40* tab : {&t.R, &t.S0, &t.ST, &t.Q0, &t.QrsAmp, &t.QS1, &t.RAmp, &t.SAmp}) f(*tab);
}

void MoveEntry(AnalysisArrays& t, int lead, int from, int to) {
  ForEachMovedTable(t, [&](LeadCyc40& tab) { tab[lead][to] = tab[lead][from]; });
  t.isk[lead][to] = t.isk[lead][from];
  t.PeakBeat[lead][to] = t.PeakBeat[lead][from];
}

void ClearEntry(AnalysisArrays& t, int lead, int k) {
  ForEachMovedTable(t, [&](LeadCyc40& tab) { tab[lead][k] = 0; });
  t.isk[lead][k] = 0;
  t.PeakBeat[lead][k] = 0;
}

/// The candidate tables the search clears, entries lo..hi.
void ClearCandidates(AnalysisArrays& t, int lead, int lo, int hi) {
  for (LeadCyc40* tab : {&t.R, &t.S0, &t.ST, &t.Qn, &t.Q0, &t.S1, &t.R2, &t.S2, &t.QS1, &t.RAmp, &t.SAmp,
                         &t.QrsAmp})
    for (int k = lo; k <= hi; ++k) (*tab)[lead][k] = 0;
  for (int k = lo; k <= hi; ++k) t.PeakBeat[lead][k] = 0;
}

/// Running top-three selection in RTop1..RTop3: a value replaces a kept one only when strictly greater.
void KeepTopThree(AnalysisArrays& t, int v) {
  t.RWork = static_cast<std::int16_t>(v);
  if (v > t.RTop1) {
    t.RTop3 = t.RTop2;
    t.RTop2 = t.RTop1;
    t.RTop1 = static_cast<std::int16_t>(v);
  } else if (v > t.RTop2) {
    t.RTop3 = t.RTop2;
    t.RTop2 = static_cast<std::int16_t>(v);
  } else if (v > t.RTop3) {
    t.RTop3 = static_cast<std::int16_t>(v);
  }
}

int ThirdLargest(AnalysisArrays& t, const LeadCyc40& tab, int lead) {
  t.RTop1 = t.RTop2 = t.RTop3 = 0;
  for (int k = 1; k <= t.PeakCnt[lead]; ++k) KeepTopThree(t, tab[lead][k]);
  return t.RTop3;
}

void CopyLeadToBuf2(int lead) {
  AnalysisGlobals& g = Glob();
  g.LeadBuf2 = g.AnalysisECG[lead];
}

// Step 2: coarse pass for the thresholds, full pass, typical heights.
void ScanLead(AnalysisArrays& t, int lead, std::uint8_t detail) {
  t.RTop1 = t.RTop2 = t.RTop3 = 0;
  CopyLeadToBuf2(lead);
  RScanContext ctx;
  ctx.lead = lead;
  ctx.detail = detail;
  ScanRCandidates(kScanCoarse, ctx);
  const int coarse = ctx.n;
  for (int k = 1; k <= coarse; ++k) KeepTopThree(t, t.QrsAmp[lead][k]);
  if (t.RTop3 < 30 && 5 * t.RTop3 < t.RTop2) t.RTop3 = t.RTop2;
  t.DW[lead] = t.RTop2;
  ClearCandidates(t, lead, 1, 7);
  ScanRCandidates(kScanFull, ctx);
  t.PeakCnt[lead] = static_cast<std::int16_t>(ctx.n);
  t.HR0[lead] = static_cast<std::int16_t>(ThirdLargest(t, t.RAmp, lead));
  t.HS0[lead] = static_cast<std::int16_t>(ThirdLargest(t, t.SAmp, lead));
}

// Step 3: trace of the candidates.
void TraceCandidates(const AnalysisArrays& t, const Row& r) {
  if (Glob().TraceStage1 <= 0) return;
  FDebug().AddLine(Ansi("вершины  R "));
  std::string header;
  for (int k = 1; k <= 25; ++k) header.append(1, '\t').append(std::to_string(k));
  FDebug().AddLine(header);
  for (int c = 1; c <= r.lpr; ++c) {
    const int lead = r.Lead(c);
    std::string line = std::to_string(lead);
    for (int k = 1; k <= std::min<int>(t.PeakCnt[lead], 25); ++k) line.append(1, '\t').append(std::to_string(t.R[lead][k]));
    FDebug().AddLine(line);
  }
}

bool PlacedBefore(const AnalysisArrays& t, int row, int lead, int upTo) {
  for (int q = 1; q <= upTo; ++q)
    if (t.RLeadOrder[row][q] == lead) return true;
  return false;
}

// Step 4: leads by max(HR0, HS0) descending; of equal leads the later one comes first.
void OrderLeads(AnalysisArrays& t, const Row& r) {
  for (int p = 1; p <= r.lpr; ++p) t.RLeadOrder[r.row][p] = 0;
  for (int p = 1; p <= r.lpr; ++p) {
    int best = 0;
    for (int c = 1; c <= r.lpr; ++c) {
      const int lead = r.Lead(c);
      if (PlacedBefore(t, r.row, lead, p)) continue;
      if (t.HR0[lead] >= best) {
        best = t.HR0[lead];
        t.RLeadOrder[r.row][p] = static_cast<std::uint8_t>(lead);
      }
      if (t.HS0[lead] >= best) {
        best = t.HS0[lead];
        t.RLeadOrder[r.row][p] = static_cast<std::uint8_t>(lead);
      }
    }
  }
}

// Step 5: trace of the order.
void TraceOrder(const AnalysisArrays& t, const Row& r) {
  if (Glob().TraceStage1 <= 0) return;
  FDebug().AddLine(Ansi("Макс.строки  (n:HR0:HS0)"));
  std::string line;
  for (int p = 1; p <= r.lpr; ++p) {
    const int lead = t.RLeadOrder[r.row][p];
    line += std::to_string(p) + "=" + std::to_string(lead) + ":" + std::to_string(t.HR0[lead]) + ":" +
            std::to_string(t.HS0[lead]) + "   ";
  }
  FDebug().AddLine(line);
}

// Steps 6 and 7: the reference lead, or 0 when the row has no usable lead.
int ReferenceLead(const AnalysisArrays& t, const Row& r) {
  int p = 3;
  while (p > 0) {
    const int lead = t.RLeadOrder[r.row][p];
    if (t.HR0[lead] != 0 || t.HS0[lead] != 0) break;
    --p;
  }
  if (p == 0) return 0;
  int rl = t.RLeadOrder[r.row][1];
  for (int q = 2; q <= p; ++q) {
    const int lead = t.RLeadOrder[r.row][q];
    if (t.PeakCnt[lead] > t.PeakCnt[rl]) rl = lead;
  }
  return rl;
}

/// Position of candidate k: the R apex, or the S trough where S dominates. The reference lead keeps R
/// on equal heights, the other leads only when R is strictly higher.
int BeatPosOf(const AnalysisArrays& t, int lead, int k, bool reference) {
  const bool useR = reference ? t.RAmp[lead][k] >= t.SAmp[lead][k] : t.RAmp[lead][k] > t.SAmp[lead][k];
  return useR ? t.R[lead][k] : t.S0[lead][k];
}

/// First unassigned candidate of a lead that belongs to the beat at ref (step 8.2); 0 when none.
int MatchingCandidate(const AnalysisArrays& t, int lead, bool reference, int ref, int next) {
  const int cnt = t.PeakCnt[lead];
  for (int m = 1; m <= cnt; ++m) {
    if (t.PeakBeat[lead][m] != 0) continue;
    const int pos = BeatPosOf(t, lead, m, reference);
    const int dist = std::abs(pos - ref);
    if (dist >= RMatchTol) continue;
    if (next != 0 && !(dist < std::abs(pos - next))) continue;
    if (m < cnt && !(dist < std::abs(BeatPosOf(t, lead, m + 1, reference) - ref))) continue;
    return m;
  }
  return 0;
}

bool EnoughVotes(int votes, int lpr, int atLeast12, int atLeast6) {
  return votes >= atLeast12 || (lpr == 6 && votes >= atLeast6);
}

// Step 8: beats confirmed by enough leads of the row.
void BeatsFromReference(AnalysisArrays& t, const Row& r, int rl) {
  t.Cikl[r.row] = 0;
  t.BeatPos.Fill(0);
  const int cnt = t.PeakCnt[rl];
  for (int k = 1; k <= cnt; ++k) {
    const int ref = BeatPosOf(t, rl, k, true);
    const int next = (k < cnt) ? BeatPosOf(t, rl, k + 1, true) : 0;
    int votes = 0;
    for (int c = 1; c <= r.lpr; ++c) {
      const int lead = r.Lead(c);
      if (lead != rl && MatchingCandidate(t, lead, false, ref, next) > 0) ++votes;
    }
    if (!EnoughVotes(votes, r.lpr, 3, 2) || t.Cikl[r.row] >= kMaxCand) continue;
    const int beat = ++t.Cikl[r.row];
    t.BeatPos[beat] = static_cast<std::int16_t>(ref);
    for (int c = 1; c <= r.lpr; ++c) {
      const int lead = r.Lead(c);
      if (const int m = MatchingCandidate(t, lead, lead == rl, ref, next); m > 0)
        t.PeakBeat[lead][m] = static_cast<std::uint8_t>(beat);
    }
  }
}

/// Interval k from beat k to beat k + 1 (0 = not noted); kept in step with the beat numbers.
using Intervals = CheckedArray<int, 0, kMaxCand + 1>;

// Step 9: intervals between consecutive beats and their rounded mean R_R.
void MeanInterval(AnalysisArrays& t, int row, Intervals& iv) {
  iv.Fill(0);
  int sum = 0, count = 0;
  for (int k = 1; k < t.Cikl[row]; ++k) {
    if (t.BeatPos[k] > 0 && t.BeatPos[k + 1] > 0) {
      iv[k] = t.BeatPos[k + 1] - t.BeatPos[k];
      sum += iv[k];
      ++count;
    }
  }
  t.R_R = static_cast<std::int16_t>(count > 0 ? RoundHalfEven(static_cast<double>(sum) / count) : 0);
}

/// Unassigned candidates of the other leads within RMatchTol of ref (several per lead count).
int NearbyVotes(const AnalysisArrays& t, const Row& r, int ld, int ref) {
  int votes = 0;
  for (int c = 1; c <= r.lpr; ++c) {
    const int lead = r.Lead(c);
    if (lead == ld) continue;
    for (int m = 1; m <= t.PeakCnt[lead]; ++m)
      if (t.PeakBeat[lead][m] == 0 && std::abs(t.R[lead][m] - ref) < RMatchTol) ++votes;
  }
  return votes;
}

/// True when the beat before position pos is followed by a long interval (over 1.7 R_R).
bool AfterLongInterval(const AnalysisArrays& t, int row, const Intervals& iv, int pos) {
  int j = 0;
  for (int k = 1; k <= t.Cikl[row]; ++k)
    if (t.BeatPos[k] > 0 && t.BeatPos[k] < pos) j = k;
  return j > 0 && iv[j] > 1.7 * t.R_R;
}

// Step 10.4: insert a beat at ref in time order; later beats and their intervals move one place up.
void InsertBeat(AnalysisArrays& t, const Row& r, Intervals& iv, int ref) {
  const int cikl = t.Cikl[r.row];
  int at = cikl + 1;
  for (int k = 1; k <= cikl; ++k) {
    if (t.BeatPos[k] > ref) {
      at = k;
      break;
    }
  }
  for (int k = cikl; k >= at; --k) {
    t.BeatPos[k + 1] = t.BeatPos[k];
    iv[k + 1] = iv[k];
  }
  for (int c = 1; c <= r.lpr; ++c) {
    const int lead = r.Lead(c);
    for (int m = 1; m <= t.PeakCnt[lead]; ++m)
      if (t.PeakBeat[lead][m] >= at) ++t.PeakBeat[lead][m];
  }
  t.Cikl[r.row] = static_cast<std::uint8_t>(cikl + 1);
  t.BeatPos[at] = static_cast<std::int16_t>(ref);
  // The interval that held the new beat is split in two: note both halves.
  iv[at] = (at <= cikl && t.BeatPos[at + 1] > 0) ? t.BeatPos[at + 1] - ref : 0;
  if (at > 1) iv[at - 1] = (t.BeatPos[at - 1] > 0) ? ref - t.BeatPos[at - 1] : 0;
  for (int c = 1; c <= r.lpr; ++c) {
    const int lead = r.Lead(c);
    for (int m = 1; m <= t.PeakCnt[lead]; ++m)
      if (t.PeakBeat[lead][m] == 0 && std::abs(t.R[lead][m] - ref) < RMatchTol)
        t.PeakBeat[lead][m] = static_cast<std::uint8_t>(at);
  }
}

// Step 10.3: is candidate k of lead ld a beat the reference lead missed?
bool IsMissedBeat(const AnalysisArrays& t, const Row& r, const Intervals& iv, int ld, int rl, int k, int ref) {
  const int votes = NearbyVotes(t, r, ld, ref);
  if (votes > 3 || (r.lpr == 6 && votes > 2)) return true;
  const bool worthAsking = (ld == rl && (votes > 0 || r.lpr == 6)) || votes > 2 || (r.lpr == 6 && votes > 1);
  return worthAsking && AfterLongInterval(t, r.row, iv, t.R[ld][k]);
}

// Step 10: beats missed by the reference lead but seen by the others.
void AddMissedBeats(AnalysisArrays& t, const Row& r, int rl, Intervals& iv) {
  for (int p = 1; p <= r.lpr - 1; ++p) {
    const int ld = t.RLeadOrder[r.row][p];
    for (int k = 1; k <= t.PeakCnt[ld]; ++k) {
      if (t.PeakBeat[ld][k] != 0) continue;
      const int ref = BeatPosOf(t, ld, k, true);
      if (IsMissedBeat(t, r, iv, ld, rl, k, ref) && t.Cikl[r.row] < kMaxCand) InsertBeat(t, r, iv, ref);
    }
  }
}

// Step 11: unassigned candidates are removed; the slots left free at the end are cleared.
void CompactLead(AnalysisArrays& t, int lead) {
  const int cnt = t.PeakCnt[lead];
  int kept = 0;
  for (int k = 1; k <= cnt; ++k) {
    if (t.PeakBeat[lead][k] == 0) continue;
    ++kept;
    if (kept != k) MoveEntry(t, lead, k, kept);
  }
  for (int k = kept + 1; k <= cnt; ++k) ClearEntry(t, lead, k);
  t.PeakCnt[lead] = static_cast<std::int16_t>(kept);
}

bool LeadHasBeat(const AnalysisArrays& t, int lead, int b) {
  for (int k = 1; k <= t.PeakCnt[lead]; ++k)
    if (t.PeakBeat[lead][k] == b) return true;
  return false;
}

// Step 12.1 to 12.3: open the slot of beat b in a lead's list (in beat order); returns it.
int OpenGapSlot(AnalysisArrays& t, int lead, int b) {
  int pos = 0;
  for (int k = 1; k <= t.PeakCnt[lead]; ++k) {
    if (t.PeakBeat[lead][k] > b) {
      pos = k;
      break;
    }
  }
  const int cnt = ++t.PeakCnt[lead];
  int s = cnt;
  if (pos > 0) {
    for (int k = cnt; k > pos; --k) MoveEntry(t, lead, k - 1, k);
    s = pos;
  }
  ClearEntry(t, lead, s);
  t.PeakBeat[lead][s] = static_cast<std::uint8_t>(b);
  t.RTop3 = 0;
  return s;
}

// Step 12.4 and 12.5: search beat b between the lead's neighbouring R peaks.
void SearchGap(AnalysisArrays& t, int lead, int s, int b, std::uint8_t detail) {
  AnalysisGlobals& g = Glob();
  int lo = std::max(t.BeatPos[b] - RMatchTol, 7);
  int hi = std::min(t.BeatPos[b] + RMatchTol + RWindow, g.SamplesPerRow - 4);
  if (s > 1 && t.R[lead][s - 1] + RMatchTol > lo) lo = t.R[lead][s - 1] + RMatchTol;
  if (s < kMaxCand && t.R[lead][s + 1] > 0 && t.R[lead][s + 1] - RMatchTol < hi) hi = t.R[lead][s + 1] - RMatchTol;
  g.RSearchEnd = static_cast<std::int16_t>(hi);
  if (hi <= lo) return;
  CopyLeadToBuf2(lead);
  RScanContext ctx;
  ctx.lead = lead;
  ctx.detail = detail;
  ctx.i = lo;
  ctx.n = s - 1;
  ctx.slot = s;
  ctx.b = b;
  ScanRCandidates(kScanGap, ctx);
}

// Step 12: every beat a lead lacks is searched for once more. A full lead (40 entries) is left alone:
// a further entry would push its last candidate out.
void FillGaps(AnalysisArrays& t, const Row& r, std::uint8_t detail) {
  for (int b = 1; b <= t.Cikl[r.row]; ++b) {
    for (int c = 1; c <= r.lpr; ++c) {
      const int lead = r.Lead(c);
      if (LeadHasBeat(t, lead, b) || t.PeakCnt[lead] >= kMaxCand) continue;
      const int s = OpenGapSlot(t, lead, b);
      SearchGap(t, lead, s, b, detail);
    }
  }
}

}  // namespace

void FindRPeaks(std::uint8_t detail, int row) {
  AnalysisGlobals& g = Glob();
  AnalysisArrays& t = Arrays();
  if (!SupportedLeadsPerRow(g.LeadsPerRow) || row < 1 || row > 2) {
    g.AnalysisFailed = true;
    return;
  }
  const Row r{row, g.LeadsPerRow};
  // 1. clear the row's candidate tables
  for (int c = 1; c <= r.lpr; ++c) {
    const int lead = r.Lead(c);
    t.PeakCnt[lead] = 0;
    ClearCandidates(t, lead, 0, kMaxCand);
  }
  g.RSearchEnd = static_cast<std::int16_t>(g.SamplesPerRow - 4);
  // 2. scan every lead
  for (int c = 1; c <= r.lpr; ++c) ScanLead(t, r.Lead(c), detail);
  TraceCandidates(t, r);
  // 4. lead order; 6, 7. the reference lead
  OrderLeads(t, r);
  TraceOrder(t, r);
  const int rl = ReferenceLead(t, r);
  if (rl == 0) {
    g.AnalysisFailed = true;
    return;
  }
  // 8 .. 10. the row's beats
  BeatsFromReference(t, r, rl);
  Intervals iv;
  MeanInterval(t, row, iv);
  AddMissedBeats(t, r, rl, iv);
  // 11, 12. align every lead with the beats
  for (int c = 1; c <= r.lpr; ++c) CompactLead(t, r.Lead(c));
  FillGaps(t, r, detail);
}

}  // namespace veltrum
