#pragma once
// Record files of an archive made blank at a given number of examinations: what start-up creates for
// a missing file and what the group copy puts in front of records it copies into a file the
// destination lacked, so that record n of every file stays examination n.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace veltrum {

/// The record of examination `number` that nobody stored: zeros, except in Otv.dta, where it is the
/// default lead table of that number (a zero table would read as an 800-sample recording).
void BlankRecord(std::string_view file, std::int32_t number, std::span<std::uint8_t> record);

/// Creates `name` in folder (usual spelling, any existing spelling replaced) with `count` blank records of
/// recordSize bytes, through a temporary file. step(k, count) runs before record k (1-based) is written.
int CreateBlankRecordFile(const std::filesystem::path& folder, std::string_view name, std::size_t recordSize,
                          std::int32_t count, const std::function<void(int, int)>& step = {});

}  // namespace veltrum
