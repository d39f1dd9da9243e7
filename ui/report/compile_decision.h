#pragma once
// The textual parts of an examination's report, appended to a rich-text document by style numbers: the
// measurement summary, the conclusion lists, the caption line of printed reports, the whole printed
// report, and the table of amplitudes and durations in its printed and on-screen forms. The caller
// clears the document before and formats or paginates it after; nothing is kept between calls.
//
// Text styles: 0 labels, 1 values, 2 headings, 3 the screening label, 4 table headers (screen), 5 table
// values and the caption line, 6 lead names (screen table), 7 a table value outside its norm, 8 a summary
// value outside its band. Paragraph styles: 0 normal, 1 centred, 2 heading, 4 right-aligned, 5 and 6 the
// screen table's.
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

namespace veltrum::ui {

/// What the builders read: the examination, its measurement records, the conclusion lists and the
/// system's settings, gathered by the caller (ReportSourcesOf for the current examination).
struct ReportSources {
  const TPacientInfo* pacient = nullptr;
  const std::vector<std::uint8_t>* doctorDecision = nullptr;  ///< the doctor's conclusion (RTF); null or empty: none
  const TMeasRec* cur = nullptr;
  const TMeasRec* prev = nullptr;
  double spNorm = 0;            ///< norm of the systolic index
  int cito = 0;                 ///< urgency of the computer conclusion (index of ScreeningNames)
  bool verificationMode = false;
  bool screening = false;       ///< settings key 10: the report ends with the screening line
  std::string longCaption;      ///< the program's long caption (1251)
  std::string ownerOrganization;  ///< decoded from the settings record (1251)
  const DecisionList* mainConclusion = nullptr;
  const DecisionList* dynamics = nullptr;
  const DecisionList* recommendations = nullptr;
  const Tdia* stdDiagns = nullptr;  ///< diagnosis codes 1..22 (OEM names)
  const Tdia* ownDiagns = nullptr;  ///< diagnosis codes 23..44 (OEM names)
};

/// The sources of db's current examination: CurMeas/PrevMeas, SPNorm, CurZaklu.cito and VerificationMode
/// of the analysis globals, the long caption, the conclusion lists, the diagnosis lists and the screening
/// key of ecg.ini (section Options, MSK_SCREENING).
ReportSources ReportSourcesOf(TVeltrumECG_DB& db);

/// The urgency names of the screening line, indexed 0..6.
extern const std::array<const char*, 7> ScreeningNames;

/// Bands of the verification test signal for the summary's highlight.
constexpr double kHrBandLow = 43, kHrBandHigh = 47;

/// The grid and table columns of TC (index 1..10; 0 unused).
constexpr std::array<int, 11> PrintTableColumns = {0, pmPPlus, pmPMinus, pmQ, pmR1, pmR2, pmS, pmST, pmTPlus, pmTMinus, pmQDur};
constexpr std::array<int, 11> GridColumns = {0, pmPPlus, pmPMinus, pmQ, pmQDur, pmR1, pmR2, pmS, pmST, pmTPlus, pmTMinus};

/// Norms of the on-screen table by lead group (1 I and II, 2 aVR, 3 aVL and aVF, 4 V1..V6) and grid column
/// 1..10, the Q duration in ms; 0 means no test.
using GridNorms = std::array<std::array<double, 11>, 5>;
extern const GridNorms GridNormMin;
extern const GridNorms GridNormMax;
/// The group of a lead for the norms; 0 for lead III, which has none.
int GridLeadGroup(int lead);

/// The labels of the birth year, the age and the sex after a patient's name.
struct BirthAgeSexLabels {
  QString birth, age, sex;
};
/// Each label (style 0) with its value (style 1): the birth year, the age at the examination and the sex
/// letter. What the passport does not hold is left out, label and all: a verification has no birth year,
/// so no age either, and a passport without a sex letter no sex.
void WriteBirthAgeSex(RichDocument& doc, const TPacientInfo& p, const BirthAgeSexLabels& labels);

void WriteMeasurementSummary(RichDocument& doc, const ReportSources& src, bool compact, bool withNorm, bool highlight);
void WriteMainConclusion(RichDocument& doc, const ReportSources& src);
void WriteDynamicsConclusion(RichDocument& doc, const ReportSources& src);
void WriteRecommendations(RichDocument& doc, const ReportSources& src);
void WriteReportCaption(RichDocument& doc, const ReportSources& src);

/// The printed report: passport block, description, conclusion (computer, or the doctor's stream read as
/// RTF in `sheet`), dynamics, screening line and, for the album, the comment heading.
void WriteReport(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet, bool withPassport,
                 bool decisionOnNextPage, bool album, bool decisionNotPrinted, bool doctorDecision);

/// The printed table (14 rows × 11 columns) after its header line; borders in the colour of text style 0.
void WriteParamTable(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet, bool useEarlier,
                     bool withHeader, bool album);
/// The on-screen table (7 rows × 22 columns: leads 1..6 left, 7..12 right).
void WriteParamGrid(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet, bool useEarlier,
                    bool highlight);

}  // namespace veltrum::ui
