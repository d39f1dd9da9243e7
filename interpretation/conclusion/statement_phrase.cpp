/*
 * Builds the text line of one settled conclusion statement and appends it piece by piece to
 * ZaklFile. WriteDiagnosisPhrase drives the work: it reads the statement's record, then its level,
 * zones and reference results from the truth state, and lets small helpers return the strings for
 * attached texts, zone words and rates. The levels, the statement merges and the reference checks
 * must be finished first, because nothing is evaluated again for them here. For an explained
 * statement the conditions behind its remaining parts are printed after the line, including those
 * taken over from merged statements.
 */
#include "interpretation/conclusion/statement_phrase.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/condition_printer.h"
#include "interpretation/conclusion/condition_texts.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"
#include "platform/number_format.h"

namespace veltrum {
namespace {

using ZoneMarks = CheckedArray<std::uint8_t, 1, 7>;

// Statements whose phrase is special: 7 writes nothing while type-2 condition 15 holds, 98 becomes
// the focal-changes phrase, 3 may lie in the peri-infarct zone.
constexpr int kStatementNoPhrase = 7;
constexpr int kConditionNoPhrase = 15;
constexpr int kStatementFocus = 98;
constexpr int kStatementPeriInfarct = 3;
// Statements written without zone words.
constexpr std::array<int, 6> kNoZoneWords = {1, 3, 18, 58, 63, 103};
// Statements with the rate of the episode, with the AV ratio, with the atrial rate.
constexpr std::array<int, 7> kEpisodeRate = {62, 86, 87, 89, 109, 110, 111};
constexpr std::array<int, 2> kAvRatio = {48, 49};
// Statements 48 and 49 stand in this list and in kAvRatio, so their line can carry the ratio
// followed by the atrial rate.
constexpr std::array<int, 4> kAtrialRate = {48, 49, 54, 55};

template <std::size_t N>
bool IsOneOf(const std::array<int, N>& a, int s) {
  return std::find(a.begin(), a.end(), s) != a.end();
}

bool Russian() { return Glob().RusConclusion; }
// Adds no line end, so successive calls build up one line until WriteLine closes it.
void Write(const std::string& text) { Glob().ZaklFile.Write(text); }

// Does no range check of its own; ref must already have been found in StatementRefs.
bool RefResultSet(int ref, int side) { return Truth().Truth.RefResults[ref][side] != 0; }

// The sides of record ref chosen by isSet (the record is one of the texts read).
std::string StatementRefText(int ref, const RefSideSet& isSet) {
  const StatementRefRec& r = Rules().StatementRefs[ref];
  std::string out;
  // Both sides may be chosen, and each brings its own blank: texts A and B give " A B" under
  // Placement 1 and "A B " under Placement 2.
  for (int side = 1; side <= 2; ++side) {
    if (!isSet(ref, side)) continue;
    if (r.Placement == 1) out += ' ';
    out += (Russian() ? r.SideRu[side] : r.SideEn[side]).Str();
    if (r.Placement == 2) out += ' ';
  }
  return out;
}

// The attached texts of a placement (2 before the phrase, 1 after it).
void WriteAttachedTexts(const StatementRec& rec, int placement) { Write(AttachedTexts(rec, placement, RefResultSet)); }

std::string ZoneWords(const ZoneMarks& zones) {
  // Only mark 1 counts. Settling a statement turns its weak zones from 3 back to 1, so they are
  // named as well, while mark 2 (removed or passed on) stays out.
  auto has = [&zones](int z) { return zones[z] == 1; };
  // The order of the tests matters: zones 1, 2, 3 and 5 together would also satisfy the two tests
  // below, so the widest set comes first. Zones a test does not mention do not prevent a match.
  if (has(1) && has(2) && has(3) && has(5)) return ConclusionText(" обширн. передне-нижн.", " vas anteroposterior");
  if (has(1) && has(2) && has(3)) return ConclusionText(" глубок. перегородочн.", " deep septal ");
  if (has(1) && has(2) && has(5)) return ConclusionText(" циркулярно-верхушечн.", " circular apical");
  if (has(1) && !has(2) && has(3) && has(5)) return ConclusionText(" обширн. передн.", " vast anterior");
  std::string list;
  for (int z = 1; z <= 7; ++z) {
    if (!has(z)) continue;
    // The comma goes before every name but the first, and each name brings its own blank: zones 2
    // and 4 give " нижней, верхушечной" before the closing word. With no zone present the result
    // stays empty and the closing word is left off too.
    if (!list.empty()) list += ',';
    list += ' ' + ZoneNames()[z];
  }
  if (!list.empty()) list += ConclusionText(" обл.", " area");
  return list;
}

std::string Rate(double v) { return FormatFixed(v, 3, 0); }

std::string RateFigures(int s) {
  const TMeasRec& m = Glob().CurMeas;
  std::string out;
  if (IsOneOf(kEpisodeRate, s) && m.TC[0][pmEpisodeHR] > 0)
    out += " (" + Rate(m.TC[0][pmEpisodeHR]) + ConclusionText(" уд/мин)", " thr/min)");
  // A figure appears only when its measurement is usable, here a ratio above 1. Statement 48 with
  // ratio 2 and atrial rate 300 gives " 2:1 (300 thr/min)" in English.
  if (IsOneOf(kAvRatio, s) && m.Tp0[ftAVRatio] > 1) {
    out += ' ';
    out += std::to_string(m.Tp0[ftAVRatio]) + ":1";
  }
  if (IsOneOf(kAtrialRate, s) && m.TC[0][pmAtrialRate] > 0)
    out += ConclusionText(" (ЧПС ", " (") + Rate(m.TC[0][pmAtrialRate]) + ConclusionText(" уд/мин)", " thr/min)");
  return out;
}

// Step 13: the conditions of the parts still on, zone by zone in the explanation order, then those of
// the parts other statements passed on to s.
void ExplainStatement(int s, const StatementRec& rec) {
  const RuleTruthState& t = Truth();
  for (int zi = 1; zi <= 9; ++zi) {
    const int zone = ExplainZoneOrder()[zi];
    // Zone 0 marks parts without a zone, which are always eligible. The range test comes before
    // the lookup because the order also lists zone 8, while StatementZones ends at 7.
    const bool present = zone == 0 || (zone >= 1 && zone <= 7 && t.StatementZones[s][zone] == 1);
    if (!present) continue;
    // Firm (1) and weak (3) parts are both printed; parts removed by exceptions or exclusions have
    // state 0 and are passed over.
    for (int i = 1; i <= 8; ++i)
      if (t.StatementPartStates[s][i] != 0 && rec.PartZones[i] == zone && rec.PartTypes[i] > 0)
        PrintCondition(rec.PartTypes[i], rec.PartNums[i]);
  }
  // LinkStatements switched these parts off in the statement they came from, so their conditions
  // are printed under the receiving one. A type of 0 means that no condition was recorded for the
  // zone.
  const int g = StatementLinkSlot(s);
  if (g == 0) return;
  const StatementLinkSlots& l = StatementLinks();
  for (int z = 1; z <= 7; ++z)
    if (l.LinkTypes[g][z] > 0) PrintCondition(l.LinkTypes[g][z], l.LinkNums[g][z]);
}

}  // namespace

// The table is built on the first call and shared afterwards. The words count from 0 and the zones
// from 1, hence the z - 1.
const CheckedArray<std::string, 1, 8>& ZoneNames() {
  static const CheckedArray<std::string, 1, 8> names = [] {
    constexpr std::array<std::string_view, 8> words = {"передней", "нижней",          "перегородочной",
                                                       "верхушечной", "боковой",    "высокой передн.",
                                                       "задней",   "передне-перегород."};
    CheckedArray<std::string, 1, 8> n;
    for (int z = 1; z <= 8; ++z) n[z] = Ansi(words[static_cast<std::size_t>(z - 1)]);
    return n;
  }();
  return names;
}

const CheckedArray<std::int16_t, 1, 9>& ExplainZoneOrder() {
  static const CheckedArray<std::int16_t, 1, 9> order = [] {
    CheckedArray<std::int16_t, 1, 9> o;
    // Zone 0 comes last, so conditions without a zone follow all the zoned ones.
    const std::array<std::int16_t, 9> zones = {1, 6, 3, 4, 5, 2, 7, 8, 0};
    std::copy(zones.begin(), zones.end(), o.begin());
    return o;
  }();
  return order;
}

void WriteStatementText(int ref) {
  if (Rules().StatementRefs.Has(ref)) Write(StatementRefText(ref, RefResultSet));
}

std::string AttachedTexts(const StatementRec& rec, int placement, const RefSideSet& isSet) {
  std::string out;
  for (int i = 1; i <= 4; ++i) {
    // A reference of 0 is an empty slot and does not end the list, so later slots are still read.
    // The texts come out in slot order.
    const int ref = rec.AttachedRefs[i];
    if (ref != 0 && Rules().StatementRefs.Has(ref) && Rules().StatementRefs[ref].Placement == placement)
      out += StatementRefText(ref, isSet);
  }
  return out;
}

void WriteDiagnosisPhrase(int s) {
  if (!Rules().Statements.Has(s)) return;
  const StatementRec& rec = Rules().Statements[s];
  AnalysisGlobals& g = Glob();
  const ConclusionWriterState& w = ConclusionWriter();
  WriteZaklStyle1();
  if (!w.RecomMode) Write("-");
  // Level 4 is the lowest firm level: a Mark 2 statement at level 3 gets the word, one at 4 or 5
  // does not.
  if (g.CompareMode == 2 && rec.Mark == 2 && Truth().Truth.Levels[s] < 4) Write(ConclusionText("Исключить ", "Exclude "));
  WriteAttachedTexts(rec, 2);
  // The dash and the texts placed before the phrase are already written by now; this branch leaves
  // out the phrase, the zone words, the texts after it and the rates.
  if (s == kStatementNoPhrase && ConditionHolds(2, kConditionNoPhrase)) {
    g.ZaklFile.WriteLine("");  // the reader drops the line of a lone "-"
  } else {
    if (s == kStatementFocus && w.FocusState == 2) {
      Write(ConclusionText("Очаговые изменения миокарда ", "focus of disease "));
    } else {
      Write((Russian() ? rec.PhraseRu : rec.PhraseEn).Str());
    }
    if (s == kStatementPeriInfarct && w.PeriInfarctFlag) {
      g.ZaklFile.WriteLine(Ansi(" в переинфарктной зоне "));  // Russian in both languages, as the zone words
      return;
    }
    if (!IsOneOf(kNoZoneWords, s)) Write(ZoneWords(Truth().StatementZones[s]));
    WriteAttachedTexts(rec, 1);
    Write(RateFigures(s));
    g.ZaklFile.WriteLine("");
  }
  WriteZaklStyle0();
  // Comes after the line end and the style change, so the conditions do not run into the phrase.
  if (rec.Explain == 1) ExplainStatement(s, rec);
}

}  // namespace veltrum
