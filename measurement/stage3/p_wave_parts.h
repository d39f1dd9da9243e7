#pragma once
// What the two halves of RecognizePWave hand each other: the parse of the P region (p_wave_parse.cpp)
// passes the cursor, the complex and two remembered values of the onset to the final assembly
// (p_wave_assembly.cpp). Internal to the P-wave recognition.
#include <cstdint>

#include "measurement/common/analysis_arrays.h"

namespace veltrum {

struct PWaveJob {
  std::int16_t& cursor;
  int row = 0, lead = 0, cycle = 0;
  double onsetAngleChange = 0;  ///< turn of the polyline at the P onset, degrees
  int onsetLevelDiff = 0;       ///< signal at the onset (or first apex) minus signal at the P apex

  bool Averaged() const { return cycle == 0; }
  /// The row's P wave of this cycle was confirmed in the first stage-3 pass (never for the average).
  bool RowConfirmed() const { return cycle > 0 && Arrays().RowPConfirmed[row][cycle] == 1; }
  /// U end of the lead's previous complex; 0 for the first cycle and the averaged complex.
  int PrevUEnd() const { return cycle > 1 ? Arrays().RefPts[lead][cycle - 1][20] : 0; }
  void Fail() const { Arrays().RecogFail[lead][cycle] = 1; }
};

/// The final assembly (second half of RecognizePWave), run as its restart rules drive it.
void AssemblePWave(PWaveJob& job);

}  // namespace veltrum
