#include "acquisition/tele/tele_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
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

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

[[noreturn]] void NotWellFormed(const std::string& file, const std::string& why) {
  throw TTeleJobError("Файл " + file + " не является правильным документом XML (" + why + ")");
}

// True when the text opens with the XML declaration, the only place XML allows it.
bool OpensWithDeclaration(std::string_view text) {
  return text.starts_with("<?xml") && text.size() > 5 && (IsXmlSpace(text[5]) || text[5] == '?');
}

// The encoding the opening XML declaration names, in small letters; empty without a declaration at the
// start or without the pseudo-attribute.
std::string DeclaredEncoding(std::string_view text, const std::string& file) {
  if (!OpensWithDeclaration(text)) return {};
  const std::size_t close = text.find("?>");
  if (close == std::string_view::npos) NotWellFormed(file, "объявление XML не закрыто");
  const std::string_view decl = text.substr(5, close - 5);
  std::size_t i = 0;
  const auto skipSpace = [&] {
    while (i < decl.size() && IsXmlSpace(decl[i])) ++i;
  };
  for (skipSpace(); i < decl.size(); skipSpace()) {
    const std::size_t nameStart = i;
    while (i < decl.size() && std::isalpha(static_cast<unsigned char>(decl[i]))) ++i;
    const std::string_view name = decl.substr(nameStart, i - nameStart);
    skipSpace();
    if (name.empty() || i >= decl.size() || decl[i] != '=') NotWellFormed(file, "объявление XML");
    ++i;
    skipSpace();
    const std::size_t end = i < decl.size() && (decl[i] == '"' || decl[i] == '\'') ? decl.find(decl[i], i + 1)
                                                                                 : std::string_view::npos;
    if (end == std::string_view::npos) NotWellFormed(file, "объявление XML");
    if (name == "encoding") return Lower(decl.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return {};
}

// The document as UTF-8 text, or why it is refused: every byte must be valid in the document's encoding,
// UTF-8 unless the opening declaration names windows-1251.
std::string AsUtf8(std::span<const std::uint8_t> bytes, const std::string& file) {
  std::string text(bytes.begin(), bytes.end());
  const bool bom = text.starts_with(kUtf8Bom);
  if (bom) text.erase(0, kUtf8Bom.size());
  else if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
    throw TTeleJobError("Файл " + file + ": кодировка UTF-16 не поддерживается");
  const std::size_t skipped = bom ? kUtf8Bom.size() : 0;
  const std::string enc = DeclaredEncoding(text, file);
  if (enc.empty() || enc == "utf-8" || enc == "utf8") {
    if (const auto bad = codepage::InvalidUtf8At(text))
      NotWellFormed(file, "байт вне кодировки UTF-8, позиция " + std::to_string(*bad + skipped));
    return text;
  }
  if (enc == "windows-1251" || enc == "cp1251") {
    if (bom) NotWellFormed(file, "метка UTF-8 при объявленной кодировке windows-1251");
    std::size_t bad = 0;
    if (auto utf8 = codepage::Ansi1251ToUtf8Exact(text, bad)) return *std::move(utf8);
    NotWellFormed(file, "байт вне кодировки windows-1251, позиция " + std::to_string(bad));
  }
  throw TTeleJobError("Файл " + file + ": кодировка \"" + codepage::Ansi1251ToUtf8(enc) + "\" не поддерживается");
}

bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a character reference ("#65", "#x41") names, none when it names none.
std::optional<std::uint32_t> CharacterReference(std::string_view ref) {
  const bool hex = ref.starts_with("#x");
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t c = 0;
  for (const char d : digits) {
    const int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(d)) ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                                                                        : -1;
    if (v < 0) return std::nullopt;
    c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
  }
  if (!IsXmlChar(c)) return std::nullopt;
  return c;
}

// Text or an attribute value as the parser left it, its references replaced. Only the five predefined
// entities and character references exist here: no entity declaration is ever read, so any other
// reference, or an '&' that starts none, makes the document not well-formed.
std::string Unescaped(std::string_view raw, const std::string& file) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out.push_back(raw[i]);
      continue;
    }
    const std::size_t end = raw.find(';', i + 1);
    const std::string_view ref = raw.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    const auto named = std::find_if(std::begin(kPredefined), std::end(kPredefined), [&](const auto& p) { return p.first == ref; });
    if (end != std::string_view::npos && named != std::end(kPredefined)) {
      out.push_back(named->second);
    } else if (const auto c = end != std::string_view::npos && ref.starts_with('#') ? CharacterReference(ref) : std::nullopt) {
      out += pugi::as_utf8(std::wstring(1, static_cast<wchar_t>(*c)));  // wchar_t holds a code point here
    } else {
      const std::string shown(raw.substr(i, std::min<std::size_t>(end == std::string_view::npos ? 1 : end - i + 1, 40)));
      NotWellFormed(file, "ссылка на необъявленную сущность \"" + shown + "\"");
    }
    i = end;
  }
  return out;
}

// Every node in document order, walked without recursion (a deep document costs no stack).
template <class F>
void ForEachNode(pugi::xml_node top, F&& visit) {
  pugi::xml_node n = top.first_child();
  while (n) {
    visit(n);
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != top && !n.next_sibling()) n = n.parent();
    if (n == top) break;
    n = n.next_sibling();
  }
}

// Well-formedness the parser leaves to us: the declaration only at the very start, a document type only
// before the root element, and the references of every text and attribute value, which are replaced.
void CheckAndUnescape(pugi::xml_document& doc, bool opensWithDeclaration, const std::string& file) {
  bool rootSeen = false;
  int declarations = 0, doctypes = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_declaration && (++declarations > 1 || !opensWithDeclaration || n != doc.first_child()))
      NotWellFormed(file, "объявление XML не в начале документа");
    if (n.type() == pugi::node_doctype && (rootSeen || ++doctypes > 1))
      NotWellFormed(file, "объявление DOCTYPE не перед корневым элементом или не одно");
    if (n.type() == pugi::node_element) rootSeen = true;
  }
  ForEachNode(doc, [&](pugi::xml_node n) {
    if (n.type() == pugi::node_pcdata) n.set_value(Unescaped(n.value(), file).c_str());
    for (pugi::xml_attribute a : n.attributes()) a.set_value(Unescaped(a.value(), file).c_str());
  });
}

// The text of every character-data node below `e`, in document order.
std::string TextContent(pugi::xml_node e) {
  std::string out;
  ForEachNode(e, [&](pugi::xml_node n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
  });
  return out;
}

std::string TrimXmlSpace(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsXmlSpace(s[b])) ++b;
  while (e > b && IsXmlSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

TTeleXml::TTeleXml(std::span<const std::uint8_t> bytes, const std::string& file) : doc_(std::make_unique<Doc>()) {
  if (bytes.size() > kDataXmlMaxBytes) throw TTeleJobError("Файл " + file + " больше 1 МиБ");
  const std::string text = AsUtf8(bytes, file);
  // The parser replaces no reference (CheckAndUnescape does) and keeps the declaration and the document
  // type as nodes, so that their places can be checked; a document type is skipped unread.
  constexpr unsigned kOptions = (pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype) & ~pugi::parse_escapes;
  const pugi::xml_parse_result r = doc_->doc.load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
  if (!r) NotWellFormed(file, std::string(r.description()) + ", позиция " + std::to_string(r.offset));
  CheckAndUnescape(doc_->doc, OpensWithDeclaration(text), file);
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
