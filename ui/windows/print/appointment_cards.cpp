/*
 * Writes a page of blank referral forms into a document, paragraph by paragraph, from one table of
 * fixed lines repeated for each card.
 */
#include "ui/windows/print/appointment_cards.h"

namespace veltrum::ui {

namespace {

// The lines of one card after its heading; a true `gap` is followed by an empty paragraph.
struct CardLine {
  const char* text;
  bool gap;
};
constexpr CardLine kCardLines[] = {
    {" >первичное", false},
    {" >повторное             Ф.И.О. ______________________________________", true},
    {"Отделение N___                        Клинический диагноз:", true},
    {"Палата N___             _____________________________________________", true},
    {"Ход.,леж.,каталк.,лифт  _____________________________________________", true},
    {"Леч.врач_____________   _____________________________________________", true},
    {"Дата ________________   Год р.___  Пол___  Констит. ______ А/Д ______", true},
};

}  // namespace

// Each card makes 14 NewLine calls: the heading, 7 table lines and 6 empty ones; with the 3
// cutting lines that is 59. Nothing is cleared first.
void AppendAppointmentCards(RichDocument& doc, const QString& ownerOrganization) {
  const auto line = [&doc](const QString& text) { doc.NewLine(text, kAppointmentCardStyle, 0); };
  for (int card = 1; card <= kAppointmentCardsPerPage; ++card) {
    // The blanks are a fixed run, so the heading moves right as the organisation's name grows.
    line(ownerOrganization + QStringLiteral("            НАПРАВЛЕНИЕ  N _____"));
    for (const CardLine& l : kCardLines) {
      line(QString::fromUtf8(l.text));
      if (l.gap) line(QString());
    }
    if (card < kAppointmentCardsPerPage) line(QString(kCuttingLineLength, QLatin1Char('-')));
  }
}

}  // namespace veltrum::ui
