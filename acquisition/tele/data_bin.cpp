// Data.bin of a tele-ECG job: [C: u16][C descriptors: L u8, name L bytes, 4 + 4 + 1 bytes][frames of C
// i16 values], little-endian, packed. Only the first eight values of a frame are used.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "acquisition/tele/tele_qor_work.h"

namespace veltrum::acquisition {
namespace {

constexpr int kMinChannels = 8;
constexpr int kDescriptorTail = 4 + 4 + 1;

// Reads up to n bytes; the bytes the stream does not have are 0.
std::streamsize ReadSome(std::istream& s, char* buf, std::streamsize n) {
  std::fill(buf, buf + n, 0);
  s.read(buf, n);
  const std::streamsize got = s.gcount();
  s.clear();
  return got;
}

// A derived lead is stored in the 16-bit sample range (far outside any ECG, but never wrapped round).
std::int16_t Sample(double v) {
  return static_cast<std::int16_t>(std::clamp(v, double{std::numeric_limits<std::int16_t>::min()},
                                              double{std::numeric_limits<std::int16_t>::max()}));
}

void StoreFrame(const std::array<int, 8>& s, int i, tarr& leads) {
  const int s0 = s[0], s1 = s[1];
  leads[1][i] = Sample(s0);
  leads[2][i] = Sample(s1);
  leads[3][i] = Sample(s1 - s0);
  leads[4][i] = Sample(-std::nearbyint((s0 + s1) / 2.0));
  leads[5][i] = Sample(s0 - std::nearbyint(s1 / 2.0));
  leads[6][i] = Sample(s1 - std::nearbyint(s0 / 2.0));
  for (int v = 0; v < 6; ++v) leads[7 + v][i] = Sample(s[static_cast<std::size_t>(2 + v)]);
}

}  // namespace

int ReadChannels(std::istream& stream, tarr& leads) {
  leads = tarr{};
  stream.clear();
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (size < 0 || !stream) throw TTeleJobError("Файл Data.bin не читается");
  // 2.
  char head[2];
  ReadSome(stream, head, 2);
  const int C = static_cast<std::uint8_t>(head[0]) | static_cast<std::uint8_t>(head[1]) << 8;
  if (size < 2 || C < kMinChannels)
    throw TTeleJobError("Файл Data.bin: каналов " + std::to_string(size < 2 ? 0 : C) + ", нужно не меньше 8");
  std::streamoff pos = 2;
  for (int d = 0; d < C; ++d) {
    char L = 0;
    ReadSome(stream, &L, 1);
    pos += 1 + static_cast<std::uint8_t>(L) + kDescriptorTail;
    if (pos > size) throw TTeleJobError("Файл Data.bin: описания каналов выходят за конец файла");
    stream.seekg(pos, std::ios::beg);
  }
  // 3. The first frame is read in any case; a frame cut by the end reads its rest as 0.
  const std::streamoff frameBytes = 2 * static_cast<std::streamoff>(C);
  int i = 0;
  do {
    ++i;
    std::array<char, 2 * kMinChannels> raw{};
    stream.seekg(pos, std::ios::beg);
    ReadSome(stream, raw.data(), static_cast<std::streamsize>(std::min<std::streamoff>(raw.size(), std::max<std::streamoff>(0, size - pos))));
    std::array<int, 8> s{};
    for (std::size_t v = 0; v < s.size(); ++v)
      s[v] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint8_t>(raw[2 * v]) |
                                                                  static_cast<std::uint8_t>(raw[2 * v + 1]) << 8));
    StoreFrame(s, i, leads);
    pos += frameBytes;
  } while (pos < size && i < ECGBufLen);
  return i;
}

int ReadChannelsFile(const std::filesystem::path& dataBin, tarr& leads) {
  std::ifstream in(dataBin, std::ios::binary);
  if (!in) {
    leads = tarr{};
    throw TTeleJobError("Файл " + dataBin.string() + " не открывается");
  }
  return ReadChannels(in, leads);
}

}  // namespace veltrum::acquisition
