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

/// How runs without a style of the sheet get theirs: the nearest style of the sheet (what a window with a
/// fixed sheet shows), or a text style of their own look added to the result's sheet (a text shown as
/// written, with its own fonts and sizes).
enum class RtfLooks { Nearest, Own };

/// At most this many looks are added; further looks take the nearest style.
constexpr int kRtfMaxOwnLooks = 64;

struct RtfReadResult {
  RichDocument document;
  /// The sheet the document's style numbers refer to: the given sheet, followed with RtfLooks::Own by a
  /// text style for each look of the file that none of its styles has.
  StyleSheet sheet;
  /// What was left out, one entry per kind ("group \header", "picture \wmetafile", ...), first seen first.
  QStringList skipped;
  /// False when the bytes do not start an RTF document ("{\rtf"); the document then stays empty.
  bool isRtf = false;
};

/// Groups deeper than this are skipped with everything inside them.
constexpr int kRtfMaxDepth = 100;

RtfReadResult ReadRtf(std::string_view bytes, const StyleSheet& sheet, RtfLooks looks = RtfLooks::Nearest);

}  // namespace veltrum::ui
