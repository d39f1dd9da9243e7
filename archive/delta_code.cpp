/*
 * Packs 16-bit samples into sign-and-magnitude differences and back. Both channel routines keep
 * the same running value from 0, so any change to grouping, clipping or wrapping must be made in
 * both. The record functions only map leads, blocks or test channels onto them and fill in what is
 * not stored.
 */
#include "archive/delta_code.h"

#include <algorithm>

#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kGroup = 8;
constexpr int kMaxMagnitude = 255;
constexpr int kMainChannels = 10;
constexpr int kLongBlocks = 3;
constexpr int kTestChannels = 3;

static_assert(CodedChannelBytes(ECGLen) == 2813);
static_assert(CodedChannelBytes(TestECGLen) == 1404);

}  // namespace

void EncodeChannel(const std::int16_t* x, int samples, std::uint8_t* out) {
  std::int16_t r = 0;  // the value the decoder will hold
  std::uint8_t* p = out;
  int i = 0;
  while (i < samples) {
    std::uint8_t* sign = p++;
    *sign = 0;
    for (int k = 1; k <= kGroup && i < samples; ++k) {
      // Measured from r, not from the previous sample, so clipping heals: samples 0, 300, 300
      // store 0, 255, 45 and decode as 0, 255, 300. Wrapping keeps extremes short too: from -32768
      // to 32767 is a single step of -1.
      const std::int16_t d = Wrap16(x[i] - r);
      ++i;
      int m;
      if (d < 0) {
        *sign = static_cast<std::uint8_t>(*sign + BitMask[k]);
        m = d < -kMaxMagnitude ? kMaxMagnitude : -d;
        r = Wrap16(r - m);
      } else {
        m = d > kMaxMagnitude ? kMaxMagnitude : d;
        r = Wrap16(r + m);
      }
      *p++ = static_cast<std::uint8_t>(m);
    }
  }
}

void DecodeChannel(const std::uint8_t* in, int samples, std::int16_t* y) {
  std::uint16_t r = 0;  // unsigned so that sums wrap in 16 bits without overflow
  int i = 0;
  while (i < samples) {
    const unsigned sign = *in++;
    // The last group may be short (2500 samples leave 4), and advancing by n keeps the reader
    // within the bytes the encoder wrote.
    const int n = std::min(kGroup, samples - i);
    for (int k = 0; k < n; ++k) {
      const std::uint16_t m = in[k];
      // neg is 0xFFFF for a set sign bit, else 0. With m = 5, (5 ^ 0xFFFF) - 0xFFFF is -5, so the
      // sign is applied without a branch.
      const std::uint16_t neg = static_cast<std::uint16_t>(-static_cast<int>((sign >> k) & 1u));
      r = static_cast<std::uint16_t>(r + ((m ^ neg) - neg));  // r - m when the sign bit is set, else r + m
      y[i + k] = static_cast<std::int16_t>(r);
    }
    in += n;
    i += n;
  }
}

void EncodeMainECG(const tarr& t, tarr3& code) {
  for (int k = 1; k <= kMainChannels; ++k) EncodeChannel(t[StoredLeadNums[k]].Data(), ECGLen, code[k].Data());
}

void DecodeMainECG(const tarr3& code, tarr& t) {
  for (int k = 1; k <= kMainChannels; ++k) DecodeChannel(code[k].Data(), ECGLen, t[StoredLeadNums[k]].Data());
  const std::int16_t* leadI = t[kLeadI].Data();
  const std::int16_t* leadII = t[kLeadII].Data();
  const std::int16_t* aVR = t[kLeadAVR].Data();
  const std::int16_t* aVF = t[kLeadAVF].Data();
  std::int16_t* leadIII = t[kLeadIII].Data();
  std::int16_t* aVL = t[kLeadAVL].Data();
  // Runs after the ten leads are decoded, since it reads four of them.
  for (int i = 0; i < ECGLen; ++i) {
    leadIII[i] = Wrap16(leadII[i] - leadI[i]);
    aVL[i] = Wrap16(-aVR[i] - aVF[i]);
  }
}

void EncodeLongECG(const TLongECG& ecg, tarrd& code) {
  // Each block restarts from 0 and so decodes without the block before it.
  for (int b = 1; b <= kLongBlocks; ++b) EncodeChannel(ecg.Data() + ECGLen * (b - 1), ECGLen, code[b].Data());
}

void DecodeLongECG(const tarrd& code, int longLeadReg, TLongECG& ecg) {
  if (longLeadReg < kLeadI || longLeadReg > kLeadV6) {
    ecg.Fill(0);
    return;
  }
  for (int b = 1; b <= kLongBlocks; ++b) DecodeChannel(code[b].Data(), ECGLen, ecg.Data() + ECGLen * (b - 1));
}

void EncodeTestECG(const TTestECG& ecg, tarrp& code) {
  for (int c = 1; c <= kTestChannels; ++c) EncodeChannel(ecg[c].Data(), TestECGLen, code[c].Data());
}

void DecodeTestECG(const tarrp& code, int testECGType, TTestECG& ecg) {
  if (testECGType < 1 || testECGType > 6) {
    FillAll(ecg, std::int16_t{0});
    return;
  }
  for (int c = 1; c <= kTestChannels; ++c) {
    DecodeChannel(code[c].Data(), TestECGLen, ecg[c].Data());
    // Holding the last decoded value replaces whatever the caller's buffer had in these two
    // places.
    ecg[c][TestECGLen + 1] = ecg[c][TestECGLen];
    ecg[c][TestECGLen + 2] = ecg[c][TestECGLen];
  }
}

}  // namespace veltrum
