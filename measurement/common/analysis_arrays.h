#pragma once
// Working memory of the automatic measurement: every per-row, per-lead and per-cycle table that the
// stages fill one after another. Positions are 1-based samples (4 ms); 0 = not found. Amplitudes in
// sample units (100 = 1 mV). -900 marks a blanked sample, -100 a missing real value.
// One instance for the whole program, reached by reference through Arrays().
#include <cstdint>

#include "archive/records.h"
#include "platform/checked_array.h"

namespace veltrum {

using RowArr40 = CheckedArray2<std::int16_t, 1, 2, 1, 40>;     ///< [row][cycle 1..40]
using RowByte40 = CheckedArray2<std::uint8_t, 1, 2, 1, 40>;
using RowArr30 = CheckedArray2<std::int16_t, 1, 2, 1, 30>;     ///< [row][cycle 1..30]
using RowByte30 = CheckedArray2<std::uint8_t, 1, 2, 1, 30>;
using LeadCyc40 = CheckedArray2<std::int16_t, 1, 12, 0, 40>;   ///< [lead][cycle 0..40]
using LeadCycByte40 = CheckedArray2<std::uint8_t, 1, 12, 1, 40>;
using LeadCyc30 = CheckedArray2<std::int16_t, 1, 12, 1, 30>;   ///< [lead][cycle 1..30]
using LeadVal = CheckedArray<std::int16_t, 1, 12>;

/// Sentinel of a blanked or missing sample of a working signal.
constexpr std::int16_t kBlankSample = -900;
/// Sentinel of a missing real-valued per-cycle result.
constexpr double kMissingReal = -100;
/// Largest distance in samples between candidates of different leads that belong to one beat.
constexpr std::int16_t RMatchTol = 40;

struct AnalysisArrays {
  // Lead header of the analysed examination.
  Otved LeadHdr{};

  // Per-row cycle tables.
  CheckedArray<std::uint8_t, 1, 2> Cikl{};
  CheckedArray2<std::int16_t, 1, 2, 0, 40> RR{};
  CheckedArray<std::int16_t, 1, 2> RR_{};
  RowByte40 Eks{};
  RowByte40 Arit{};
  RowArr40 X6{};
  RowArr40 QrsEnd{};
  CheckedArray2<std::int16_t, 1, 2, 0, 30> Xt{};

  // Per-lead cycle tables [lead 1..12][cycle 0..40]: the nine QRS points and the QRS measures.
  LeadCyc40 Qn{}, Q0{}, R3{}, S1{}, R{}, S0{}, R2{}, S2{}, ST{};
  LeadCyc40 QS1{}, QrsAmp{}, RAmp{}, SAmp{};
  LeadCyc40 izl{}, diz{};
  CheckedArray2<double, 1, 12, 0, 40> uiz{};
  LeadCycByte40 isk{};

  // Per-lead values.
  LeadVal PeakCnt{}, HR0{}, HS0{}, DW{}, QS{}, Trem{}, Asin{}, AtrAmp{};

  // Row orders.
  CheckedArray2<std::uint8_t, 1, 2, 1, 12> RLeadOrder{};
  CheckedArray2<std::uint8_t, 1, 2, 1, 12> Porad{};

  // Whole-record values.
  std::int16_t R_R = 0;
  std::int16_t RRNormal = 0;
  std::int16_t Css = 0;
  std::int16_t micss = 0;
  std::int16_t macss = 0;
  std::uint8_t Ar_w = 0;
  std::uint8_t Ekstr = 0;
  std::int16_t Qs00 = 0;
  double QTNorm = 0;
  std::int16_t trepet = 0, trep_p = 0, trep_s = 0, AtrialRate = 0;

  // Signals.
  CheckedArray2<std::int16_t, 1, 12, 1, 2700> Sig{};
  CheckedArray2<std::int16_t, 1, 12, 1, 200> AvgCplx{};
  std::int16_t AvgOnsetPos = 0;

  // Stage-3 result tables.
  CheckedArray3<std::int16_t, 1, 12, 1, 30, 1, 20> RefPts{};
  CheckedArray3<double, 1, 12, 0, 30, 1, 29> C3{};
  CheckedArray3<std::uint8_t, 1, 12, 1, 30, 1, 15> P3{};
  CheckedArray2<std::uint8_t, 1, 12, 0, 30> RecogFail{};
  std::int16_t Op1 = 0, Op13 = 0, Op15 = 0, Op18 = 0, Op20 = 0;
  RowArr30 RowPt1{}, RowPt5{}, RowPt6{}, RowPt13{}, RowPt15{}, RowPt18{}, RowPt20{}, RowPt6b{}, RowQrsDur{};
  CheckedArray<std::int16_t, 1, 2> RefLead{}, RefLeadPoint{}, RefCycle{};
  RowByte30 RefMatch{};
  std::int16_t RefWaveOffset = 0;
  LeadCyc30 PApexInT{}, POnsetInT{}, PAmpInT{}, PPosBlocked{}, PAmpBlocked{};
  RowArr30 RowPApexInT{};
  RowByte30 RowPConfirmed{}, RowPSteep{};
  // Per row and cycle, filled by stage 3 for stage 4: 1 when enough leads of the row confirm a P wave
  // hidden in the cycle's T; 1 when, besides, most of the confirming leads show it large; non-zero
  // when the cycle was accepted at the end of stage 3.
  RowByte30 RowPInTMark{}, RowPInTLarge{}, RowCycleOk{};

  // Cycle-selection tables.
  std::uint8_t WideQrsClass = 0;
  RowByte30 CycWideClass{};
  CheckedArray2<std::uint8_t, 1, 12, 1, 30> CycRejected{};

  // Working variables of the R-peak search (no other module reads them).
  CheckedArray<std::int16_t, 1, 40> BeatPos{};
  CheckedArray2<std::uint8_t, 1, 12, 0, 40> PeakBeat{};
  std::int16_t RTop1 = 0, RTop2 = 0, RTop3 = 0;
  std::int16_t RWork = 0;
};

/// The one instance of the working arrays.
/// Inline, as the analysis reaches it at almost every step; large, so on the heap for the whole program.
inline AnalysisArrays& Arrays() {
  static AnalysisArrays* a = new AnalysisArrays();
  return *a;
}

/// Lead of column c (1..LeadsPerRow) of row r: c + 3(r-1) when c < 4 or 12 channels, else c + 3r.
inline int LeadOfColumn(int row, int column, int leadsPerRow) {
  return (column < 4 || leadsPerRow == 12) ? column + 3 * (row - 1) : column + 3 * row;
}

/// True for the channel counts the tables are laid out for (6 and 12).
inline bool SupportedLeadsPerRow(int leadsPerRow) { return leadsPerRow == 6 || leadsPerRow == 12; }

/// What stage 1 clears at its start (both rows, every lead, the record values; macss := 1000).
void ClearStage1Tables();
/// What stage 2 clears at its start.
void ClearStage2Tables();
/// What stage 3 clears at its start, and at the start of each of its passes.
void ClearStage3Tables();
void ClearStage3PassTables();

}  // namespace veltrum
