/*
 * Produces the records that stand for examinations nobody stored, singly or as a whole file.
 * CreateBlankRecordFile hands the file writer a callback that fills each record through
 * BlankRecord.
 */
#include "archive/blank_records.h"

#include <algorithm>

#include "archive/records.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"

namespace veltrum {

void BlankRecord(std::string_view file, std::int32_t number, std::span<std::uint8_t> record) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  // The name matches in either Latin case. The size test keeps Encode from writing Otved::kSize
  // bytes into a span of another length, which stays zeros.
  if (codepage::UpperLatinStr(file) == codepage::UpperLatinStr(files::kOtv) && record.size() == Otved::kSize)
    Otved::Default(number).Encode(record.data());
}

int CreateBlankRecordFile(const std::filesystem::path& folder, std::string_view name, std::size_t recordSize,
                          std::int32_t count, const std::function<void(int, int)>& step) {
  return CreateRecordFileAtomic(ResolveInFolder(folder, name), recordSize, count,
                                [&](std::int64_t i, std::span<std::uint8_t> rec) {
                                  // The writer counts from 0 and examinations from 1, so index 0
                                  // becomes number 1.
                                  const auto n = static_cast<std::int32_t>(i + 1);
                                  if (step) step(n, count);
                                  BlankRecord(name, n, rec);
                                });
}

}  // namespace veltrum
