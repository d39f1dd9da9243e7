#pragma once
// A rich-text document shown, edited and printed through QTextDocument. Style numbers travel as format
// properties, so an edited QTextDocument converts back into the same model; pictures are text objects
// that replay their drawing at the resolution of whatever device paints them.
#include <QTextDocument>
#include <QTextFormat>

#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

namespace veltrum::ui {

/// Format properties that carry the model through QTextDocument.
enum DocumentProperty {
  kPropTextStyle = QTextFormat::UserProperty + 1,  ///< int, on character formats
  kPropParaStyle,                                  ///< int, on block formats
  kPropItemKind,                                   ///< int (ItemKind), on block formats
  kPropPicture,                                    ///< std::shared_ptr<const PageDrawing>, on picture characters
  kPropCellSpacing,                                ///< int, on table formats
  kPropBorderWidth,                                ///< double, on table formats
  kPropCellBorders,                                ///< int, on cell formats: the sides drawn (1 left, 2 top, 4 right, 8 bottom)
  kPropColumnWidths,                               ///< QList<double>, on table formats: Table::columnWidths
};
enum class ItemKind { Paragraph = 1, BreakLine, Picture, TableParagraph };
/// The object type of picture characters.
constexpr int kPictureObjectType = QTextFormat::UserObject + 1;

/// Replaces the content of `target` with the document drawn in the styles of `sheet`. Registers the picture
/// handler on the target's layout. The target's default font is text style 0.
void RenderToQTextDocument(const RichDocument& doc, const StyleSheet& sheet, QTextDocument& target);

/// The model back from a QTextDocument made by RenderToQTextDocument and perhaps edited: style numbers
/// from the properties; text without them gets the nearest style of `sheet`.
RichDocument FromQTextDocument(const QTextDocument& source, const StyleSheet& sheet);

/// Character format of text style n (font, size, bold, italic, colour, the style number).
QTextCharFormat CharFormatFor(const StyleSheet& sheet, int textStyle);
/// Block format of paragraph style n (alignment, no wrap, line spacing, the style number).
QTextBlockFormat BlockFormatFor(const StyleSheet& sheet, int paraStyle);

/// Makes `doc` draw pictures (needed once per QTextDocument; RenderToQTextDocument does it).
void RegisterPictureHandler(QTextDocument& doc);

}  // namespace veltrum::ui
