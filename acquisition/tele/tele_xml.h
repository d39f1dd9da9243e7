#pragma once
// The DATA.xml of a tele-ECG job read as untrusted input: at most 1 MiB, UTF-8 (with or without its byte
// order mark) or windows-1251 named by the XML declaration at the very start (converted to UTF-8 first),
// any other declared encoding refused; a byte not valid in the document's encoding refuses it. A DOCTYPE
// before the root element is skipped unread, so no entity is ever declared, expanded or fetched: only the
// predefined entities and character references are replaced, and any other reference refuses the
// document as not well-formed (an entity it never declared to us).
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

}  // namespace veltrum::acquisition
