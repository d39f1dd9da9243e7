// Fuzz target: a yearly statistics file. Input: [length of an area name (mod 32)][its bytes][the bytes of
// stat2009.dta]. One examination of 2009 is added with that area; afterwards the file is sound, ends
// with the record just added, and the readers of the report take its header and every record.
#include <cstdint>
#include <filesystem>
#include <string>

#include "archive/stat_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"
#include "platform/record_file.h"

namespace {

using namespace veltrum;
namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SilenceMessages();
  const fs::path& dir = fuzz::Scratch("stat_file");
  for (const fs::path& f : StatFilesIn(dir)) fs::remove(f);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);  // the files kept aside
  fuzz::Input in(data, size);
  const auto areaBytes = in.Take(in.Byte() % 32);
  const std::string area(areaBytes.begin(), areaBytes.end());
  fuzz::Put(dir / "stat2009.dta", in.Rest());

  TStatEntry e;
  e.ExamDate = EncodeDate(2009, 6, 1);
  e.BirthYear = 1960;
  e.Gender = true;
  e.Area = area;
  e.Doctor = "DOCTOR";
  e.ResultCodes = {7, 255, 0, 0, 0, 0, 0, 0, 0, 9};
  fuzz::Check(AddStatInfo(dir, e) == 0, "the examination is added");
  const fs::path file = StatFileOfYear(dir, 2009);
  const std::int64_t bytes = GetFileSize64(file);
  fuzz::Check(StatFileSizeSound(bytes), "the file ends sound");
  TStatCaption caption;
  fuzz::Check(ReadStatCaption(file, caption) == 0, "the header reads");
  std::vector<TStatistic> records;
  fuzz::Check(ReadStatRecords(file, records) == 0, "the records read");
  fuzz::Check(static_cast<std::int64_t>(records.size()) == (bytes - kStatCaptionSize) / kStatRecordSize,
              "every whole record is read");
  const TStatistic& last = records.back();
  fuzz::Check(last.ExamDate == static_cast<std::int32_t>(e.ExamDate) && last.BirthYear == 1960 && last.Gender &&
                  last.ResultCodes == e.ResultCodes,
              "the last record is the one added");
  // A slot is taken when its upper case is the stored form of the name.
  auto holds = [](const std::vector<std::string>& slots, std::uint8_t code, const std::string& name) {
    return code < slots.size() && codepage::UpperLocaleStr(slots[code]) == StatStoredName(name);
  };
  fuzz::Check(last.DoctorCode == 0 || holds(caption.Doctor, last.DoctorCode, "DOCTOR"), "the doctor's slot holds its name");
  fuzz::Check(last.AreaCode == 0 || holds(caption.Area, last.AreaCode, area), "the area's slot holds its stored form");
  fuzz::Check(last.AreaCode != 0 || StatStoredName(area).empty() || caption.Area.size() == 256,
              "an area without a slot is blank or finds the list full");
  fuzz::Check(caption.DetectedResultCodes.test(7) && caption.DetectedResultCodes.test(255) &&
                  caption.DetectedResultCodes.test(9),
              "the codes are in the header's set");
  return 0;
}
