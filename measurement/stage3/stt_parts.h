#pragma once
// The two halves of RecognizeSTT: the T and U waves (t_wave_recognition.cpp) leave the points 14 to 20,
// the heights against the repolarisation base line and WorkSign for the QRS and ST measures
// (qrs_st_measures.cpp). Internal to the ST-T recognition.
#include <cstdint>

namespace veltrum {

/// Steps 1 to 12: T and U waves, T end, T measures and QT.
void RecognizeTAndU(std::int16_t& cursor, int row, int lead, int cycle);

/// Steps 13 onwards: the QRS waves that count, QRS and ST measures.
void MeasureQrsAndSt(int lead);

}  // namespace veltrum
