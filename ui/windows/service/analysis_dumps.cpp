/*
 * Turns the working arrays and results of the ECG analysis into tab-separated text lines. The dump
 * functions append to the caller's list and read the shared state behind Glob() and Arrays(), so
 * they show whatever it holds at the moment of the call. Small helpers turn that state into loop
 * bounds for rows, leads and cycles, and numbers into cells, where zero is mostly left blank. The
 * table dumps change nothing in the analysis; the lead listing may run the preparation again, so
 * it saves the state first and puts it back afterwards.
 */
#include "ui/windows/service/analysis_dumps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/prepare/ecg_prepare.h"

namespace veltrum::ui {
namespace {

constexpr int kMaxCycles40 = 40;  // the per-row cycle tables of stage 1
constexpr int kMaxCycles30 = 30;  // the per-cycle result tables of the later stages
constexpr int kLineWrap = 174;    // the "#" column of the lead listing wraps every 174 characters
constexpr int kLineZero = 50;     // the column of the value 0

// ---- Number cells ----

std::string Int(int v) { return std::to_string(v); }
// An empty cell stands for exactly 0, so a blank in the tables means zero or no value, not an
// error.
std::string IntCell(int v) { return v == 0 ? std::string() : Int(v); }

// Fixed notation, halves to even, '.' as the separator.
std::string Fixed(double v, int decimals) {
  // Works on a scaled integer: -0.5 with two decimals becomes -50, then 50 / 100 gives "0" and 50
  // % 100 gives "50", so the text is "-0.50". The sign is written separately because a whole part
  // of 0 would lose it.
  const double scale = std::pow(10.0, decimals);
  const long long n = static_cast<long long>(std::nearbyint(v * scale));
  const long long p = static_cast<long long>(scale);
  std::string s = n < 0 ? "-" : "";
  s += std::to_string(std::llabs(n) / p);
  if (decimals > 0) {
    std::string frac = std::to_string(std::llabs(n) % p);
    // The remainder loses its leading zeros, so they are put back: 105 at two decimals leaves 5,
    // which is written as "05".
    s += "." + std::string(static_cast<std::size_t>(decimals) - frac.size(), '0') + frac;
  }
  return s;
}
// The test for zero is made before rounding: 0.04 with one decimal prints "0.0", while an exact 0
// gives an empty cell.
std::string FixedCell(double v, int decimals) { return v == 0 ? std::string() : Fixed(v, decimals); }

// Needed for literals with Cyrillic text. ASCII has the same bytes in UTF-8 and in the Windows
// code page, so plain ASCII labels can be appended without it.
std::string A(const char* utf8) { return Ansi(utf8); }

// ---- Rows, leads and cycles of the analysed ECG ----

int Rows() { return std::clamp<int>(Glob().RowCount, 0, 2); }
// An unsupported layout gives 0, which leaves the per-lead loops empty, so LeadOfColumn is not
// asked about a layout it may not know.
int LeadsPerRow() { return SupportedLeadsPerRow(Glob().LeadsPerRow) ? Glob().LeadsPerRow : 0; }
// The cap has to match the array being read, because the found count may exceed the smaller
// tables: with 35 cycles, the 40-cycle tables list 35 and the 30-cycle ones stop at 30.
int Cycles(int row, int cap) { return std::min<int>(Arrays().Cikl[row], cap); }
int LeadOf(int row, int column) { return LeadOfColumn(row, column, LeadsPerRow()); }

std::string LeadName(int lead) { return LeadNames()[lead].Str(); }
std::string LeadHeader(int lead) { return Int(lead) + "." + LeadName(lead); }

// "label" followed per cycle by tab, cycle number, separator and value.
template <class F>
std::string PerCycle(const char* label, int cycles, const char* sep, F value) {
  // The cycle number is printed even when its value is blank: values 800 and 0 with separator "-"
  // give the cells "1-800" and "2-", so gaps stay attached to their cycle.
  std::string s = label;
  for (int k = 1; k <= cycles; ++k) s += "\t" + Int(k) + sep + IntCell(value(k));
  return s;
}

// ---- The filter table ----

void FilterRecordLines(TDumpLines& out) {
  const AnalysisArrays& a = Arrays();
  out.push_back("R_R=" + Int(a.R_R) + "  Css=" + Int(a.Css) + "   micss=" + Int(a.micss) + "   macss=" + Int(a.macss));
  out.push_back("Ar_w=" + Int(a.Ar_w) + "   Ekstr=" + Int(a.Ekstr) + "  trepet=" + Int(a.trepet) +
                "   trep_s=" + Int(a.trep_s));
  // Both lines are filled in one pass, so a lead stands in the same column of each.
  std::string trem = "Trem:", asin = "Asin:";
  for (int l = 1; l <= 12; ++l) {
    trem += "\t" + Int(l) + "=" + IntCell(a.Trem[l]);
    asin += "\t" + Int(l) + "=" + IntCell(a.Asin[l]);
  }
  out.push_back(trem);
  out.push_back(asin);
}

// Prints the cycle-level results of row r: first the values held per cycle, then Porad per column,
// then the isk marks as a table of leads by cycles.
void FilterCycleLines(TDumpLines& out, int r) {
  const AnalysisArrays& a = Arrays();
  const int n = Cycles(r, kMaxCycles40);
  // Cikl is printed as stored, without the cap, so it can be larger than the number of cycles
  // listed after it.
  out.push_back(A("Столб ") + Int(r) + "  Cikl=" + Int(a.Cikl[r]) + "  RR_=" + Int(a.RR_[r]));
  out.push_back(PerCycle("RR:", n, "-", [&](int k) { return a.RR[r][k]; }));
  out.push_back(PerCycle("Arit:", n, "=", [&](int k) { return a.Arit[r][k]; }));
  // This is the legend for the Arit codes in the line just above.
  out.push_back(A("1. арит RR<RR ср.   5.2ц=2RR  6.RR>=2RR  7-2ц=1RR  8-арит RR>RRср.\t 1,5,7-помечается "
                  "к/цикл после короткого RR   6,8-после длинного RR"));
  out.push_back(PerCycle("Eks:", n, "=", [&](int k) { return a.Eks[r][k]; }));
  // This is the legend for the Eks codes in the line just above.
  out.push_back(A("0-нет  1-Над.Э  2-предс эпизод  3-артеф.  4-жел.э  5-аберант  6-Ж.или А. эпизод  7,8,9-един. "
                  "прех БПН,БЛН,WPW"));
  std::string porad = "Porad:";
  // Porad is indexed by the column within the row, while isk below is indexed by the lead number
  // and so needs LeadOf.
  for (int c = 1; c <= LeadsPerRow(); ++c) porad += "\t" + IntCell(a.Porad[r][c]);
  out.push_back(porad);
  out.push_back(A(" Исключены (isk[n,ci]): "));
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int l = LeadOf(r, c);
    std::string line = LeadHeader(l);
    for (int k = 1; k <= n; ++k) line += "\t" + IntCell(a.isk[l][k]);
    out.push_back(line);
  }
}

// Prints one block per cycle of row r: a line of row-wide positions, a header, then a line for
// each lead of the row.
void FilterPointLines(TDumpLines& out, int r) {
  const AnalysisArrays& a = Arrays();
  for (int ci = 1; ci <= Cycles(r, kMaxCycles40); ++ci) {
    // For cycles 31 to 40 the printed Xt=0 therefore means that there is no value, not that 0 was
    // found.
    const int xt = ci <= kMaxCycles30 ? a.Xt[r][ci] : 0;  // Xt holds 30 cycles
    out.push_back("ci=" + Int(ci) + "  X6=" + Int(a.X6[r][ci]) + "  Xt=" + Int(xt));
    out.push_back("n\tizl\tdiz\tuiz\tQn\tQ0\tR3\tS1\tR\tS0\tR2\tS2\tST");
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int l = LeadOf(r, c);
      std::string line = Int(l) + "\t" + IntCell(a.izl[l][ci]) + "\t" + IntCell(a.diz[l][ci]) + "\t" +
                         FixedCell(a.uiz[l][ci], 2);
      // The order of this list must match the header pushed above, whose first four columns are
      // the lead number, izl, diz and uiz; a new array needs a new header word in the same place.
      for (const LeadCyc40* t : {&a.Qn, &a.Q0, &a.R3, &a.S1, &a.R, &a.S0, &a.R2, &a.S2, &a.ST})
        line += "\t" + IntCell((*t)[l][ci]);
      out.push_back(line);
    }
  }
}

