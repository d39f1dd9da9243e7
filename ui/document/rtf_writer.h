#pragma once
// Our own RTF writer. Text in code page 1251 (\'hh), characters beyond it as \u; fonts by the names the
// style sheet gives; styles in the file's style sheet by number (paragraph style n is \sn, text style n
// is \cs(RtfTextStyleBase + n)), with each style's look also written directly, so any reader shows it; \par, \line, \page; tables with borders and
// horizontal (\clmgf/\clmrg) and vertical (\clvmgf/\clvmrg) merges; pictures as PNG of 300 dpi at their
// true size. Saved reports also carry the page set-up words after the font, colour and style tables.
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

#include "ui/document/page_setup.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

namespace veltrum::ui {

/// The page set-up words of a saved report (A4 in twips), as the report's RTF has always begun:
///   portrait  "\paperw11907\paperh16840\margl323\margr386\margt357\margb295"
///   landscape "\paperw16840\paperh11907\margl363\margr363\margt323\margb386\lndscpsxn"
const char* RtfPageSetupWords(PageOrientation orientation);

/// The number of text style 0 in the file. RTF readers keep one number space for all styles (a
/// paragraph style and a text style of the same number make them drop tables), so the text styles are
/// numbered after the paragraph styles, from 10 as is usual.
int RtfTextStyleBase(const StyleSheet& sheet);

/// The names of the styles in the file: paragraph styles 0.., then text styles 0... Readers take two
/// styles of one name for one style, so a name met before gets the style's number after a blank
/// ("Paragraph Style 3", "Font Style 2").
QStringList RtfStyleNames(const StyleSheet& sheet);

/// The resolution of pictures in the RTF.
constexpr double kRtfPictureDpi = 300;

/// The document as RTF bytes. With a page set-up, its words follow the style sheet.
std::string WriteRtf(const RichDocument& doc, const StyleSheet& sheet,
                     std::optional<PageOrientation> pageSetup = std::nullopt);

/// Writes the RTF to a file through a temporary file in the same folder (an old file is replaced only
/// when the new one is complete). Returns the I/O status (0 = written).
int SaveRtfFile(const std::filesystem::path& file, const RichDocument& doc, const StyleSheet& sheet,
                std::optional<PageOrientation> pageSetup = std::nullopt);

}  // namespace veltrum::ui
