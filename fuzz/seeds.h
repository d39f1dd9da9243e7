#pragma once
// The seed inputs of every fuzz target, made by the system's own writers (record encoders, the delta
// coder, the last-number file, the settings profile, the conclusion file as the analysis writes it, a
// WFDB writer of formats 16 and 212, the default rule base as the build compiles it and its source).
// The layout of each target's input is described in its source.
#include <cstdint>
#include <string_view>
#include <vector>

namespace veltrum::fuzz {

using Bytes = std::vector<std::uint8_t>;

/// The names of the targets (fuzz_<name>.cpp).
const std::vector<std::string_view>& Targets();

/// The seed inputs of one target; none for an unknown name.
std::vector<Bytes> Seeds(std::string_view target);

}  // namespace veltrum::fuzz