// ---- The parameter table ----

enum class TView { ByLead, AllLeads, OneCycle };

// Selects what a row of the parameter dump means: a cycle of one lead (ByLead) or a lead (the
// other two views). `lead` counts only in ByLead and `cycle` only in OneCycle; `columns` is the
// last cycle row of ByLead, as the other views end at lead 12.
struct TParamView {
  TView view = TView::AllLeads;
  int lead = 1;   // ByLead
  int cycle = 0;  // OneCycle
  int columns = 12;
};

// Value of column i (1..44) of a view row: TC for the averaged rows, C3 (columns 1..29) for cycles.
double ParamValue(const TParamView& v, int row, int i) {
  const TMeasRec& m = Glob().CurMeas;
  const AnalysisArrays& a = Arrays();
  constexpr int kC3Columns = 29;
  switch (v.view) {
    case TView::ByLead:
      // Row -1 stands for the lead's averaged values, while row 0 already reads C3 at index 0,
      // ahead of cycle 1.
      if (row < 0) return m.TC[v.lead][i];
      // Columns above 29 give 0 here instead of an index past the end of C3.
      return i <= kC3Columns ? a.C3[v.lead][row][i] : 0;
    case TView::AllLeads:
      return m.TC[row][i];
    case TView::OneCycle:
      return i <= kC3Columns ? a.C3[row][v.cycle][i] : 0;
  }
  return 0;
}

