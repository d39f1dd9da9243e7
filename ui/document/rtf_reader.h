#pragma once
// Reads RTF into the rich-text model. Our own files come back as written: the \s and \cs numbers give the
// model's style numbers (rtf_writer.h) when the file's style sheet gives them the sheet's names. Any other RTF is read
// tolerantly: its text is kept, each run and paragraph takes the nearest style of the sheet, groups we do
// not read are skipped whole, nesting is bounded, and the result says what was left out.
#include <QStringList>

#include <string_view>

#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

namespace veltrum::ui {

struct RtfReadResult {
  RichDocument document;
  /// What was left out, one entry per kind ("group \header", "picture \wmetafile", ...), first seen first.
  QStringList skipped;
  /// False when the bytes do not start an RTF document ("{\rtf"); the document then stays empty.
  bool isRtf = false;
};

/// Groups deeper than this are skipped with everything inside them.
constexpr int kRtfMaxDepth = 100;

RtfReadResult ReadRtf(std::string_view bytes, const StyleSheet& sheet);

}  // namespace veltrum::ui
