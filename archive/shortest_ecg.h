#pragma once
// The shortest ECG worth a slot of the archive: what the analysis needs to give any finding. Stage 1
// refuses an ECG with fewer than three cycles in a row ("Мало нормальных кардиоциклов"), so an ECG must
// hold two cycles at the slowest rate the analysis accepts, with the room its R-peak search needs at
// both ends of the record. A shorter one is refused before anything of it is stored (the cardio
// module's recordings, the Orlix-03 and Orlix-06 imports and the tools that record and import): stored,
// it would take a slot (in a full ring the oldest examination's) for an "Отказ".
#include <string>

namespace veltrum {

/// Samples per lead (4 ms each).
constexpr int kMinStoredSamples = 1236;

/// The refusal of an ECG of `samples` per lead, shorter than kMinStoredSamples (code page 1251): how long
/// it was and how long it must be.
std::string ShortECGText(int samples);

}  // namespace veltrum
