// Any bytes through the RTF reader: it must end, within its bounds, on every input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/document/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const veltrum::ui::StyleSheet sheet = veltrum::ui::PrintStyleSheet();
  const auto r = veltrum::ui::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size), sheet);
  (void)r.document.ItemTexts();
  return 0;
}
