/*
 * Supplies the program's fixed tables and small shared helpers: numeric lead tables, Russian
 * display texts chosen by number, printer unit conversion, a shifted text encoding and the version
 * line. The numeric tables are namespace constants filled when the program starts, while each text
 * table is built on the first call of its accessor and then lives until exit. Literals are written
 * in UTF-8 and pass through Ansi, so the texts handed out are in code page 1251. The printer
 * functions share one set of metrics, which SetPrinterMetrics replaces whole; until then they work
 * from whatever PrinterMetrics starts with.
 */
#include "archive/glob.h"

#include <cstdlib>
#include <string_view>

#include "platform/codepage.h"
#include "platform/rounding.h"

namespace veltrum {

// Indexed by bit number from 1, not 0: BitMask[1] is 1, BitMask[4] is 8 and BitMask[8] is 128.
const CheckedArray<std::uint8_t, 1, 8> BitMask = [] {
  CheckedArray<std::uint8_t, 1, 8> a;
  for (int k = 1; k <= 8; ++k) a[k] = static_cast<std::uint8_t>(1u << (k - 1));
  return a;
}();

namespace {
// Fills from index Lo upwards in list order. The list length is not compared with the bounds here,
// so a table's list must hold exactly Hi - Lo + 1 values.
template <typename T, int Lo, int Hi>
CheckedArray<T, Lo, Hi> Make(std::initializer_list<T> v) {
  CheckedArray<T, Lo, Hi> a;
  int i = Lo;
  for (const T& x : v) a[i++] = x;
  return a;
}
// Takes the values row by row. With C = 7, value k = 6 lands in [1][7] and k = 7 starts the next
// row at [2][1].
template <int R, int C>
CheckedArray2<double, 1, R, 1, C> Make2(std::initializer_list<double> v) {
  CheckedArray2<double, 1, R, 1, C> a;
  int k = 0;
  for (double x : v) {
    a[k / C + 1][k % C + 1] = x;
    ++k;
  }
  return a;
}
}  // namespace

// Read against LeadNames, the ten entries are I, II, V1 to V6, AVR and AVF; III and AVL are
// absent. The position is therefore not the lead number: entry 3 is lead 7.
const CheckedArray<std::int16_t, 1, 10> StoredLeadNums = Make<std::int16_t, 1, 10>({1, 2, 7, 8, 9, 10, 11, 12, 4, 6});
const CheckedArray<double, 1, 12> LeadFactors1 =
    Make<double, 1, 12>({0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 2, 2, 2, 1, 0.6, 0.6});
const CheckedArray<double, 1, 12> LeadFactors2 =
    Make<double, 1, 12>({0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.8, 0.8, 0.8});
// Three rows of seven, laid out exactly like NominalLow, so that one index pair gives both ends of
// a range: [2][3] is 7.3 to 8.7. Change the two tables together, keeping each low value under its
// high one.
const CheckedArray2<double, 1, 3, 1, 7> NominalHigh = Make2<3, 7>(
    {2.7, 4.5, 17.5, 11.7, 1.3, 4.5, 0.032, 1.3, 2.2, 8.7, 5.8, 0.6, 2.3, 0.032, 0.9, 1.5, 5.8, 4.1, 0.5, 1.5, 0.032});
const CheckedArray2<double, 1, 3, 1, 7> NominalLow = Make2<3, 7>(
    {2, 3.4, 14.5, 9.6, 1, 3.5, 0.028, 1, 1.7, 7.3, 4.8, 0.5, 1.8, 0.028, 0.7, 1.1, 4.8, 3, 0.4, 1.2, 0.028});
const CheckedArray<double, 1, 4> NominalIntHigh = Make<double, 1, 4>({0.142, 0.177, 0.111, 0.552});
const CheckedArray<double, 1, 4> NominalIntLow = Make<double, 1, 4>({0.124, 0.154, 0.097, 0.48});
const CheckedArray<double, 1, 3> NominalRTHigh = Make<double, 1, 3>({22, 11, 7.3});
const CheckedArray<double, 1, 3> NominalRTLow = Make<double, 1, 3>({18, 9, 6});

std::string Ansi(std::string_view utf8) { return codepage::Utf8ToAnsi1251(utf8); }

namespace {
// Builds a name table from UTF-8 literals, converted once to the working code page.
template <int N, int Lo, int Hi>
NameTable<N, Lo, Hi> Names(std::initializer_list<std::string_view> texts) {
  NameTable<N, Lo, Hi> t;
  int i = Lo;
  // Conversion must come before Assign: "Муж." is four bytes in code page 1251 and fits N = 4, but
  // is seven bytes in UTF-8.
  for (std::string_view s : texts) t[i++].Assign(Ansi(s));
  return t;
}
}  // namespace

// A static inside the function is built on first use, so another file's start-up code may call
// this without depending on initialization order. The same holds for the other tables below. The
// place in the list is the number callers use, so inserting or reordering a text changes the
// meaning of every number after it.
const NameTable<3, 1, 18>& LeadNames() {
  static const auto t = Names<3, 1, 18>({"I", "II", "III", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6",
                   "CS2", "SM5", "IS", "D", "A", "J"});
  return t;
}
const NameTable<3, 1, 15>& LeadShortNames() {
  static const auto t = Names<3, 1, 15>({"I", "II", "III", "R", "L", "F", "V1", "V2", "V3", "V4", "V5", "V6", "D",
                   "A", "J"});
  return t;
}
// Numbered from 0, so 0 itself has a text ("Нет"), unlike the tables that start at 1.
const NameTable<11, 0, 15>& RhythmNames() {
  static const auto t = Names<11, 0, 15>({"Нет", "Аритмия", "Мигр.?", "Трепет ?", "Мигр.водит.", "Прех.AV-бл.",
                   "Полн.AV-бл.", "Синоаур.бл.", "AV.Мобитц-2", "Мерц.аритм.", "AV.Мобитц-1", "SA-бл.Венке",
                   "Треп. прав.", "Треп.не пр.", "Предс.тахи.", "Бл_предс_Э."});
  return t;
}
// Spaces inside the quotes belong to the text, as in " QS "; a comparison with an entry has to
// include them.
const NameTable<10, 1, 11>& PShapeNames() {
  static const auto t = Names<10, 1, 11>({"отсутств.", "положит.", "отрицат.", "двухфазн.", "двухгорб.", "с зазубр.",
                   "сглажен", " QS ", " RS ", "слабо-отр.", " Qr "});
  return t;
}
const NameTable<12, 1, 8>& AxisNames() {
  static const auto t = Names<12, 1, 8>({"резко вправо", "откл.вправо", "вертикальная", "нормальная", "горизонтальн",
                   "откл.влево", "резко влево", "SI-SII-SIII"});
  return t;
}
const NameTable<12, 1, 6>& HeartPositionNames() {
  static const auto t = Names<12, 1, 6>({"промежут.", "вертикальн.", "полувертик.", "полугоризонт",
                   "горизонт.", "неопред."});
  return t;
}
const NameTable<4, 1, 2>& SexNames() {
  static const auto t = Names<4, 1, 2>({"Муж.", "Жен."});
  return t;
}
const NameTable<7, 0, 2>& LevelNames() {
  static const auto t = Names<7, 0, 2>({"нет", "в норме", "высокое"});
  return t;
}
const NameTable<9, 1, 2>& SharpnessNames() {
  static const auto t = Names<9, 1, 2>({"острый", "не острый"});
  return t;
}
const NameTable<6, 1, 3>& BradyTachyNames() {
  static const auto t = Names<6, 1, 3>({"нет", "брадик", "тахик"});
  return t;
}
const NameTable<4, 1, 3>& PresenceNames() {
  static const auto t = Names<4, 1, 3>({"нет ", "есть", "ярко"});
  return t;
}
const NameTable<5, 1, 4>& ExtrasystoleTimeNames() {
  static const auto t = Names<5, 1, 4>({"нет ", "ранн", "Р/Т", "встав"});
  return t;
}
const NameTable<10, 1, 4>& ExtrasystoleKindNames() {
  static const auto t = Names<10, 1, 4>({"нет ", "политоп", "парасист ?", "парасист"});
  return t;
}
const NameTable<10, 1, 3>& ExpressionNames() {
  static const auto t = Names<10, 1, 3>({"нет", "невыражен", "выраженная"});
  return t;
}
const NameTable<7, 1, 5>& FlutterNames() {
  static const auto t = Names<7, 1, 5>({"P-блок ", "мелко  ", "ярко   ", "Не_треп", "Трепет "});
  return t;
}
const NameTable<5, 1, 3>& ConductionRatioNames() {
  static const auto t = Names<5, 1, 3>({"нет", "2:1", "3,4:1"});
  return t;
}
const NameTable<12, 1, 5>& STShapeNames() {
  static const auto t = Names<12, 1, 5>({"горизонтальн", "косо вверх", "косо вниз", "бугр вверх", "бугр вниз"});
  return t;
}
const NameTable<12, 1, 3>& TShapeNames() {
  static const auto t = Names<12, 1, 3>({"ровный", "выпукл вниз", "выпукл вверх"});
  return t;
}
const NameTable<14, 1, 2>& SymmetryNames() {
  static const auto t = Names<14, 1, 2>({"симметричный", "несимметричный"});
  return t;
}
const NameTable<11, 0, 2>& ConstitutionNames() {
  static const auto t = Names<11, 0, 2>({"Нормостеник", "Гиперстеник", "Астеник "});
  return t;
}
const NameTable<19, 1, 9>& MedicamentNames() {
  static const auto t = Names<19, 1, 9>({"сердечные гликозиды", "хинидин", "кордарон", "пр. антиритмические",
                   "нитропрепараты", "Антогонисты Ca", "Б-блокаторы", "антигипертензионные", "диуретики"});
  return t;
}
const NameTable<11, 1, 5>& ExtrasystoleGroupNames() {
  static const auto t = Names<11, 1, 5>({"Нет", "Единичн ", "Тригемин.", "Бигемин.", "Парная"});
  return t;
}
const NameTable<11, 1, 6>& EctopicRhythmNames() {
  static const auto t = Names<11, 1, 6>({"Нет", "AV-ритм", "Надж.ритм", "Мерц.аритм", "Надж.абер", "Жел.ритм"});
  return t;
}
const NameTable<3, 1, 4>& BlockNames() {
  static const auto t = Names<3, 1, 4>({"Нет", "БПН", "БЛН", "WPW"});
  return t;
}
const NameTable<19, 1, 4>& PacemakerNames() {
  static const auto t = Names<19, 1, 4>({"Нет", "Импульс", "Экстр-я", "зам Импульс"});
  return t;
}
// Texts repeat: "P" is both 3 and 24, "Q" both 4 and 26, "S" both 10 and 27. An entry can be
// identified only by its number, not by searching for its text.
const NameTable<5, 1, 44>& ParamShortNames() {
  static const auto t = Names<5, 1, 44>({"P+", "P-", "P", "Q", "R^", "R\"", "R", "S^", "S\"", "S", "ST-T", "ST",
                   "T+", "T-", "Возр", "Эл.О.", "Ос.P", "Ос.T", "УгST", "ВыST", "СимT", "R-S", "ВВО", "P", "PQ", "Q",
                   "S", "QRS", "QT", "СП", "ЧСС", "миЧСС", "маЧСС", "Дней", "ЭпЧСС", "ЧПС", "PQmin", "PQmax",
                   "Сокол", "НормЭ", "НормД", "T+-", "А_фиб", "Трем"});
  return t;
}
// "P" stands at 1 and 7 and "Диагн" at 19 and 20, so here too the number is the identity and the
// text is not.
const NameTable<5, 1, 49>& FeatureNames() {
  static const auto t = Names<5, 1, 49>({"P", "WPW", "R", "S", "T", "RS", "P", "Компл", "Мерц", "Ос.P", "Ос.T",
                   "УгST", "ВыST ", "Репол", "СимT", " Пол", "Э.ось", "АДгип", "Диагн", "Диагн", "Ритм", "ВыскЭ",
                   "Эпизо", "Аритм", "Э.поз", "Альт.", "Сниж.", "Медик", "ИзмPQ", "ПерЗо", "Конст", "Над.Э", "Н.п/т",
                   "Н.ран", "ВыскН", "Жел.Э", "Ж.п/т", "Ж.п/м", "Ж.ран", "ВыскЖ", "Абер.", "А.п/т", "А.п/м",
                   "А.ран", "ВыскА", "Прех ", "Тахи ", "ВырЖЭ", " N:1 "});
  return t;
}

const CheckedArray<std::string, 1, 6>& AdditLeadNames() {
  static const auto t = [] {
    CheckedArray<std::string, 1, 6> a;
    const char* texts[] = {"На вдохе (выдохе)", "По Нэбу", "Высокие грудные", "Правые грудные",
                           "Гипервентиляционная проба", "Ортостатическая проба"};
    for (int i = 1; i <= 6; ++i) a[i] = Ansi(texts[i - 1]);
    return a;
  }();
  return t;
}

const CheckedArray<std::string, 0, 9>& VersionInfoKeys() {
  static const auto t = [] {
    CheckedArray<std::string, 0, 9> a;
    const char* keys[] = {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                          "LegalTradeMarks", "OriginalFileName", "ProductName", "ProductVersion", "Comments"};
    // The keys are plain ASCII, which code page 1251 leaves unchanged, so no Ansi conversion is
    // needed.
    for (int i = 0; i <= 9; ++i) a[i] = keys[i];
    return a;
  }();
  return t;
}

// Returns a changeable reference to one object for the whole process; what one caller sets, the
// others see.
StartupGlobals& Startup() {
  static StartupGlobals g;
  return g;
}

// Compares the whole field with the single capital letter in code page 1251. Anything else gives
// sMale, including an empty field, a lower-case letter or the longer "Жен." from SexNames.
TSex SexOfField(std::string_view ansi1251) { return ansi1251 == Ansi("Ж") ? sFemale : sMale; }

// Input past 255 bytes is dropped before conversion. Both code pages use one byte per character,
// so the cut cannot split a letter.
std::string OemToAnsiStr(std::string_view oem866) { return codepage::Oem866ToAnsi1251(oem866.substr(0, 255)); }
std::string AnsiToOemStr(std::string_view ansi1251) { return codepage::Ansi1251ToOem866(ansi1251.substr(0, 255)); }

bool IsDebugBuild() { return VELTRUM_DEBUG_BUILD_FLAG != 0; }

namespace {
PrinterMetrics g_printer;
}

void SetPrinterMetrics(const PrinterMetrics& m) { g_printer = m; }
// Falls back to 600 when no printer is available or it reports zero, so the result is never zero
// and PrinterYToMm can divide by its Y counterpart.
int PrinterDpiX() { return (!g_printer.available || g_printer.dpiX == 0) ? 600 : g_printer.dpiX; }
int PrinterDpiY() { return (!g_printer.available || g_printer.dpiY == 0) ? 600 : g_printer.dpiY; }
// There are 25.4 mm to the inch: at 600 dpi, 10 mm is 236.22 and becomes 236 dots.
int MmToPrinterX(double mm) { return RoundHalfEven(PrinterDpiX() * mm / 25.4); }
int MmToPrinterY(double mm) { return RoundHalfEven(PrinterDpiY() * mm / 25.4); }
// Reverses MmToPrinterY up to its rounding: at 600 dpi, 236 dots give about 9.99 mm, not 10.
double PrinterYToMm(int dots) { return dots * 25.4 / PrinterDpiY(); }
// Without a printer the page is taken as 297 mm high, the height of A4.
double PrinterPageHeightMm() { return g_printer.available ? PrinterYToMm(g_printer.pageHeightDots) : 297.0; }

// Reads up to 30 elements, undoing the shift StrToKod0 applied at the same position; both must
// choose it by the same odd or even rule.
FixedString<255> Kod0ToStr(const Kod0& k) {
  std::string r;
  for (int i = 1; i <= 30; ++i) {
    // Zero ends the text, and so does a negative element. Both shifts must therefore stay at 7 or
    // less: 255 << 7 is 32640 and fits a 16-bit element, while 255 << 8 would turn negative and
    // cut the text there.
    if (k[i] <= 0) break;
    const int shift = (i % 2 == 1) ? kKod0ShiftOdd : kKod0ShiftEven;
    r.push_back(static_cast<char>((k[i] >> shift) & 0xFF));
  }
  return FixedString<255>::From(r);
}

Kod0 StrToKod0(std::string_view oem866) {
  Kod0 k;
  // Text beyond 30 bytes is dropped. A full 30-byte text has no terminating zero; the decoder's
  // loop bound ends it instead.
  const int n = static_cast<int>(std::min<std::size_t>(oem866.size(), 30));
  for (int i = 1; i <= n; ++i) {
    const int shift = (i % 2 == 1) ? kKod0ShiftOdd : kKod0ShiftEven;
    // Going through unsigned char keeps letters from 128 up positive where char is signed;
    // otherwise they would be stored negative and end the text on decoding.
    const int c = static_cast<unsigned char>(oem866[static_cast<std::size_t>(i - 1)]);
    // A code 0 character cannot be stored (0 ends the text); it would end the decoded text early.
    k[i] = static_cast<std::int16_t>(c << shift);
  }
  return k;
}

std::string GetVersionText() {
  // The program's own version and build date stand in for the version resource of the program file.
  const char* date = __DATE__;  // "Mmm dd yyyy"
  static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Each abbreviation takes three characters, so the offset divided by 3 is the month from zero:
  // "Mar" is found at 6, giving 2 + 1 = 3.
  const int month = static_cast<int>((std::string_view(months).find(std::string_view(date, 3))) / 3) + 1;
  // A day under 10 is padded with a space in __DATE__, which atoi skips.
  const int day = std::atoi(date + 4);
  const int year = std::atoi(date + 7);
  // Only the Russian word needs Ansi; digits and dots are the same in both encodings. The date is
  // that of this file's last compilation.
  std::string text = std::to_string(VELTRUM_VERSION_MAJOR) + "." + std::to_string(VELTRUM_VERSION_BUILD) + Ansi(" от ") +
                     FormatShortDate(EncodeDate(year, month, day));
  if (IsDebugBuild()) text += " DV";
  return text;
}

void SetRussianKeyboard() {}
bool IsWinNT() { return true; }

}  // namespace veltrum
