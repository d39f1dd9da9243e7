/*
 * Turns the raw sample buffers of the two cardiographs into 12-lead records and builds such
 * buffers from an ECG. When reading, the two converters differ in where they find a channel's
 * sample; Average then brings both layouts to the same eight channels, from which
 * OrlixChannelsToECG computes the leads. In the other direction ChannelsOfECG recovers the
 * channels and an encoder lays them out for its model.
 */
#include "acquisition/cardiograph/orlix_convert.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rounding.h"

namespace veltrum::cardiograph {
namespace {

// `value` counts 16-bit values, not bytes, stored low byte first. There is no bounds check here,
// so the caller must keep 2 * value + 1 inside the buffer.
std::int16_t ReadInt16(const std::vector<std::uint8_t>& b, std::size_t value) {
  const std::size_t at = 2 * value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

void WriteInt16(std::vector<std::uint8_t>& b, std::size_t value, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[2 * value] = static_cast<std::uint8_t>(u & 0xFF);
  b[2 * value + 1] = static_cast<std::uint8_t>(u >> 8);
}

// Limited while still an int, because narrowing first would wrap a large value to the opposite
// sign.
std::int16_t Scaled(double v) {
  return static_cast<std::int16_t>(std::clamp(RoundHalfEven(v * kOrlixUnitFactor), -32768, 32767));
}

std::int16_t Clamp16(double v) { return static_cast<std::int16_t>(std::clamp(RoundHalfEven(v), -32768, 32767)); }

// The averaged channels, value(c, i) giving raw sample i (0..2N−1) of channel c.
template <class F>
TOrlixChannels Average(int N, F value) {
  TOrlixChannels c;
  c.M = std::clamp(N, 0, static_cast<int>(ECGLen));
  for (int ch = 0; ch < kOrlixChannels; ++ch) {
    c.ch[ch].resize(static_cast<std::size_t>(c.M));
    // The pair is added as int, so two int16 values cannot overflow. Division drops the fraction
    // toward zero: 3 and 4 give 3, -3 and -4 give -3.
    for (int j = 0; j < c.M; ++j) c.ch[ch][j] = static_cast<std::int16_t>((value(ch, 2 * j) + value(ch, 2 * j + 1)) / 2);
  }
  return c;
}

// A buffer shorter than its N claims is read as far as it goes (N is cut to what it holds).
int UsableN(std::size_t bytes, int N, int bytesPerN) {
  if (N <= 0) return 0;
  // 32 bytes per N are eight channels of two 2-byte samples; a buffer of 100 bytes with N = 10 is
  // therefore read as N = 3.
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(N), bytes / static_cast<std::size_t>(bytesPerN)));
}

}  // namespace

TECG OrlixChannelsToECG(const TOrlixChannels& c, std::int16_t ecgType) {
  TECG e{};
  for (int j = 0; j < c.M; ++j) {
    // The other leads are derived from the unrounded channel values, so each is rounded once. I =
    // 100, II = 200 and C1 = 300 give I 26, II 52, III 26, aVR -39, aVL 0, aVF 39 and V1 52.
    const double I = c.ch[0][j], II = c.ch[1][j];
    const int s = j + 1;
    e.data[1][s] = Scaled(I);
    e.data[2][s] = Scaled(II);
    e.data[3][s] = Scaled(II - I);
    e.data[4][s] = Scaled(-(I + II) / 2);
    e.data[5][s] = Scaled(I - II / 2);
    e.data[6][s] = Scaled(II - I / 2);
    for (int k = 1; k <= 6; ++k) e.data[6 + k][s] = Scaled(c.ch[1 + k][j] - (I + II) / 3);
  }
  // Without samples there is nothing to repeat, and the leads stay zero.
  if (c.M > 0)
    for (int lead = 1; lead <= 12; ++lead)
      for (int s = c.M + 1; s <= ECGLen; ++s) e.data[lead][s] = e.data[lead][c.M];
  e.ekgtype = ecgType;
  for (int n = 1; n <= 12; ++n) e.numotv[n] = 0;
  e.strok = 12;
  return e;
}

