#pragma once
// Documents the ui tests share: the printed table of amplitudes and durations (14 rows × 11 columns with
// its merges), a page drawing of known size, and a small report in the print sheet.
#include <QString>

#include <memory>

#include "ui/document/page_drawing.h"
#include "ui/document/rich_document.h"

namespace veltrum::ui::testing {

/// The table's header texts.
inline constexpr const char* kAmplitudesHeader = "АМПЛИТУДЫ (мм 10 мм/мВ )";
inline constexpr const char* kDurationsHeader = "ДЛИТ(мс)";

/// 14 × 11: "Отв." over rows 0 and 1 of column 0, the amplitudes header over columns 1..9 of row 0,
/// the durations header in (0, 10), the column names in row 1, leads I..V6 with values in rows 2..13
/// (zero values left empty).
Table ParamTable();

/// A drawing of widthMm × heightMm at 600 dpi: a frame, a millimetre grid every 5 mm, a trace and a caption.
std::shared_ptr<const PageDrawing> SamplePicture(double widthMm, double heightMm);

/// Caption line, Russian text in styles 0..3 of the print sheet, the table, a page break, a break line,
/// a picture of 60 × 40 mm.
RichDocument SampleReport();

/// The document as readable lines (items, styles, texts, merges, picture sizes), for comparisons that show
/// where two documents differ.
QString Dump(const RichDocument& doc);

}  // namespace veltrum::ui::testing
