#pragma once
// Shared types, constants, name tables, start-up globals and small helpers of the whole system.
// Text is kept as bytes of the working code page 1251 (archive strings are 866, see platform/codepage.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_array.h"
#include "platform/date_time.h"
#include "platform/fixed_string.h"

namespace veltrum {

// ---- Lead numbering: 1 I, 2 II, 3 III, 4 aVR, 5 aVL, 6 aVF, 7..12 V1..V6. Lead set: bit n = lead n.
constexpr int kLeadI = 1, kLeadII = 2, kLeadIII = 3, kLeadAVR = 4, kLeadAVL = 5, kLeadAVF = 6;
constexpr int kLeadV1 = 7, kLeadV6 = 12;
constexpr std::uint16_t kAllLeadsMask = 8190;

// ---- Sample and code arrays (all 1-based). Samples: 250 per second, 100 units = 1 mV.
using tarr = CheckedArray2<std::int16_t, 1, 12, 1, 2700>;  ///< one 12-lead ECG (+ room for averaged complexes)
using TArraySmallint12 = CheckedArray<std::int16_t, 1, 12>;
using tarr3 = CheckedArray2<std::uint8_t, 1, 10, 1, 2813>;  ///< coded main ECG (ekg2.dta record)
using tarrd = CheckedArray2<std::uint8_t, 1, 3, 1, 2813>;   ///< coded long recording (ekgd.dta)
using tarrp = CheckedArray2<std::uint8_t, 1, 3, 1, 1404>;   ///< coded test recording (ekgp.dta)
using TLongECG = CheckedArray<std::int16_t, 1, 22500>;
using TTestECG = CheckedArray2<std::int16_t, 1, 3, 1, 1250>;
using Kod0 = CheckedArray<std::int16_t, 1, 30>;
using TString35 = FixedString<35>;
using tdiag = CheckedArray<TString35, 1, 22>;
using TResultCodes = CheckedArray<std::uint8_t, 1, 10>;
using TString13 = FixedString<13>;



/// The display copy of one ECG held by the examination object.
struct TECG {
  tarr data;
  std::int16_t ekgtype = 0;
  CheckedArray2<std::int16_t, 1, 12, 1, 100> min;
  CheckedArray2<std::int16_t, 1, 12, 1, 100> max;
  TArraySmallint12 numotv;
  std::int32_t strok = 0;
  TDateTime idate = 0;
  CheckedArray<std::int16_t, 1, 12> _avr;
};

// ---- Enumerations.
enum TECGGraphMode { gmFull, gmHalfLeft, gmHalfRight };
enum TShowMeter { smNone, smAmplitude, smLength };
enum TGender { fgAny, fgMale, fgFemale };
enum TScale { hs6_25, hs12_5, hs25, hs50, hs100 };
enum TScanning { vs4, vs2, vs1, vs05, vs025 };
enum TSex { sMale, sFemale };
/// The one reading of the passport's sex field (code page 1251): female exactly when it holds "Ж", male
/// for anything else, an empty field (a verification's passport) included.
TSex SexOfField(std::string_view ansi1251);

// ---- Typed constants.
constexpr std::int16_t ECGLen = 2500;
constexpr std::int16_t ECGBufLen = 2700;
constexpr std::int16_t LeadParamCount = 44;
constexpr std::int16_t RWindow = 20;
constexpr std::int32_t TestECGLen = 1248;
/// The fewest samples per lead the preparation sees anything in (what is stored: archive/shortest_ecg.h).
/// A shorter lead is padded with its last sample: the R-peak scan's first trigger compares samples 22
/// and 27 of the smoothed lead, and the 5- and 4-point means reach back to sample 18, so below 19
/// samples that lead is flat from sample 18 on and no candidate can be found.
constexpr int kMinAnalysedSamples = 19;
extern const CheckedArray<std::uint8_t, 1, 8> BitMask;
extern const CheckedArray<std::int16_t, 1, 10> StoredLeadNums;
extern const CheckedArray<double, 1, 12> LeadFactors1;
extern const CheckedArray<double, 1, 12> LeadFactors2;
extern const CheckedArray2<double, 1, 3, 1, 7> NominalHigh;
extern const CheckedArray2<double, 1, 3, 1, 7> NominalLow;
extern const CheckedArray<double, 1, 4> NominalIntHigh;
extern const CheckedArray<double, 1, 4> NominalIntLow;
/// Bands of R+T of the module check report, per band group (1 I, II, aVR; 2 aVL, aVF; 3 III, V1..V6).
extern const CheckedArray<double, 1, 3> NominalRTHigh;
extern const CheckedArray<double, 1, 3> NominalRTLow;

/// A name table: fixed-length strings of at most N characters (code page 1251) indexed Lo..Hi.
template <int N, int Lo, int Hi>
using NameTable = CheckedArray<FixedString<N>, Lo, Hi>;

const NameTable<3, 1, 18>& LeadNames();
const NameTable<3, 1, 15>& LeadShortNames();
const NameTable<11, 0, 15>& RhythmNames();
const NameTable<10, 1, 11>& PShapeNames();
const NameTable<12, 1, 8>& AxisNames();
const NameTable<12, 1, 6>& HeartPositionNames();
const NameTable<4, 1, 2>& SexNames();
const NameTable<7, 0, 2>& LevelNames();
const NameTable<9, 1, 2>& SharpnessNames();
const NameTable<6, 1, 3>& BradyTachyNames();
const NameTable<4, 1, 3>& PresenceNames();
const NameTable<5, 1, 4>& ExtrasystoleTimeNames();
const NameTable<10, 1, 4>& ExtrasystoleKindNames();
const NameTable<10, 1, 3>& ExpressionNames();
const NameTable<7, 1, 5>& FlutterNames();
const NameTable<5, 1, 3>& ConductionRatioNames();
const NameTable<12, 1, 5>& STShapeNames();
const NameTable<12, 1, 3>& TShapeNames();
const NameTable<14, 1, 2>& SymmetryNames();
const NameTable<11, 0, 2>& ConstitutionNames();
const NameTable<19, 1, 9>& MedicamentNames();
const NameTable<11, 1, 5>& ExtrasystoleGroupNames();
const NameTable<11, 1, 6>& EctopicRhythmNames();
const NameTable<3, 1, 4>& BlockNames();
const NameTable<19, 1, 4>& PacemakerNames();
const NameTable<5, 1, 44>& ParamShortNames();
const NameTable<5, 1, 49>& FeatureNames();
/// Variable-length tables of Glob_bd (code page 1251).
const CheckedArray<std::string, 1, 6>& AdditLeadNames();
const CheckedArray<std::string, 0, 9>& VersionInfoKeys();

// ---- Start-up and work-state globals (set by the program entry and the windows).
struct QORResultsRec {
  double HeartRate = 0;
  double QrsDuration = 0;
  CheckedArray<double, 1, 12> RAmp{};
  CheckedArray<double, 1, 12> TAmp{};
};

/// The configuration switches of the command-line dialect: "-T"/"-TELE" opens the telephone-ECG mode,
/// or the first argument is a tele-ECG job folder. Both off in the delivered configuration.
inline constexpr bool TeleParamsEnabled = false;
inline constexpr bool TeleJobEnabled = false;

struct StartupGlobals {
  std::string DBDir;
  std::string USDir;
  std::string ProgramDir;
  std::string ShortCaption;
  std::string LongCaption;
  bool SingleMode = false;
  bool ArchiveMode = false;
  bool LastMode = false;
  bool QORMode = false;
  std::string TeleJobFolder;
  bool TeleJobMode = false;
  std::int16_t LongLeadRegCopy = 0;
  std::uint8_t CurInputYear2 = 0, CurInputMonth = 0, CurInputDay = 0;
  std::int32_t CurExamNum = 0;
  QORResultsRec QORResults;
};
/// The one instance of the start-up globals. (OwnDiagnsCopy lives with the diagnosis lists, archive/records.h.)
StartupGlobals& Startup();

// ---- Helpers.
/// 866 fixed string -> 1251 text; 1251 text -> 866 fixed string of at most 255 characters.
std::string OemToAnsiStr(std::string_view oem866);
std::string AnsiToOemStr(std::string_view ansi1251);

/// True in the debug build (CMake option VELTRUM_DEBUG_BUILD).
bool IsDebugBuild();

/// Printer resolution and page height from the printing layer; with no printer 600 dpi and A4.
struct PrinterMetrics {
  int dpiX = 0;  ///< 0 when the device reports none
  int dpiY = 0;
  int pageHeightDots = 0;
  bool available = false;  ///< false: no printer installed or selected
};
/// Installs the metrics of the current printer (the user interface does it); none by default.
void SetPrinterMetrics(const PrinterMetrics& m);
int PrinterDpiX();
int PrinterDpiY();
int MmToPrinterX(double mm);
int MmToPrinterY(double mm);
double PrinterYToMm(int dots);
double PrinterPageHeightMm();

/// Coded text of the settings record. Each element carries one character (code page 866) in its
/// low byte after a right shift: kKod0ShiftOdd bits at the odd positions, kKod0ShiftEven at the even ones.
constexpr int kKod0ShiftOdd = 3;
constexpr int kKod0ShiftEven = 5;
FixedString<255> Kod0ToStr(const Kod0& k);
/// The encoder the settings dialog uses: characters (866) into a Kod0, round-tripping with Kod0ToStr.
/// Characters after the 30th are dropped; the rest of the array is 0.
Kod0 StrToKod0(std::string_view oem866);

/// "<major>.<build> от <dd.mm.yyyy>" from the build's version and date, " DV" in the debug build.
std::string GetVersionText();

/// No counterpart on this platform: the keyboard layout is left as the user chose it.
void SetRussianKeyboard();
/// Always true here: the NT family of the device libraries is the one that exists.
bool IsWinNT();

/// Append the style tag line "1" / "0" to the conclusion text file `ZaklFile` (archive/analysis_globals.h),
/// which must be open for writing; a failed write stays as its pending I/O status.
void WriteZaklStyle1();
void WriteZaklStyle0();

/// Converts UTF-8 source text to the working code page 1251 (for literals of the system's texts).
std::string Ansi(std::string_view utf8);

}  // namespace veltrum