// Shape code c (1..15) of a view row: TP of the leads, P3 of the cycles (1..30); 0 where there is none.
int ShapeValue(const TParamView& v, int row, int c) {
  const TMeasRec& m = Glob().CurMeas;
  const AnalysisArrays& a = Arrays();
  switch (v.view) {
    case TView::ByLead:
      if (row < 0) return m.TP[v.lead][c];
      // P3 is read from cycle 1, so row 0, which ParamValue takes from C3, has shape code 0 here.
      return row >= 1 ? a.P3[v.lead][row][c] : 0;
    case TView::AllLeads:
      return row >= 1 ? m.TP[row][c] : 0;
    case TView::OneCycle:
      return v.cycle >= 1 ? a.P3[row][v.cycle][c] : 0;
  }
  return 0;
}

// Together with LastRow this sets the rows of a view: with 8 cycles ByLead runs from -1 to 8, ten
// rows; AllLeads runs from 0 to 12 and OneCycle from 1 to 12.
int FirstRow(const TParamView& v) { return v.view == TView::ByLead ? -1 : (v.view == TView::AllLeads ? 0 : 1); }
int LastRow(const TParamView& v) { return v.view == TView::ByLead ? v.columns : 12; }

// Rows below 1 belong to no single cycle or lead, so their label is empty; the cells after it
// still line up, since each begins with a tab.
std::string RowLabel(const TParamView& v, int row) {
  if (v.view == TView::ByLead) return row >= 1 ? Int(row) : std::string();
  return row >= 1 ? LeadName(row) : std::string();
}

std::string CornerLabel(const TParamView& v) { return v.view == TView::ByLead ? A("Цикл") : A("Отв."); }

// Prints a line of column numbers, a line of short names, then the rows of the view. `cell`
// receives the column number along with the value, so the caller can format or scale columns
// differently. The entries of `cols` index both ParamShortNames and the measurement arrays.
template <class F>
void ParamBlock(TDumpLines& out, const TParamView& v, const std::vector<int>& cols, F cell) {
  std::string numbers, names = CornerLabel(v);
  for (int i : cols) {
    numbers += "\t" + Int(i);
    names += "\t" + ParamShortNames()[i].Str();
  }
  out.push_back(numbers);
  out.push_back(names);
  for (int row = FirstRow(v); row <= LastRow(v); ++row) {
    std::string line = RowLabel(v, row);
    for (int i : cols) line += "\t" + cell(ParamValue(v, row, i), i);
    out.push_back(line);
  }
}

void AmplitudeBlock(TDumpLines& out, const TParamView& v) {
  out.push_back(A("                                             А М П Л И Т У Д Ы"));
  std::vector<int> cols;
  for (int i = 1; i <= 14; ++i) cols.push_back(i);
  // These two lie above the C3 columns, so they are blank in cycle rows and can show a value only
  // in rows taken from TC.
  cols.push_back(43);
  cols.push_back(44);
  ParamBlock(out, v, cols, [](double x, int) { return FixedCell(x, 1); });
}

