/*
 * Builds the word fragments of a condition line from rule codes, measured values and limits. The
 * Russian literals are UTF-8 in the source and pass through Ansi: the small word tables once, on
 * their first use, the language-dependent texts on each call. RusConclusion is read anew each
 * time, so a change of language needs no rebuilding here. Codes are tested against their range
 * before a table is indexed, and the text of InvalidCodeText stands in for a bad one.
 * RuleLeadScopeText also reads Engine().LastFoundLeads, which has to be filled before the call.
 */
#include "interpretation/conclusion/condition_texts.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/analysis/meas_columns.h"
#include "platform/number_format.h"

namespace veltrum {
namespace {

bool Russian() { return Glob().RusConclusion; }

template <int Lo, int Hi>
CheckedArray<std::string, Lo, Hi> Table(std::initializer_list<std::string_view> utf8) {
  // The list must hold exactly Hi - Lo + 1 texts: Table<15, 21> takes seven, the first landing at
  // 15 and the last at 21. A shorter list compiles and leaves the last names empty.
  CheckedArray<std::string, Lo, Hi> t;
  int i = Lo;
  for (std::string_view s : utf8) t[i++] = Ansi(s);
  return t;
}

// The labels of the features 8..49 in a feature line, Russian and English.
struct LabelPair {
  std::string_view ru, en;
};
// Indexed by feature number minus 8, so the row order is the numbering: feature 27 reads row 19, "
// Lower. ECG". Inserting or removing a row shifts the labels of the features after it.
constexpr std::array<LabelPair, 42> kFeatureLabels = {{
    {" Комплекс ", " Complex "},          // 8
    {" Мерцание ", " Flutter "},          // 9
    {" P ", " P "},                       // 10
    {" T ", " T "},                       // 11
    {" ST ", " ST "},                     // 12
    {" ST ", " ST "},                     // 13
    {" Ранняя реполяр.", " Early repolar. "},  // 14
    {" T ", " T "},                       // 15
    {" Пол ", " Sex "},                   // 16
    {" Электр.ось ", " QRS axis  "},      // 17
    {" АД ", " AP "},                     // 18
    {" Диагноз: ", " Diagnos: "},         // 19
    {" Диагноз: ", " Diagnos: "},         // 20
    {" Ритм: ", " Rhythm: "},             // 21
    {" Выск.Эпизод", " Escape episod"},   // 22
    {" Эпизод ", " Episode "},            // 23
    {" Аритмия ", " Arrhyth "},           // 24
    {" Э.позиция ", " E.Position"},       // 25
    {" Альтернац ", " Alternation"},      // 26
    {" Сниж. ЭКГ ", " Lower. ECG"},       // 27
    {" Медикамент ", " Medicine   "},     // 28
    {" PQ нестаб.", " PQ change "},       // 29
    {" Перех.Зона ", " Transit.Zone"},    // 30
    {" Коституция ", " Constitution"},    // 31
    {" Надж.Эк ", " SVPB "},              // 32
    {" НЭ.политопн", " SVPB_multif"},     // 33
    {" НЭ.ранн. ", " SVPB_early"},        // 34: named like the early ventricular and aberrant ones
    {" Выск.Н.", " SVPB_escape"},         // 35
    {" Жел.Эк ", " VPB "},                // 36
    {" ЖЭ.политопн", " VPB_multyfo"},     // 37
    {" ЖЭ.полим. ", " VPB_polymo"},       // 38
    {" ЖЭ.ранн. ", " VPB_early"},         // 39
    {" Выск.Ж.", " escape VPB"},          // 40
    {" Абер.Эк ", " Aberrant"},           // 41
    {" А.политопн", " Aber_multy"},       // 42
    {" А.полим. ", " Aber_polym"},        // 43
    {" А.ранн. ", " Aber_early"},         // 44
    {" Выск.А.", " Aber_escape"},         // 45
    {" Прех.", " Transient"},             // 46
    {" Брад_Тах", " Tachy"},              // 47
    {" Выр_ЖЭ", " B_VPB"},                // 48
    {" N:1", " N:1"},                     // 49
}};

constexpr int kLowVoltage = 27;    // named by the presence words
constexpr int kAvRatio = 49;       // rule values by the ratio names, actual values as "v:1"
constexpr int kStPositive = 12;    // the ST shift, tested from below as " ниже "

std::string DiagnosisName(int v) {
  // The list texts are in the OEM code page and are converted to match the rest of the line. The
  // range test comes first because v may come straight from a rule.
  const Tdia& list = Glob().StdDiagnsCopy;
  return tdiag::InRange(v) ? OemToAnsiStr(list.texdia[v].Str()) : InvalidCodeText();
}

std::string LeadName(int lead) {
  return lead >= 1 && lead <= 12 ? LeadNames()[lead].Str() : InvalidCodeText();
}

}  // namespace

const std::string& InvalidCodeText() {
  static const std::string text = " *****";
  return text;
}

std::string ConclusionText(std::string_view ru, std::string_view en) {
  return Russian() ? Ansi(ru) : std::string(en);
}

const CheckedArray<std::string, 15, 21>& AngleParamNames() {
  static const auto t =
      Table<15, 21>({" Возраст ", "Элект.Ось", "Острота P", "Острота T", "Угол ST ", "Выпукл.ST", "Симметр Т"});
  return t;
}

const CheckedArray<std::string, 1, 5>& OperatorTexts() {
  static const auto t = Table<1, 5>({" < ", " <= ", " > ", " >= ", " отл"});
  return t;
}

const CheckedArray<std::string, 1, 3>& RelationWords() {
  static const auto t = Table<1, 3>({" ", " не ", " или "});
  return t;
}

const CheckedArray<std::string, 1, 11>& ScopeNames() {
  // RuleLeadScopeText takes its words from here for scopes 2 to 5 and 9; for 6 to 8 and from 10 on
  // it writes its own " in " text.
  static const auto t = Table<1, 11>({"в этом  ", "в", "во всех", "во всех указ.", "во всех, кроме указ.",
                                      "хоть в ", "хоть в ", "хоть в ", "в двух", "хоть в ", " "});
  return t;
}

const CheckedArray<std::string, 0, 1>& EcgWhichNames() {
  static const auto t = Table<0, 1>({"предыд.", "текущей"});
  return t;
}

const CheckedArray<std::string, 0, 3>& PresenceKindNames() {
  static const auto t = Table<0, 3>({"нет вообще", "есть ", "нет или искл. ", "есть или искл."});
  return t;
}

std::string FeatureLabel(int f) {
  if (f >= 1 && f <= 7) {
    std::string label = " ";  // built in steps: " " + a temporary trips a false -Wrestrict of GCC 12
    label += FeatureNames()[f].Str();
    return label += " ";
  }
  if (f < 8 || f > 49) return {};
  const LabelPair& l = kFeatureLabels[static_cast<std::size_t>(f - 8)];
  return ConclusionText(l.ru, l.en);
}

std::string FeatureValueText(int f, int v, bool actual) {
  // The order of the tests decides the table. For feature 49 with actual set, v = 3 gives "3:1",
  // while 0 and 1 fall through to the presence words; without actual, 49 goes to FeatureValueName
  // like an ordinary feature. Feature 27 uses the presence words in both cases.
  if (f == 19 || f == 20) return DiagnosisName(v);
  if (f == kAvRatio && actual && v >= 2) return std::to_string(v) + ":1";
  if (f == kLowVoltage || (f == kAvRatio && actual))
    return PresenceNames().InRange(v) ? PresenceNames()[v].Str() : InvalidCodeText();
  if (f < 1 || f > 49) return InvalidCodeText();
  std::string name = FeatureValueName(f, v);
  return name.empty() ? InvalidCodeText() : name;
}

std::string RuleParamText(int col) {
  if (col < 1 || col > 44) return InvalidCodeText();
  // The angle columns are taken before ParamShortNames is read, so their names come from the local
  // table. Columns 22 to 29 get no extra blank, since the duration prefix already ends with one.
  if (col >= 15 && col <= 21) return " " + AngleParamNames()[col];
  const std::string label = ParamShortNames()[col].Str();
  if (col >= 22 && col <= 29) return ConclusionText(" длит. ", " duration ") + label;
  return " " + label;
}

std::string RuleOperatorText(int col, int op) {
  if (op < 1 || op > 5) return " ***** ";
  // For column 12 the strict and the non-strict operator read the same, so the printed line
  // doesn't show whether the limit itself counts.
  if (col == kStPositive && (op == 1 || op == 2)) return ConclusionText(" ниже ", " below ");
  return OperatorTexts()[op];
}

std::string RuleUnitText(int col, double x) {
  if (col == 15) return FormatFixed(x, 3, 0) + ConclusionText(" лет ", " years ");
  if (col >= 16 && col <= 21) return FormatFixed(x, 4, 0) + ConclusionText(" град ", " grad ");
  // Durations show three decimals in Russian but two in English, so a limit of 0.125 loses its
  // last digit in the English line.
  if ((col >= 22 && col <= 29) || col == 37 || col == 38)
    return FormatFixed(x, 6, Russian() ? 3 : 2) + ConclusionText(" сек ", " sec ");
  if (col >= 30 && col <= 36) return FormatFixed(x, 3, 0) + " ";
  // Whatever no test above has caught ends here in millimetres, including a column outside 1..44;
  // the column isn't checked in this function.
  return FormatFixed(x, 4, 1) + ConclusionText(" мм ", " mm ");
}

std::string RuleLeadScopeText(int /*type*/, int /*used*/, int scope, const RuleLeads& shownLeads, int /*needCount*/) {
  std::string out;
  // The scope chooses the source of the leads: the found ones here, the rule's own list below.
  // Zeros are skipped as empty places, and a number above 12 prints as " *****". The opening words
  // are written even when no lead follows.
  if ((scope >= 6 && scope <= 8) || scope >= 10) {
    out = ConclusionText(" в отв. ", " in ");
    for (const std::uint8_t lead : Engine().LastFoundLeads)
      if (lead != 0) out += LeadName(lead) + " ";
  } else if ((scope >= 2 && scope <= 5) || scope == 9) {
    out = " " + ScopeNames()[scope] + ConclusionText(" отв. ", " ECG ");
    // Entries here are signed, and negative ones are skipped along with zeros. Scopes 0 and 1
    // reach neither branch and return an empty string.
    for (const std::int16_t lead : shownLeads)
      if (lead > 0) out += LeadName(lead) + " ";
  }
  return out;
}

}  // namespace veltrum
