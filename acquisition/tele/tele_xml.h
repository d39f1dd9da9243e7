#pragma once
// The DATA.xml of a tele-ECG job read as untrusted input: at most 1 MiB, UTF-8 (with or without its byte
// order mark) or a declared windows-1251 (converted to UTF-8 first), any other declared encoding refused.
// A DOCTYPE is cut out unread before parsing, so no entity is ever declared, expanded or fetched; of the
// references only the predefined entities and character references are replaced, others stay as text.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace veltrum::acquisition {

/// One parsed DATA.xml; texts are UTF-8 as in the document.
class TTeleXml {
 public:
  /// Parses the bytes; raises TTeleJobError naming `file` when they are refused or have no ROOT.
  TTeleXml(std::span<const std::uint8_t> bytes, const std::string& file);
  ~TTeleXml();
  TTeleXml(const TTeleXml&) = delete;
  TTeleXml& operator=(const TTeleXml&) = delete;

  /// The text content of the element at a path below ROOT ("Object/ID"), trimmed of white space at both
  /// ends; none when there is no such element.
  std::optional<std::string> Text(const std::string& path) const;

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
};

/// The bytes with the document type declaration cut out; none when it does not end.
std::optional<std::string> WithoutDoctype(std::string text);

}  // namespace veltrum::acquisition
