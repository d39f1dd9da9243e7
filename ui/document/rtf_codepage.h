#pragma once
// Single-byte code pages of RTF text (\'hh): 1251 for what we write, any Windows code page a foreign
// file names (\ansicpg, \fcharset).
#include <QChar>

#include <optional>

namespace veltrum::ui::rtf {

/// The 1251 byte of a character, or none when 1251 has no form for it.
std::optional<unsigned char> To1251(char16_t c);

/// The character of byte b in Windows code page `codepage` (874, 1250..1258; 437, 850, 866 and
/// 10000 also); U+FFFD when the page is unknown or the byte undefined.
char16_t FromCodePage(int codepage, unsigned char b);

/// The code page of an RTF \fcharset value; 0 when it names none (the document's page then applies).
int CodePageOfCharset(int charset);

}  // namespace veltrum::ui::rtf
