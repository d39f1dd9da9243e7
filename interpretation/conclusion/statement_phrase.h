#pragma once
// The line of a conclusion statement in the conclusion file ZaklFile (code page 1251): style tag "1",
// "-" (not in the recommendations), "Исключить " for a weak dynamics statement, the texts attached
// before the phrase, the phrase, its zone words, the texts attached after it and the rate figures, the
// line end, style tag "0", then for an explained statement the conditions that made it hold
// (interpretation/conclusion/condition_printer.h).
//
// Zone words come from the zones present (zone mark 1): four combinations of the zones 1 anterior,
// 2 inferior, 3 septal and 5 lateral have words of their own, every other set is listed by ZoneNames
// followed by " обл.". The zone names are Russian in both languages.
#include <cstdint>
#include <functional>
#include <string>

#include "interpretation/conclusion/rule_files.h"
#include "platform/checked_array.h"

namespace veltrum {

/// The zone words 1..8 (entry 8 is never written by a phrase).
const CheckedArray<std::string, 1, 8>& ZoneNames();
/// The order in which the parts of an explained statement are printed, by their zone.
const CheckedArray<std::int16_t, 1, 9>& ExplainZoneOrder();

/// Writes the sides of StatementRefs record ref whose reference result is set, without a line end:
/// after the phrase (Placement 1) with a blank before, before it (Placement 2) with a blank after.
void WriteStatementText(int ref);

/// Whether side 1 or 2 of StatementRefs record ref (1..40) is to be shown.
using RefSideSet = std::function<bool(int ref, int side)>;
/// The texts attached to a statement (its AttachedRefs) with the given Placement, their sides chosen
/// by isSet, laid out as WriteStatementText lays them out; references outside the texts read are
/// passed over.
std::string AttachedTexts(const StatementRec& rec, int placement, const RefSideSet& isSet);

/// Writes the line of statement s (nothing for an s outside the statements read).
void WriteDiagnosisPhrase(int s);

}  // namespace veltrum
