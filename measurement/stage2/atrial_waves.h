#pragma once
// The search for regular atrial (flutter) waves between the QRS complexes of one row. Each examined
// lead (I, II, III, aVR, aVL, aVF, V1, V2, V6) is copied from AnalysisECG into LeadBuf with its QRS
// spans blanked (-900); the plain search takes waves as maximum-minimum pairs, the polar search sharp
// peaks of one polarity (WorkSign, +1 then -1). Typical values come from a consensus of the waves; an
// accepted search adds its typical rising amplitude to trepet and may set trep_s, trep_p, AtrAmp and
// AtrialRate (round(15000 / typical interval), per minute). Positions are 1-based samples (4 ms).
#include <cstdint>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/qrs_delineation.h"
#include "platform/checked_array.h"

namespace veltrum {

constexpr int kMaxAtrialWaves = 60;
using WaveTable = CheckedArray<std::int16_t, 1, kMaxAtrialWaves>;

/// Wave tables and typical values of the last search (plain or polar), and the blank markers of the
/// local-extremum searches. 0 = none; slopes and sharpness -100 = none.
struct AtrialWaveState {
  WaveTable WavePeak{}, WaveTrough{}, WavePeakVal{}, WaveTroughVal{};
  WaveTable WaveDist{}, WaveWidth{}, WaveRise{}, WaveSpacing{};
  WaveTable WaveAmpUp{}, WaveAmpDown{}, WaveSlopeUp{}, WaveSlopeDown{}, WaveSharp{};
  WaveTable WaveGapBefore{}, WaveGapAfter{};  ///< blanked sample met before / after the peak
  int WaveCount = 0;
  // Typical values of the current search.
  std::int16_t TypSpacing = 0, TypDist = 0, TypWidth = 0, TypRise = 0, TypAmpUp = 0, TypAmpDown = 0;
  std::int16_t TypSlopeUp = 0, TypSlopeDown = 0, TypSharp = 0;
  int PrevTrough = 0, PrevTroughVal = 0;  ///< the trough the current wave starts from
  int BlankBeforePeak = 0;  ///< the last blank passed before NextLocalMax's last update; 0 = none
  int BlankInTrough = 0;    ///< the last blank NextLocalMin passed; 0 = none
};

/// The one instance of the module state.
AtrialWaveState& AtrialState();

/// Sample i of LeadBuf (a zero pad outside 1..2700), and whether it is blanked; for the searches' walks.
inline int LeadBufAt(int i) {
  static const LeadBuffer& buf = Glob().LeadBuf;
  return PaddedSample(buf, i);
}
inline bool LeadBufBlank(int i) { return LeadBufAt(i) == kBlankSample; }

/// The whole search for one row: every examined lead blanked and searched.
void DetectAtrialWaves(int row);

/// The plain search of the lead on LeadBuf.
void CollectFlutterWaves(int row, int lead);

/// The polar search of the lead on LeadBuf, polarity in WorkSign.
void CollectFlutterWavesPolar(int row, int lead);

/// Next local minimum / maximum of LeadBuf from p (the blank markers above are set).
int NextLocalMin(int p);
int NextLocalMax(int p);

/// Index (1..n) of the wave whose value agrees with the most other waves taking part, 0 if none.
int ConsensusValue(const WaveTable& values, int selector, int firstTol, int lastTol, int maxDist, int minDist, int n);

/// R of cycle k for the RR intervals of the searches: lead's own, else the first lead of the row's R
/// order that has one (entries that name no lead of the row are skipped); 0 when none.
int AtrialRPosition(int row, int lead, int k);

}  // namespace veltrum
