/*
 * Converts between single bytes and UTF-16 characters by way of 256-entry tables, each built on
 * first use from Qt's decoder and then kept. U+FFFD marks a byte without a character throughout.
 * CodePageOfCharset supplies page numbers that FromCodePage understands, apart from 0, for which
 * the caller must choose a page.
 */
#include "ui/document/rtf_codepage.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <map>

namespace veltrum::ui::rtf {
namespace {

using ByteTable = std::array<char16_t, 256>;

ByteTable BuildTable(int codepage) {
  ByteTable t{};
  // The number becomes a codec name: 866 gives "IBM866", 1251 gives "windows-1251".
  const QByteArray name = codepage == 10000 ? QByteArrayLiteral("macintosh")
                          : codepage < 1000 ? "IBM" + QByteArray::number(codepage)
                                            : "windows-" + QByteArray::number(codepage);
  for (int b = 0; b < 256; ++b) {
    if (b < 128) {
      t[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
      continue;
    }
    // A new decoder per byte keeps an error or a half-read sequence from reaching the next byte.
    // If Qt lacks the codec, the upper half becomes U+FFFD.
    QStringDecoder dec(name.constData());
    const char byte = static_cast<char>(b);
    const QString s = dec.isValid() ? dec.decode(QByteArrayView(&byte, 1)) : QString();
    t[static_cast<std::size_t>(b)] = (s.size() == 1 && !dec.hasError()) ? s.at(0).unicode() : char16_t(0xFFFD);
  }
  return t;
}

const ByteTable& Table(int codepage) {
  static std::map<int, ByteTable> tables;
  auto it = tables.find(codepage);
  // Map entries stay in place when others are added, so references handed out earlier remain
  // valid.
  if (it == tables.end()) it = tables.emplace(codepage, BuildTable(codepage)).first;
  return it->second;
}

}  // namespace

std::optional<unsigned char> To1251(char16_t c) {
  static const QHash<char16_t, unsigned char> reverse = [] {
    QHash<char16_t, unsigned char> r;
    const ByteTable& t = Table(1251);
    for (int b = 128; b < 256; ++b) {
      // Undefined bytes are left out, or U+FFFD itself would map to one of them.
      if (t[static_cast<std::size_t>(b)] != 0xFFFD) r.insert(t[static_cast<std::size_t>(b)], static_cast<unsigned char>(b));
    }
    return r;
  }();
  if (c < 128) return static_cast<unsigned char>(c);
  const auto it = reverse.constFind(c);
  if (it == reverse.constEnd()) return std::nullopt;
  return *it;
}

char16_t FromCodePage(int codepage, unsigned char b) {
  switch (codepage) {
    case 437: case 850: case 866: case 874: case 10000:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
      // Only the listed pages reach Table, which bounds the number of kept tables.
      return Table(codepage)[b];
    default:
      return b < 128 ? char16_t(b) : char16_t(0xFFFD);
  }
}

int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
  }
}

}  // namespace veltrum::ui::rtf
