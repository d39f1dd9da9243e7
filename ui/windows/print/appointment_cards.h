#pragma once
// The page of referral cards: four cards, one under the other, each a fixed form headed by the owner
// organisation's name, the first three followed by a cutting line of 69 hyphens. Every paragraph is in
// text style 4 of the print sheet ("FS for AppointmentCard", Courier New 12) and paragraph style 0; the
// blanks inside the lines line the form up in that fixed-width font.
#include <QString>

#include "ui/document/rich_document.h"

namespace veltrum::ui {

constexpr int kAppointmentCardStyle = 4;
constexpr int kAppointmentCardsPerPage = 4;
constexpr int kCuttingLineLength = 69;

/// Appends the four cards under `ownerOrganization` to the document.
void AppendAppointmentCards(RichDocument& doc, const QString& ownerOrganization);

}  // namespace veltrum::ui
