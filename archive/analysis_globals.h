#pragma once
// The state one analysis run shares between the measurement, the interpretation and the work window:
// the ECG under analysis, the analysed examination's records, counts, modes, the failure flag, trace
// levels, the conclusion text files, the measurement records and the shared scratch values.
// One instance for the whole program, reached by reference through Glob().
#include <cstdint>
#include <string>

#include "archive/glob.h"
#include "archive/records.h"
#include "platform/text_file.h"

namespace veltrum {

/// Columns of TMeasRec.TC (1..44).
enum TParamIndex {
  pmPPlus = 1, pmPMinus, pmP, pmQ, pmR1, pmR2, pmR, pmS1, pmS2, pmS, pmSTT, pmST, pmTPlus, pmTMinus, pmAge,
  pmAxis, pmPSharp, pmTSharp, pmSTAngle, pmSTConvex, pmTSymmetry, pmRS, pmVAT, pmPDur, pmPQ, pmQDur, pmSDur,
  pmQRS, pmQT, pmSysIndex, pmHR, pmHRMin, pmHRMax, pmDays, pmEpisodeHR, pmAtrialRate, pmPQMin, pmPQMax,
  pmSokolow, pmNormE, pmNormD, pmTPlusMinus, pmAFib, pmTremor
};

/// Entries of TMeasRec.TP (shape codes 1..15 of a lead), named as the feature dictionary names them.
enum TShapeIndex {
  tpPShape = 1, tpWPW, tpRShape, tpSShape, tpTShape, tpRSShape, tpDoubleP, tpComplex, tpAtrialWaves, tpPSharp,
  tpTSharp, tpSTShape, tpSTConvex, tpEarlyRepol, tpTSymmetry
};

/// Entries of TMeasRec.Tp0 (1..34).
enum TFeatureIndex {
  ftSex = 1, ftAxis, ftBloodPressure, ftDiagnosis1, ftDiagnosis2, ftRhythm, ftEscapeEpisode, ftEpisode,
  ftArrhythmia, ftElectricalPosition, ftAlternans, ftLowVoltage, ftMedication, ftPQChange, ftTransitionZone,
  ftConstitution, ftSvExtrasystole, ftSvPolytopic, ftSvEarly, ftSvEscape, ftVExtrasystole, ftVPolytopic,
  ftVPolymorphic, ftVEarly, ftVEscape, ftAberrant, ftAbPolytopic, ftAbPolymorphic, ftAbEarly, ftAbEscape,
  ftTransientBlock, ftBradyTachy, ftMarkedVE, ftAVRatio
};

/// Measurement record of one analysed ECG; 5008 bytes when stored.
struct TMeasRec {
  static constexpr std::size_t kSize = 4 + 13 * 44 * 8 + 12 * 15 * 2 + 34 * 2;
  std::int32_t ExamNum = 0;
  CheckedArray2<double, 0, 12, 1, 44> TC{};         ///< row 0 whole ECG, rows 1..12 leads
  CheckedArray2<std::int16_t, 1, 12, 1, 15> TP{};   ///< shape codes of each lead's averaged complex
  CheckedArray<std::int16_t, 1, 34> Tp0{};          ///< findings of the whole ECG
  void Encode(std::uint8_t* b) const;
  static TMeasRec Decode(const std::uint8_t* b);
  friend bool operator==(const TMeasRec&, const TMeasRec&) = default;
};
static_assert(TMeasRec::kSize == 5008);

/// A one-lead work buffer of 2700 samples.
using LeadBuffer = CheckedArray<std::int16_t, 1, 2700>;

struct AnalysisGlobals {
  // The ECG under analysis.
  tarr AnalysisECG{};
  tarr AnalysisECG2{};
  LeadBuffer LeadBuf{};
  LeadBuffer LeadBuf2{};
  // The analysed examination as the analysis sees it.
  Ishod AnIsh{};
  katal AnKat{};
  ishod_d AnIsh2{};
  std::int32_t AnExamNum = 0;
  std::int32_t PrepExamNum = 0;
  std::int16_t AnBirthYear = 0;
  std::int16_t AnAge = 0;
  std::int16_t CmpDgnCode1 = 0;
  std::int16_t CmpDgnCode2 = 0;
  // Shape of the recording.
  std::uint8_t LeadsPerRow = 0;
  std::int16_t SamplesPerRow = 0;
  std::int16_t RowCount = 0;
  std::int16_t RSearchEnd = 0;
  // Run state.
  bool AnalysisFailed = false;
  std::int16_t RuleLoadError = 0;
  std::int16_t TraceStage1 = 0, TraceStage2 = 0, TraceStage3a = 0, TraceStage3b = 0, TraceStage4 = 0;
  bool AvgComplexPass = false;
  double AvgIntervalSec = 0;
  std::int16_t QTNormSamples = 0;
  double SPNorm = 0;
  std::int16_t CompareMode = 0;
  std::int16_t ProcessMode = 0;
  bool VerificationMode = false;
  bool BatchMode = false;
  bool RusConclusion = false;
  bool ShowNorma = false;
  // Conclusion text files.
  TextFile ZaklFile;
  TextFile DomFile;
  TextFile PrnFile;
  Zaklu CurZaklu{};
  Tdia StdDiagnsCopy{};
  bool DebugBuild = false;
  bool AbnormalFound = false;
  bool ElectrodeSwapWarning = false;
  std::string BatchResultFile;  ///< path of the compare-diagnostics result file
  double BatchTimeNow = 0, BatchTimeStart = 0, BatchTimeTotal = 0;
  std::uint16_t BatchHour = 0, BatchMin = 0, BatchSec = 0, BatchMSec = 0;
  // Measurement records.
  TMeasRec CurMeas{};
  TMeasRec PrevMeas{};
  // Shared scratch values: a routine sets them before it reads them; only WorkSign, WorkReal2 and
  // WorkReal3 carry values between routines, where the owning steps say so.
  std::string DebugText;
  FixedString<3> LeadNameTmp;
  std::int16_t WorkSign = 0, WorkInt1 = 0, WorkInt2 = 0, WorkInt3 = 0, WorkInt4 = 0, WorkInt5 = 0, WorkInt6 = 0;
  std::int16_t WorkAmpl = 0, WorkMax = 0, WorkSum = 0, WorkTotal = 0;
  float WorkReal1 = 0, WorkReal2 = 0, WorkReal3 = 0, WorkReal4 = 0, WorkReal5 = 0;
  std::int16_t RuleIOResult = 0, RuleIOResult2 = 0;
};

/// The one instance of the analysis globals.
/// Inline, as the analysis reaches it at almost every step.
inline AnalysisGlobals& Glob() {
  static AnalysisGlobals g;
  return g;
}

}  // namespace veltrum