void AngleDurationBlock(TDumpLines& out, const TParamView& v) {
  out.push_back(A("                      У Г Л Ы                        Д Л И Т Е Л Ь Н О С Т И"));
  std::vector<int> cols;
  for (int i = 17; i <= 29; ++i) cols.push_back(i);
  constexpr int kFirstDuration = 22;  // 17..21 angles and codes, 22..29 durations in seconds
  // Durations are shown in whole milliseconds, so 0.096 prints as 96; columns 17 to 21 are only
  // rounded, so 45 stays 45.
  ParamBlock(out, v, cols, [](double x, int i) { return FixedCell(i >= kFirstDuration ? x * 1000 : x, 0); });
}

// Reads row 0 of TC whatever view is shown, so the line is the same for any chosen lead or cycle.
// It uses Fixed instead of FixedCell, so a zero is printed as 0 and does not leave a label without
// a value.
void SummaryLine(TDumpLines& out) {
  const auto& t = Glob().CurMeas.TC;
  out.push_back(A("Эл.ось=") + Fixed(t[0][pmAxis], 0) + A("   Возр=") + Fixed(t[0][pmAge], 0) + A("   ЧСС=") +
                Fixed(t[0][pmHR], 0) + "  " + Fixed(t[0][pmHRMin], 0) + " - " + Fixed(t[0][pmHRMax], 0) +
                A("   ЭпЧСС=") + Fixed(t[0][pmEpisodeHR], 0) + A("  Дней=") + Fixed(t[0][pmDays], 0) + A("   СП=") +
                Fixed(t[0][pmSysIndex], 2) + A("   Соколов=") + Fixed(t[0][pmSokolow], 1));
}

template <int N, int Lo, int Hi>
std::string NameOf(const NameTable<N, Lo, Hi>& t, int v) {
  // The table is indexed only within Lo to Hi. With a table of 1 to 3, the value 2 gives its name,
  // 7 gives "7" and 0 gives nothing; a table that includes 0 supplies its own text for it.
  return v >= Lo && v <= Hi ? t[v].Str() : (v == 0 ? std::string() : Int(v));
}

// `code` is the shape column and `v` the value found in it; the column decides which name table
// applies, and columns without a case of their own use PShapeNames.
std::string ShapeName(int code, int v) {
  switch (code) {
    case tpWPW: return NameOf(PresenceNames(), v);
    case tpAtrialWaves: return NameOf(FlutterNames(), v);
    case tpPSharp: case tpTSharp: return NameOf(SharpnessNames(), v);
    case tpSTShape: return NameOf(STShapeNames(), v);
    case tpSTConvex: return NameOf(TShapeNames(), v);
    case tpEarlyRepol: return NameOf(PresenceNames(), v);
    case tpTSymmetry: return NameOf(SymmetryNames(), v);
    default: return NameOf(PShapeNames(), v);
  }
}

// Prints shape columns firstCode to lastCode for the rows of the view. The headers and row labels
// are repeated on each call, so the codes can be split over several narrower blocks.
void ShapeBlock(TDumpLines& out, const TParamView& v, int firstCode, int lastCode) {
  std::string numbers, names = CornerLabel(v);
  for (int c = firstCode; c <= lastCode; ++c) {
    numbers += "\t" + Int(c);
    names += "\t" + FeatureNames()[c].Str();
  }
  out.push_back(numbers);
  out.push_back(names);
  for (int row = FirstRow(v); row <= LastRow(v); ++row) {
    std::string line = RowLabel(v, row);
    for (int c = firstCode; c <= lastCode; ++c) line += "\t" + ShapeName(c, ShapeValue(v, row, c));
    out.push_back(line);
  }
}

// A finding: its label, then its value with the value's name in brackets where the dictionary has one.
std::string Finding(const char* label, int f, std::string name = {}) {
  // A value of 2 with the name "X" prints as "2(X)"; an empty name drops the brackets and leaves
  // the number alone.
  const int v = Glob().CurMeas.Tp0[f];
  return A(label) + Int(v) + (name.empty() ? std::string() : "(" + name + ")");
}

std::string DiagnosisName(int code) {
  // Codes outside 1 to 22 have no entry to read; the empty name makes Finding print the bare
  // number. The dictionary texts are in the OEM code page and are converted to match the rest of
  // the line.
  if (code < 1 || code > 22) return {};
  return OemToAnsiStr(Glob().StdDiagnsCopy.texdia[code].Str());
}

