#include "acquisition/tele/tele_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "acquisition/tele/tele_qor_work.h"
#include "platform/codepage.h"

namespace veltrum::acquisition {

struct TTeleXml::Doc {
  pugi::xml_document doc;
  pugi::xml_node root;
};

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The encoding the XML declaration names; empty without a declaration or without the attribute.
std::string DeclaredEncoding(std::string_view text) {
  if (!text.starts_with("<?xml")) return {};
  const std::string_view decl = text.substr(0, text.find("?>"));
  const std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  std::size_t i = at + 8;
  while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n' || decl[i] == '='))
    ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return "?";
  const char quote = decl[i];
  const std::size_t end = decl.find(quote, i + 1);
  if (end == std::string_view::npos) return "?";
  return Lower(decl.substr(i + 1, end - i - 1));
}

// The document as UTF-8 text, or why it is refused.
std::string AsUtf8(std::span<const std::uint8_t> bytes, const std::string& file) {
  std::string text(bytes.begin(), bytes.end());
  if (text.starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());
  else if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
    throw TTeleJobError("Файл " + file + ": кодировка UTF-16 не поддерживается");
  const std::string enc = DeclaredEncoding(text);
  if (enc.empty() || enc == "utf-8" || enc == "utf8") return text;
  if (enc == "windows-1251" || enc == "cp1251") return codepage::Ansi1251ToUtf8(text);
  throw TTeleJobError("Файл " + file + ": кодировка \"" + codepage::Ansi1251ToUtf8(enc) + "\" не поддерживается");
}

// The text of every character-data node below `e`, in document order (walked without recursion).
std::string TextContent(pugi::xml_node e) {
  std::string out;
  pugi::xml_node n = e.first_child();
  while (n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != e && !n.next_sibling()) n = n.parent();
    if (n == e) break;
    n = n.next_sibling();
  }
  return out;
}

std::string TrimXmlSpace(const std::string& s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && space(s[b])) ++b;
  while (e > b && space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::optional<std::string> WithoutDoctype(std::string text) {
  const std::size_t start = text.find("<!DOCTYPE");
  if (start == std::string::npos) return text;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = start + 9; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (text.compare(i, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", i + 4);
      if (end == std::string::npos) return std::nullopt;
      i = end + 2;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      text.erase(start, i + 1 - start);
      return text;
    }
  }
  return std::nullopt;
}

TTeleXml::TTeleXml(std::span<const std::uint8_t> bytes, const std::string& file) : doc_(std::make_unique<Doc>()) {
  if (bytes.size() > kDataXmlMaxBytes) throw TTeleJobError("Файл " + file + " больше 1 МиБ");
  const std::optional<std::string> text = WithoutDoctype(AsUtf8(bytes, file));
  // A second declaration left after the first is cut is no well-formed document: refused unparsed.
  if (!text || text->find("<!DOCTYPE") != std::string::npos)
    throw TTeleJobError("Файл " + file + " не является правильным документом XML (объявление DOCTYPE)");
  const pugi::xml_parse_result r =
      doc_->doc.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r)
    throw TTeleJobError("Файл " + file + " не является правильным документом XML (" + r.description() + ", позиция " +
                        std::to_string(r.offset) + ")");
  doc_->root = doc_->doc.child("ROOT");
  if (!doc_->root) throw TTeleJobError("В файле " + file + " нет элемента ROOT");
}

TTeleXml::~TTeleXml() = default;

std::optional<std::string> TTeleXml::Text(const std::string& path) const {
  pugi::xml_node n = doc_->root;
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    n = n.child(path.substr(from, slash - from).c_str());
    if (!n) return std::nullopt;
    from = slash + 1;
  }
  return TrimXmlSpace(TextContent(n));
}

}  // namespace veltrum::acquisition
