/*
 * Stores and reads back the measurement record, and writes one-digit style lines to the shared
 * conclusion file. Encode and Decode advance an offset through the same field order, so a change
 * to one needs its mirror in the other.
 */
#include "archive/analysis_globals.h"

#include "platform/le_codec.h"

namespace veltrum {

void TMeasRec::Encode(std::uint8_t* b) const {
  std::size_t off = 0;
  le::PutI32(b, off, ExamNum);
  off += 4;
  // TC takes 13 * 44 * 8 = 4576 bytes from offset 4, so TP starts at 4580 and Tp0 at 4940, ending
  // at 5008.
  for (int r = 0; r <= 12; ++r)
    for (int c = 1; c <= 44; ++c, off += 8) le::PutF64(b, off, TC[r][c]);
  for (int l = 1; l <= 12; ++l)
    for (int c = 1; c <= 15; ++c, off += 2) le::PutI16(b, off, TP[l][c]);
  for (int j = 1; j <= 34; ++j, off += 2) le::PutI16(b, off, Tp0[j]);
}

TMeasRec TMeasRec::Decode(const std::uint8_t* b) {
  TMeasRec m;
  std::size_t off = 0;
  m.ExamNum = le::GetI32(b, off);
  off += 4;
  for (int r = 0; r <= 12; ++r)
    for (int c = 1; c <= 44; ++c, off += 8) m.TC[r][c] = le::GetF64(b, off);
  for (int l = 1; l <= 12; ++l)
    for (int c = 1; c <= 15; ++c, off += 2) m.TP[l][c] = le::GetI16(b, off);
  for (int j = 1; j <= 34; ++j, off += 2) m.Tp0[j] = le::GetI16(b, off);
  return m;
}

void WriteZaklStyle1() { Glob().ZaklFile.WriteLine("1"); }
void WriteZaklStyle0() { Glob().ZaklFile.WriteLine("0"); }

}  // namespace veltrum
