// Fuzz target: the record decoders of the data folder. Input: [kind][record bytes]; a short record is
// padded with zeros. Every layout is packed and covers its record, so decoding and encoding again gives
// the bytes back; the fixed strings read with any length byte (clamped to the field).
#include <array>
#include <cstdint>
#include <vector>

#include "archive/glob.h"
#include "archive/records.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace veltrum;

template <int N>
void ReadString(const FixedString<N>& f) {
  fuzz::Check(f.Length() <= N && static_cast<int>(f.Str().size()) == f.Length(), "length byte clamped to the field");
  (void)OemToAnsiStr(f.Str());
}

template <typename Rec>
Rec RoundTrip(std::span<const std::uint8_t> in) {
  std::vector<std::uint8_t> b(Rec::kSize, 0);
  std::copy_n(in.begin(), std::min(in.size(), Rec::kSize), b.begin());
  const Rec r = Rec::Decode(b.data());
  std::vector<std::uint8_t> again(Rec::kSize, 0xAA);
  r.Encode(again.data());
  fuzz::Check(again == b, "Encode(Decode(bytes)) == bytes");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int kind = in.Byte() % 9;
  const auto bytes = in.Rest();
  switch (kind) {
    case 0: {
      const Ishod r = RoundTrip<Ishod>(bytes);
      for (const auto* f : {&r.Mr, &r.Ucast, &r.wrac}) ReadString(*f);
      ReadString(r.FIO), ReadString(r.POL), ReadString(r.adres), ReadString(r.Q);
      break;
    }
    case 1: {
      const ishod_d r = RoundTrip<ishod_d>(bytes);
      ReadString(r.Fam), ReadString(r.Ima), ReadString(r.Otec), ReadString(r.D_s1), ReadString(r.D_s2);
      break;
    }
    case 2: ReadString(RoundTrip<katal>(bytes).Fi5); break;
    case 3: RoundTrip<Otved>(bytes); break;
    case 4: RoundTrip<Zaklu>(bytes); break;
    case 5: {
      const NameList60 r = RoundTrip<NameList60>(bytes);
      for (int i = 1; i <= 60; ++i) ReadString(r.names[i]);
      break;
    }
    case 6: {
      const Tdia r = RoundTrip<Tdia>(bytes);
      for (int i = 1; i <= 22; ++i) ReadString(r.texdia[i]);
      break;
    }
    case 7: RoundTrip<Tpos>(bytes); break;
    default: {
      const Nas r = RoundTrip<Nas>(bytes);
      (void)Kod0ToStr(r.Kod2()).Str();
      break;
    }
  }
  return 0;
}
