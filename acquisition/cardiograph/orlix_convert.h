#pragma once
// The cardiographs' sample buffers to the system's 12-lead ECG, and back (the simulated cardiographs
// store what a recording of theirs would hold).
//
// Both models sample eight channels I, II, C1..C6 at twice 250 Hz in their own units. Each pair of
// samples is averaged (integer division, truncating toward zero), then, in real arithmetic,
//   I = I, II = II, III = II − I, aVR = −(I + II) / 2, aVL = I − II / 2, aVF = II − I / 2,
//   Vk = Ck − (I + II) / 3,
// each × 0.26 (device units to 10 µV), rounded half to even. M = min(N, 2500) samples; samples M+1..2500
// repeat sample M. Lead numbers 0, row width 12.
//   Orlix-03: eight consecutive channel blocks of 2N samples (N = size div 36; bytes 32N.. unused), type 2.
//   Orlix-06: 2N ticks of eight interleaved values (N = size div 32); type 1 when M > 1300, else 2; then
//             in every lead, samples 2..2500 in order, a sample beyond ±800 takes the sample before it.
#include <cstdint>
#include <vector>

#include "archive/glob.h"

namespace veltrum::cardiograph {

constexpr double kOrlixUnitFactor = 0.26;
constexpr int kOrlixChannels = 8;
/// Beyond this the Orlix-06 lead samples are taken for spikes and repaired.
constexpr int kOrlix06SpikeLimit = 800;

/// The averaged samples of the eight channels (I, II, C1..C6), `M` per channel.
struct TOrlixChannels {
  std::vector<std::int16_t> ch[kOrlixChannels];
  int M = 0;
};

/// The 12-lead record of averaged channel values (leads, scaling, padding, lead table).
TECG OrlixChannelsToECG(const TOrlixChannels& c, std::int16_t ecgType);

/// Orlix-03: the buffer (at least 32N bytes are read, the rest is ignored) with N averaged samples.
TECG ConvertOrlix03ECG(const std::vector<std::uint8_t>& buffer, int N);
/// Orlix-06: the interleaved buffer with N averaged samples.
TECG ConvertOrlix06ECG(const std::vector<std::uint8_t>& buffer, int N);

/// The lead samples of `ecg` (1..samples) as channel values: the inverse of the lead formulas, each
/// channel value given to both samples of its pair.
TOrlixChannels ChannelsOfECG(const tarr& ecg, int samples);
/// The Orlix-03 buffer of those channels: 36N bytes, the last 4N zero.
std::vector<std::uint8_t> EncodeOrlix03ECG(const TOrlixChannels& c);
/// The Orlix-06 buffer: 32N bytes interleaved.
std::vector<std::uint8_t> EncodeOrlix06ECG(const TOrlixChannels& c);

}  // namespace veltrum::cardiograph