// Lists the findings of the whole examination from Tp0. The numbers are part of the label texts
// and are not derived from the ft indexes, so a changed order has to be carried into the labels by
// hand.
void FindingLines(TDumpLines& out) {
  const auto& p = Glob().CurMeas.Tp0;
  out.push_back("Tp0[j]");
  out.push_back(Finding("1. Пол: ", ftSex, NameOf(SexNames(), p[ftSex])) +
                Finding("2. Эл.ось: ", ftAxis, NameOf(AxisNames(), p[ftAxis])) + Finding("    3. АД: ", ftBloodPressure));
  out.push_back(Finding("4. Диагноз: ", ftDiagnosis1, DiagnosisName(p[ftDiagnosis1])) +
                Finding(",   5.", ftDiagnosis2, DiagnosisName(p[ftDiagnosis2])));
  // The range test keeps an unknown rhythm code from indexing outside RhythmNames; its number is
  // still printed.
  out.push_back(Finding("6. Ритм:", ftRhythm, p[ftRhythm] >= 0 && p[ftRhythm] <= 15 ? RhythmNames()[p[ftRhythm]].Str() : "") +
                Finding("       7. Выск.Эп:", ftEscapeEpisode) + Finding("     8. Эпизод:", ftEpisode) +
                Finding("      9. Арит:", ftArrhythmia));
  out.push_back(Finding("10. Э.позиц:", ftElectricalPosition, NameOf(HeartPositionNames(), p[ftElectricalPosition])) +
                Finding("       11. Э.альтерн:", ftAlternans) + Finding("      12. Сниж.ЭКГ:", ftLowVoltage));
  out.push_back(Finding("13. Медикаменты: ", ftMedication, NameOf(MedicamentNames(), p[ftMedication])) +
                Finding("      14. Изменение PQ:", ftPQChange));
  // The value completes a lead name, so 3 prints as "V3". The constitution has its own range test
  // for the same reason as the rhythm.
  out.push_back(A("15. Перех.Зона:V") + Int(p[ftTransitionZone]) +
                Finding("      16. Констит.:", ftConstitution,
                        p[ftConstitution] >= 0 && p[ftConstitution] <= 2 ? ConstitutionNames()[p[ftConstitution]].Str() : ""));
  out.push_back(Finding("17. Надж.Эк:", ftSvExtrasystole) + Finding("      18. НЭ.полит:", ftSvPolytopic) +
                Finding("      19. НЭ.ранняя:", ftSvEarly, NameOf(ExtrasystoleTimeNames(), p[ftSvEarly])) +
                Finding("      20. Выск.Н:", ftSvEscape));
  out.push_back(Finding("21. Жел.Эк:", ftVExtrasystole) + Finding("       22. ЖЭ.полит:", ftVPolytopic) +
                Finding("      23. ЖЭ.плимор:", ftVPolymorphic));
  out.push_back(Finding("24. ЖЭ.ранняя:", ftVEarly, NameOf(ExtrasystoleTimeNames(), p[ftVEarly])) +
                Finding("      25. Выск.Ж:", ftVEscape));
  out.push_back(Finding("26. Абер.Эк:", ftAberrant) + Finding("      27. А.полит:", ftAbPolytopic) +
                Finding("      28. А.плимор:", ftAbPolymorphic));
  out.push_back(Finding("29. А.ранн:", ftAbEarly, NameOf(ExtrasystoleTimeNames(), p[ftAbEarly])) +
                Finding("      30. Выск.А:", ftAbEscape));
  // The last item is built by hand because ":1" has to follow the value: 2 prints as "2:1".
  out.push_back(Finding("31. Прех.:", ftTransientBlock) +
                Finding("      32. Брад_Тах:", ftBradyTachy, NameOf(BradyTachyNames(), p[ftBradyTachy])) +
                Finding("      33. Выр_ЖЭ:", ftMarkedVE) + A("      34. AV ") + Int(p[ftAVRatio]) + ":1");
}

// The larger cycle count of the two rows when 6 channels per row, else that of the one row; at most 30.
int ParamCycles() {
  const AnalysisArrays& a = Arrays();
  int n = a.Cikl[1];
  // With two rows of 6 the counts can differ. If they are 7 and 9, ByLead lists 9 cycles for any
  // lead, including those of the row with 7.
  if (Glob().LeadsPerRow == 6) n = std::max<int>(n, a.Cikl[2]);
  return std::min(n, kMaxCycles30);
}

