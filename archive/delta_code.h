#pragma once
// Byte-oriented delta code of the stored ECGs (ekg2.dta, ekgd.dta, ekgp.dta).
//
// A coded channel is a run of groups: one sign byte, then one magnitude byte per sample (up to 8).
// Bit k-1 of the sign byte (BitMask[k]) marks a negative difference of the group's k-th sample.
// Differences are taken from the value the decoder will see, start at 0 in every channel, and are
// clipped to 255 in magnitude, so a clipping error is carried into the next difference rather than
// accumulated. All arithmetic wraps in 16 bits on both sides, so the encoder's running value always
// equals the decoder's output.
//
//   store           samples   bytes per channel     channels   record
//   main ECG        2500      312 x 9 + 1 + 4       10         28130 (tarr3)
//   long recording  2500      2813                  3 blocks   8439  (tarrd)
//   test recording  1248      156 x 9               3          4212  (tarrp)
#include <cstdint>

#include "archive/glob.h"

namespace veltrum {

/// Bytes taken by a coded channel of the given number of samples.
constexpr int CodedChannelBytes(int samples) { return samples / 8 * 9 + (samples % 8 == 0 ? 0 : 1 + samples % 8); }

/// Codes samples x[0 .. samples-1] into out (CodedChannelBytes(samples) bytes).
void EncodeChannel(const std::int16_t* x, int samples, std::uint8_t* out);
/// Decodes a coded channel into y[0 .. samples-1]. Any byte sequence decodes; there are no error states.
void DecodeChannel(const std::uint8_t* in, int samples, std::int16_t* y);

/// Channel k of the main record holds lead StoredLeadNums[k] (I, II, V1..V6, aVR, aVF), samples 1..ECGLen.
void EncodeMainECG(const tarr& t, tarr3& code);
/// Writes the ten stored leads, samples 1..2500, then derives III = II - I and aVL = -aVR - aVF
/// (16-bit, no rounding). Samples 2501..2700 (room for the averaged complexes) are left as they were.
void DecodeMainECG(const tarr3& code, tarr& t);

/// Block b holds samples 2500(b-1)+1 .. 2500b of the long recording, b = 1..3.
void EncodeLongECG(const TLongECG& ecg, tarrd& code);
/// With longLeadReg 1..12 fills samples 1..7500 and keeps 7501..22500; any other value zeroes all 22500.
void DecodeLongECG(const tarrd& code, int longLeadReg, TLongECG& ecg);

/// Channels 1..3, samples 1..TestECGLen; samples 1249 and 1250 are not stored.
void EncodeTestECG(const TTestECG& ecg, tarrp& code);
/// With testECGType 1..6 fills samples 1..1248 and repeats sample 1248 into 1249 and 1250;
/// any other value zeroes all 3 x 1250 samples.
void DecodeTestECG(const tarrp& code, int testECGType, TTestECG& ecg);

}  // namespace veltrum
