#pragma once
// Delineation of one QRS complex of one lead (nine points), the isoline before each QRS, and the
// agreement of the row's QRS onset and end across its leads. Positions are 1-based samples (4 ms);
// amplitudes in sample units (100 = 1 mV). The one-lead signal is read from Glob().LeadBuf2.
#include <cstdint>

#include "archive/analysis_globals.h"

namespace veltrum {

/// The nine QRS points of one complex, named like the per-lead arrays they are copied into; 0 = none.
struct QrsPoints {
  std::int16_t Qn = 0;  ///< QRS onset
  std::int16_t Q0 = 0;  ///< start of the R upstroke (Q bottom, else Qn)
  std::int16_t R3 = 0;  ///< apex of an initial r before the main R
  std::int16_t S1 = 0;  ///< dip between that r and R
  std::int16_t R = 0;   ///< top of the largest fall
  std::int16_t S0 = 0;  ///< bottom of that fall
  std::int16_t R2 = 0;  ///< apex of a later r'
  std::int16_t S2 = 0;  ///< dip after R2
  std::int16_t ST = 0;  ///< QRS end (J point)
};

/// Results of the last FindQrsPoints call (cleared on entry to every call).
QrsPoints& CurQrsPoints();

/// Sample i of a one-lead buffer; positions outside 1..2700 read a zero pad.
inline int PaddedSample(const LeadBuffer& b, int i) { return LeadBuffer::InRange(i) ? b[i] : 0; }

/// Delineates the complex between start and end in LeadBuf2 (lead n, cycle k select the isoline).
/// Leaves WorkInt1..4 = 2, 4, 8, 5, WorkSum = main fall, WorkInt6 = its width, WorkReal3 = base level
/// and WorkReal1 = the last base-line value. No main fall: all nine points stay 0.
void FindQrsPoints(int start, int end, int lead, int cycle);

/// Isoline (izl, diz) before the QRS of cycle k in every lead of the row; fromSig takes Sig and
/// starts after the previous T end (Xt), else AnalysisECG after the previous R.
void FindIsoline(bool fromSig, int row, int cycle);

/// Row QRS onset X6 and end QrsEnd of cycle k from the leads' Q0 and ST (stage 1).
void AgreeQrsBounds(int row, int cycle);

/// Row QRS onset X6 of cycle k again from the leads' Qn that lie on their isolines (stage 2).
void RefineQrsOnset(int row, int cycle);

}  // namespace veltrum
