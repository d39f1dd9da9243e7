// Fuzz target: the delta decoder of the stored ECGs. Input: [kind 0 main, 1 long, 2 test][lead of the
// long recording or kind of test recording][coded bytes, padded with zeros]. Any bytes decode; the
// decoded samples coded again decode to the same samples, and the derived leads III and aVL follow
// from I, II, aVR and aVF.
#include <cstdint>
#include <algorithm>
#include <memory>

#include "archive/delta_code.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace veltrum;

template <typename Code>
std::unique_ptr<Code> CodeOf(std::span<const std::uint8_t> bytes) {
  auto c = std::make_unique<Code>();  // zeros: a record never written
  std::copy_n(bytes.data(), std::min(bytes.size(), sizeof(Code)), reinterpret_cast<std::uint8_t*>(c.get()));
  return c;
}

void Main(std::span<const std::uint8_t> bytes) {
  const auto code = CodeOf<tarr3>(bytes);
  auto t = std::make_unique<tarr>();
  DecodeMainECG(*code, *t);
  for (int i = 1; i <= 2500; ++i) {
    fuzz::Check((*t)[kLeadIII][i] == static_cast<std::int16_t>((*t)[kLeadII][i] - (*t)[kLeadI][i]), "III = II - I");
    fuzz::Check((*t)[kLeadAVL][i] == static_cast<std::int16_t>(-(*t)[kLeadAVR][i] - (*t)[kLeadAVF][i]), "aVL = -aVR - aVF");
  }
  auto again = std::make_unique<tarr3>();
  EncodeMainECG(*t, *again);
  auto t2 = std::make_unique<tarr>();
  DecodeMainECG(*again, *t2);
  fuzz::Check(*t2 == *t, "main ECG decodes the same after coding it again");
}

// The long and the test recording: decoded with their lead or kind, coded again, decoded the same.
template <typename Code, typename Samples>
void Recording(std::span<const std::uint8_t> bytes, int param, void (*decode)(const Code&, int, Samples&),
               void (*encode)(const Samples&, Code&), const char* rule) {
  const auto code = CodeOf<Code>(bytes);
  auto samples = std::make_unique<Samples>();
  decode(*code, param, *samples);
  auto again = std::make_unique<Code>();
  encode(*samples, *again);
  auto samples2 = std::make_unique<Samples>();
  decode(*again, param, *samples2);
  fuzz::Check(*samples2 == *samples, rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int kind = in.Byte() % 3;
  const int param = static_cast<std::int8_t>(in.Byte());
  const auto bytes = in.Rest();
  if (kind == 0) Main(bytes);
  else if (kind == 1) Recording(bytes, param, DecodeLongECG, EncodeLongECG, "long recording decodes the same again");
  else Recording(bytes, param, DecodeTestECG, EncodeTestECG, "test recording decodes the same again");
  return 0;
}
