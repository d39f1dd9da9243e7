// Fuzz target: the copy of a cardio-module delivery into the recording buffers. Input: [mode][lead set,
// 2 bytes little-endian][TestECGNum][per lead: a null flag, a count of 2 bytes little-endian (times 2
// when the flag's bit 1 is set)][sample bytes, taken in pairs and used round and round]. Each lead's array
// holds exactly its count, so a read past it is caught; nothing is written outside the buffers and every
// stored sample lies in -1000..1000.
#include <cstdint>
#include <memory>
#include <vector>

#include "acquisition/cardio_module/store_delivery.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace veltrum;

constexpr std::size_t kHeader = 4 + 12 * 3;

bool Bounded(std::int16_t v) { return v >= -1000 && v <= 1000; }

template <class A>
bool Bounded(const A& a) {
  for (const auto& e : a)
    if (!Bounded(e)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::uint8_t mode = data[0];
  const auto ls = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  const std::uint8_t testNum = data[3];
  const std::uint8_t* body = data + kHeader;
  const std::size_t bodySize = size - kHeader;
  std::vector<std::vector<std::int16_t>> leads(12);
  cm_lead d[12];
  for (int l = 0; l < 12; ++l) {
    const std::uint8_t* h = data + 4 + 3 * l;
    int count = h[1] | h[2] << 8;
    if (h[0] & 2) count *= 2;
    leads[l].resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count && bodySize >= 2; ++i) {
      const std::size_t at = (static_cast<std::size_t>(i) * 2 + l) % (bodySize - 1);
      leads[l][i] = static_cast<std::int16_t>(body[at] | body[at + 1] << 8);
    }
    d[l] = {(h[0] & 1) ? nullptr : leads[l].data(), count == 0 && (h[0] & 4) ? -5 : count};
  }
  auto buffers = std::make_unique<cm::TRecordBuffers>();
  cm::StoreDelivery(mode, ls, testNum, d, *buffers);
  fuzz::Check(Bounded(buffers->FT) && Bounded(buffers->LongECG), "stored samples within +-1000");
  for (int t = 1; t <= 3; ++t) fuzz::Check(Bounded(buffers->TestECG[t]), "test samples within +-1000");
  return 0;
}