TECG ConvertOrlix03ECG(const std::vector<std::uint8_t>& buffer, int N) {
  const int n = UsableN(buffer.size(), N, 32);
  // The block length follows n, not the limited M: with n = 3000 channel 1 starts at value 6000,
  // although 2500 averaged samples are kept.
  const std::size_t block = 2 * static_cast<std::size_t>(n);
  return OrlixChannelsToECG(
      Average(n, [&](int ch, int i) { return static_cast<int>(ReadInt16(buffer, block * ch + i)); }), 2);
}

TECG ConvertOrlix06ECG(const std::vector<std::uint8_t>& buffer, int N) {
  const int n = UsableN(buffer.size(), N, 32);
  const TOrlixChannels c =
      Average(n, [&](int ch, int i) { return static_cast<int>(ReadInt16(buffer, std::size_t{8} * i + ch)); });
  // The repair below runs after the padding, so a spike at sample M is also removed from its
  // copies. A run of spikes takes the last good value: 100, 900, 950, 120 becomes 100, 100, 100,
  // 120. Sample 1 has none before it and stays as it is.
  TECG e = OrlixChannelsToECG(c, c.M > 1300 ? 1 : 2);
  // Spikes of the device (electrode contact) are cut: the sample before, already repaired, is repeated.
  for (int lead = 1; lead <= 12; ++lead)
    for (int s = 2; s <= ECGLen; ++s)
      if (std::abs(static_cast<int>(e.data[lead][s])) > kOrlix06SpikeLimit) e.data[lead][s] = e.data[lead][s - 1];
  return e;
}

TOrlixChannels ChannelsOfECG(const tarr& ecg, int samples) {
  TOrlixChannels c;
  c.M = std::clamp(samples, 0, static_cast<int>(ECGBufLen));
  for (auto& v : c.ch) v.resize(static_cast<std::size_t>(c.M));
  for (int j = 0; j < c.M; ++j) {
    const double I = ecg[1][j + 1] / kOrlixUnitFactor, II = ecg[2][j + 1] / kOrlixUnitFactor;
    c.ch[0][j] = Clamp16(I);
    c.ch[1][j] = Clamp16(II);
    for (int k = 1; k <= 6; ++k) c.ch[1 + k][j] = Clamp16(ecg[6 + k][j + 1] / kOrlixUnitFactor + (I + II) / 3);
  }
  return c;
}

std::vector<std::uint8_t> EncodeOrlix03ECG(const TOrlixChannels& c) {
  const std::size_t n = static_cast<std::size_t>(c.M);
  // The samples fill 32n bytes; the other 4n make the size divided by 36 come out as n.
  std::vector<std::uint8_t> b(36 * n, 0);
  for (int ch = 0; ch < kOrlixChannels; ++ch)
    for (std::size_t j = 0; j < n; ++j) {
      // Both samples of the pair get the same value, so averaging them on reading returns it
      // exactly.
      WriteInt16(b, 2 * n * ch + 2 * j, c.ch[ch][j]);
      WriteInt16(b, 2 * n * ch + 2 * j + 1, c.ch[ch][j]);
    }
  return b;
}

std::vector<std::uint8_t> EncodeOrlix06ECG(const TOrlixChannels& c) {
  const std::size_t n = static_cast<std::size_t>(c.M);
  std::vector<std::uint8_t> b(32 * n, 0);
  for (std::size_t j = 0; j < n; ++j)
    for (int ch = 0; ch < kOrlixChannels; ++ch) {
      // Sample j fills ticks 2j and 2j + 1 of eight values each: j = 3, channel 2 goes to values
      // 50 and 58.
      WriteInt16(b, 8 * (2 * j) + ch, c.ch[ch][j]);
      WriteInt16(b, 8 * (2 * j + 1) + ch, c.ch[ch][j]);
    }
  return b;
}

}  // namespace veltrum::cardiograph
