// Replays one fuzz target's seeds and every input kept under fuzz/crashes/<target>/ through the target,
// in the ordinary and the sanitizer builds, so that a fault the fuzzer once found stays mended.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The test suite is named after the target (an extra macro level lets the name expand).
#define VELTRUM_REPLAY_TEST(suite) TEST(suite, SeedsAndKeptInputsRunThroughTheTarget)
#define VELTRUM_REPLAY_TEST_OF(suite) VELTRUM_REPLAY_TEST(suite)

VELTRUM_REPLAY_TEST_OF(VELTRUM_FUZZ_SUITE) {
  const std::vector<veltrum::fuzz::Bytes> seeds = veltrum::fuzz::Seeds(VELTRUM_FUZZ_TARGET);
  ASSERT_FALSE(seeds.empty());
  for (const auto& s : seeds) EXPECT_EQ(LLVMFuzzerTestOneInput(s.data(), s.size()), 0);
  const std::filesystem::path kept = VELTRUM_FUZZ_CRASHES;
  if (!std::filesystem::is_directory(kept)) return;
  for (const auto& e : std::filesystem::directory_iterator(kept)) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
  }
}

}  // namespace