// ---- The lead listing's saved state ----

// What a preparation overwrites: the working arrays, the ECG copies and the preparation's globals.
class TPreparedState {
 public:
  // The working arrays and ECG copies go to the heap, so that an object declared as a local
  // variable does not put them on the stack.
  TPreparedState() : arrays_(std::make_unique<AnalysisArrays>(Arrays())), ecg_(std::make_unique<Ecgs>()) {
    const AnalysisGlobals& g = Glob();
    *ecg_ = {g.AnalysisECG, g.AnalysisECG2, g.LeadBuf, g.LeadBuf2};
    ish_ = g.AnIsh;
    kat_ = g.AnKat;
    ish2_ = g.AnIsh2;
    // Restore reads these by position, from AnExamNum at 0 to RSearchEnd at 6. A value added or
    // moved here needs the same change there and in the size of ints_.
    ints_ = {g.AnExamNum, g.PrepExamNum, g.AnBirthYear, g.LeadsPerRow, g.SamplesPerRow, g.RowCount, g.RSearchEnd};
    failed_ = g.AnalysisFailed;
  }
  // The destructor does not do this: the code that saved the state has to call Restore itself once
  // it has finished with the prepared data.
  void Restore() const {
    AnalysisGlobals& g = Glob();
    Arrays() = *arrays_;
    g.AnalysisECG = ecg_->ecg;
    g.AnalysisECG2 = ecg_->ecg2;
    g.LeadBuf = ecg_->buf;
    g.LeadBuf2 = ecg_->buf2;
    g.AnIsh = ish_;
    g.AnKat = kat_;
    g.AnIsh2 = ish2_;
    g.AnExamNum = ints_[0];
    g.PrepExamNum = ints_[1];
    g.AnBirthYear = static_cast<std::int16_t>(ints_[2]);
    g.LeadsPerRow = static_cast<std::uint8_t>(ints_[3]);
    g.SamplesPerRow = static_cast<std::int16_t>(ints_[4]);
    g.RowCount = static_cast<std::int16_t>(ints_[5]);
    g.RSearchEnd = static_cast<std::int16_t>(ints_[6]);
    g.AnalysisFailed = failed_;
  }

 private:
  struct Ecgs {
    tarr ecg, ecg2;
    LeadBuffer buf, buf2;
  };
  std::unique_ptr<AnalysisArrays> arrays_;
  std::unique_ptr<Ecgs> ecg_;
  Ishod ish_;
  katal kat_;
  ishod_d ish2_;
  std::array<std::int32_t, 7> ints_{};
  bool failed_ = false;
};

}  // namespace

// Prints the record-wide values once, then for each row its cycle lines followed by its point
// tables; with no rows only the record-wide lines appear.
void DumpFilterTable(TDumpLines& out) {
  FilterRecordLines(out);
  for (int r = 1; r <= Rows(); ++r) {
    FilterCycleLines(out, r);
    FilterPointLines(out, r);
  }
}

// Gives each lead a heading, the pair of averaged values from TC and then the same pair per cycle
// from C3. The averaged line has an empty first cell where the cycle lines carry their number.
void DumpPWaveTable(TDumpLines& out) {
  const TMeasRec& m = Glob().CurMeas;
  const AnalysisArrays& a = Arrays();
  for (int r = 1; r <= Rows(); ++r)
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int l = LeadOf(r, c);
      out.push_back(LeadHeader(l));
      out.push_back("\t" + FixedCell(m.TC[l][pmPPlus], 1) + "\t" + FixedCell(m.TC[l][pmPMinus], 1));
      for (int ci = 1; ci <= Cycles(r, kMaxCycles30); ++ci)
        out.push_back(Int(ci) + "\t" + FixedCell(a.C3[l][ci][pmPPlus], 1) + "\t" + FixedCell(a.C3[l][ci][pmPMinus], 1));
    }
}

void DumpBlockedPTable(TDumpLines& out) {
  const AnalysisArrays& a = Arrays();
  // Two amplitudes share one table cell, so a zero needs a visible placeholder: 0 and 12 give "__
  // 12 ", which still shows that the 12 is the second value.
  const auto value = [](int v) { return v == 0 ? std::string("__ ") : Int(v) + " "; };
  out.push_back(A(" ампл. Р_Т, Р_bl"));
  for (int r = 1; r <= Rows(); ++r) {
    std::string header;
    for (int c = 1; c <= LeadsPerRow(); ++c) header += "\t" + LeadHeader(LeadOf(r, c));
    out.push_back(header);
    for (int ci = 1; ci <= Cycles(r, kMaxCycles30); ++ci) {
      std::string line = Int(ci);
      for (int c = 1; c <= LeadsPerRow(); ++c) {
        const int l = LeadOf(r, c);
        line += "\t" + value(a.PAmpInT[l][ci]) + value(a.PAmpBlocked[l][ci]);
      }
      out.push_back(line);
    }
  }
}

// Prints the uiz values of the filter table turned round, with a line per lead and a column per
// cycle, so that the change from cycle to cycle can be read along one line.
void DumpIsolineAngles(TDumpLines& out) {
  const AnalysisArrays& a = Arrays();
  for (int r = 1; r <= Rows(); ++r) {
    std::string cycles;
    for (int ci = 1; ci <= Cycles(r, kMaxCycles40); ++ci) cycles += "\t" + Int(ci);
    out.push_back(cycles);
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int l = LeadOf(r, c);
      std::string line = LeadHeader(l);
      for (int ci = 1; ci <= Cycles(r, kMaxCycles40); ++ci) line += "\t" + FixedCell(a.uiz[l][ci], 2);
      out.push_back(line);
    }
  }
}

// Prints the interval values of the record, then for each cycle a line of row-wide points followed
// by the 20 reference points of each lead in the row.
void DumpRecognitionResults(TDumpLines& out) {
  const AnalysisArrays& a = Arrays();
  out.push_back(A("Опорные интервалы:  Op1=") + Int(a.Op1) + "  Op13=" + Int(a.Op13) + "  Op15=" + Int(a.Op15) +
                "  Op18=" + Int(a.Op18) + "  Op20=" + Int(a.Op20));
  for (int r = 1; r <= Rows(); ++r) {
    out.push_back("Istl=" + Int(r));
    for (int ci = 1; ci <= Cycles(r, kMaxCycles30); ++ci) {
      std::string row = A("Цикл ") + Int(ci);
      // These six cells follow one another without gaps, so they do not line up with the 20 point
      // columns below: RowPt6 is the second cell here.
      for (const RowArr30* t : {&a.RowPt1, &a.RowPt6, &a.RowPt13, &a.RowPt15, &a.RowPt18, &a.RowPt20})
        row += "\t" + IntCell((*t)[r][ci]);
      out.push_back(row);
      for (int c = 1; c <= LeadsPerRow(); ++c) {
        const int l = LeadOf(r, c);
        std::string line = LeadHeader(l);
        for (int p = 1; p <= 20; ++p) line += "\t" + IntCell(a.RefPts[l][ci][p]);
        out.push_back(line);
      }
    }
  }
}

void DumpRecognitionFailures(TDumpLines& out) {
  const AnalysisArrays& a = Arrays();
  for (int r = 1; r <= Rows(); ++r) {
    std::string cycles;
    // Index 0 is listed along with the cycles, so 5 cycles give 6 columns. The data loop below
    // must start at 0 too, or the values would shift against their headings.
    for (int ci = 0; ci <= Cycles(r, kMaxCycles30); ++ci) cycles += "\t" + Int(ci);
    out.push_back(cycles);
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int l = LeadOf(r, c);
      std::string line = LeadHeader(l);
      for (int ci = 0; ci <= Cycles(r, kMaxCycles30); ++ci) line += "\t" + IntCell(a.RecogFail[l][ci]);
      out.push_back(line);
    }
  }
}

// Picks one of three views: a nonzero byLead wins over `cycle`; otherwise a cycle below 1 shows
// the averaged table of all leads, and any other cycle shows that one for all leads. Numbers out
// of range are limited, not refused: lead 15 becomes 12 and cycle 45 becomes 30. The limit is the
// table size and not the count of cycles found, so a cycle beyond that count shows what the arrays
// happen to hold.
void DumpParameterTable(TDumpLines& out, int byLead, int lead, int cycle) {
  const AnalysisGlobals& g = Glob();
  TParamView v;
  if (byLead != 0) {
    // The values follow the member order of TParamView: view, lead, cycle, columns.
    v = {TView::ByLead, std::clamp(lead, 1, 12), 0, ParamCycles()};
  } else if (cycle < 1) {
    v = {TView::AllLeads, 1, 0, 12};
  } else {
    v = {TView::OneCycle, 1, std::min(cycle, kMaxCycles30), 12};
  }
  // The name and sex are kept as OEM text and are converted here, like the diagnosis names.
  out.push_back(Int(g.AnExamNum) + "  " + OemToAnsiStr(g.AnIsh.FIO.Str()) + "   " + Int(g.AnBirthYear) + "   " +
                OemToAnsiStr(g.AnIsh.POL.Str()) + "   " + std::string(60, '-'));
  // The averaged view of all leads also takes the second branch and shows cycle 0.
  out.push_back(v.view == TView::ByLead ? A("Отв.=") + LeadName(v.lead) : A("Цикл=") + Int(v.cycle));
  switch (v.view) {
    case TView::ByLead: out.push_back("TC[n,i]      TP[n,i]      C3[n,ci,i]     P3[n,ci,i]"); break;
    case TView::AllLeads: out.push_back("TC[n,i]    TP[n,i]"); break;
    case TView::OneCycle: out.push_back("C3[n,ci,i]    P3[n,ci,i]"); break;
  }
  AmplitudeBlock(out, v);
  AngleDurationBlock(out, v);
  SummaryLine(out);
  out.push_back(A("               П Р И З Н А К И "));
  ShapeBlock(out, v, 1, 9);
  ShapeBlock(out, v, 10, 15);
  // Tp0 describes the examination as a whole, not a lead or a cycle, so it accompanies the
  // averaged view alone.
  if (v.view == TView::AllLeads) FindingLines(out);
}

int LeadSampleColumn(int v, int shift, int scale) {
  // With shift 0 and scale 20, a value of 130 gives 6.5, rounded to 6, and so column 56. A value
  // of 2600 gives 180 and wraps to 6; -1200 gives -10 and wraps to 164. The result lies in 0 to
  // 174, which lets the caller use it as a string length. The scale must not be 0.
  int n = shift + static_cast<int>(std::nearbyint(static_cast<double>(v) / scale)) + kLineZero;
  while (n > kLineWrap) n -= kLineWrap;
  while (n < 0) n += kLineWrap;
  return n;
}

std::string LeadSampleLine(int i, int v, int shift, int scale) {
  // A blank sample still yields a line, an empty one, so the listing keeps one line per sample.
  if (v == kBlankSample) return {};
  // Sample 5 with value 0, shift 0 and scale 20 gives "5", an empty value cell, 50 dashes and "#".
  return Int(i) + "\t" + IntCell(v) + "\t" + std::string(static_cast<std::size_t>(LeadSampleColumn(v, shift, scale)), '-') +
         "#";
}

bool DumpLeadSamples(TDumpLines& out, int source, int lead, int first, int shift, int scale, int last) {
  // Bad arguments are refused before anything is saved, prepared or appended, so false means that
  // neither the list nor the analysis has changed. The source test takes lsRecorded and lsCutOut
  // as the two ends of the valid range.
  if (scale == 0 || lead < 1 || lead > 12 || source < lsRecorded || source > lsCutOut) return false;
  // Sample numbers index the buffers directly, so the range is cut to 1 to kLeadListingLast. If
  // nothing remains, no line is added and the result is still true.
  first = std::max(first, 1);
  last = std::min(last, kLeadListingLast);
  // Has to be taken before PrepareEcg, which writes over the state that the other dumps show.
  const TPreparedState saved;
  if (source == lsRecorded) PrepareEcg(false, false);
  LeadBuffer row{};
  for (int i = first; i <= last; ++i) {
    // Sig is read for lsCutOut alone; the other sources read AnalysisECG, which for lsRecorded has
    // just been prepared again. `row` keeps the samples, because Restore replaces the buffers they
    // came from.
    row[i] = source == lsCutOut ? Arrays().Sig[lead][i] : Glob().AnalysisECG[lead][i];
    out.push_back(LeadSampleLine(i, row[i], shift, scale));
  }
  // Has to stay ahead of Restore: a preparation run after it would write over the state just put
  // back.
  if (source == lsRecorded) PrepareEcg(true, false);
  saved.Restore();
  // Comes after Restore, which would otherwise put the old AnalysisECG2 back over it. After the
  // call that buffer therefore holds the listed samples of this lead, from `first` to `last`.
  for (int i = first; i <= last; ++i) Glob().AnalysisECG2[lead][i] = row[i];
  return true;
}

}  // namespace veltrum::ui
