// The measurement summary, the conclusion lists, the caption line and the whole printed report.
#include "ui/report/compile_decision.h"

#include <stdexcept>

#include "archive/glob.h"
#include "archive/setup_keys.h"
#include "archive/simulator_mark.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/ini_profile.h"
#include "platform/number_format.h"
#include "ui/document/rtf_reader.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

// The position is the cito value, so the order is fixed: cito 4 picks "Показать врачу ".
// WriteReport reads these as UTF-8, while the core's own texts are code page 1251 and go through
// FromAnsi.
const std::array<const char*, 7> ScreeningNames = {
    "Норма ", "Вариант нормы ", "Не существенно ", "Не срочная патология ", "Показать врачу ",
    "Срочно показать врачу ", "Рекомендация по доснятию "};

// Numbers, flags and the two strings are copied, but the examination, both measurement records and
// the lists are pointers into `db` and the globals. The result follows later changes there and
// must not be used after `db` is gone.
ReportSources ReportSourcesOf(TVeltrumECG_DB& db) {
  AnalysisGlobals& g = Glob();
  ReportSources s;
  s.pacient = &db.Pacient();
  s.doctorDecision = &db.Pacient().DoctorDecision();
  s.cur = &g.CurMeas;
  s.prev = &g.PrevMeas;
  s.spNorm = g.SPNorm;
  s.cito = g.CurZaklu.cito;
  s.verificationMode = g.VerificationMode;
  s.screening = GetSetupKey(kKeyScreening);
  s.longCaption = Startup().LongCaption;
  s.ownerOrganization = db.OwnerOrganization();
  s.mainConclusion = &db.DMain;
  s.dynamics = &db.DDin;
  s.recommendations = &db.DRecom;
  s.stdDiagns = &g.StdDiagnsCopy;
  s.ownDiagns = &OwnDiagnsCopy();
  return s;
}

namespace {

// These numbers are positions in the style sheet that the document is shown with, so a renumbering
// here has to be made in the sheets as well.
constexpr int kLabel = 0, kValue = 1, kHeading = 2, kScreeningLabel = 3, kCaption = 5, kOutOfBand = 8;
constexpr int kHeadingPara = 2, kRightPara = 4;

QString Fixed(double v, int p, int d) { return QString::fromStdString(FormatFixedPrecision(v, p, d)); }
QString Num(long v) { return QString::number(v); }

// The limits themselves count as inside: with the heart-rate band 43..47, both 43 and 47 pass and
// 47.2 does not.
bool Outside(double v, double low, double high) { return v < low || v > high; }

// An entry a name table does not have: the passport group that asked for it ends there.
struct MissingEntry : std::runtime_error {
  MissingEntry() : std::runtime_error("no such entry") {}
};

// Checks the range before indexing and throws instead of returning an empty name, so the caller's
// remaining output is skipped too. Call it within Guarded.
template <typename Table>
QString Entry(const Table& table, int i) {
  if (!Table::InRange(i)) throw MissingEntry();
  return FromAnsi(table[i].Str());
}

// Nothing is rolled back: text written before the throw stays in the document. An unknown
// constitution in WriteFull, for example, leaves its label without a value and drops the pressure
// and the medicament. Exceptions of other types pass through.
template <typename Fn>
void Guarded(Fn&& group) {
  try {
    group();
  } catch (const MissingEntry&) {
    // The rest of the group is left out; the report goes on with the next group.
  }
}

// ---- The measurement summary ----

class Summary {
 public:
  // Dereferences `src.cur`, which must not be null. The earlier measurement is not read here.
  Summary(RichDocument& doc, const ReportSources& src, bool compact, bool withNorm, bool highlight)
      : doc_(doc), tc_(src.cur->TC[0]), tp0_(src.cur->Tp0), spNorm_(src.spNorm), compact_(compact),
        withNorm_(withNorm), highlight_(highlight) {}

  void Write() {
    doc_.NewLine(QStringLiteral("ЧСС="), kLabel);
    // Either of the two diagnosis codes is enough. The return leaves out axis, Sokolow index,
    // intervals and systolic index, and the rate is written without highlight even when the caller
    // asked for it.
    if (tp0_[ftDiagnosis1] == 21 || tp0_[ftDiagnosis2] == 21) {  // pacemaker: the heart rate only
      HeartRate(false);
      return;
    }
    HeartRate(highlight_);
    Axis();
    Label(QStringLiteral("Соколов = "), QStringLiteral("  Соколов="));
    doc_.Then(Fixed(tc_[pmSokolow], 4, 1), kValue);
    // In this layout Label keeps appending to the current line, so the break before the intervals
    // has to be made here. In the other layouts Label starts a new line itself.
    if (compact_ && !withNorm_) doc_.NewLine(QString(), kLabel);
    Intervals();
    SystolicIndex();
  }

 private:
  // False just for compact without norm, the one layout that runs several values together on a
  // line. Compact with norm, as the album uses it, still gives most values their own line.
  bool OwnLines() const { return withNorm_ || !compact_; }
  void Label(const QString& ownLine, const QString& inLine) {
    if (OwnLines()) doc_.NewLine(ownLine, kLabel);
    else doc_.Then(inLine, kLabel);
  }
  int BandStyle(double v, double low, double high, bool highlight) const {
    return highlight && Outside(v, low, high) ? kOutOfBand : kValue;
  }
  // A positive rhythm code prints the range from minimum to maximum instead of one rate. Each end
  // is tested by itself: 41-45 highlights 41 and leaves 45 plain.
  void HeartRate(bool highlight) {
    const auto rate = [&](double v) { doc_.Then(Fixed(v, 3, 0), BandStyle(v, kHrBandLow, kHrBandHigh, highlight)); };
    if (tp0_[ftRhythm] > 0) {
      rate(tc_[pmHRMin]);
      doc_.Then(QStringLiteral("-"), kValue);
      rate(tc_[pmHRMax]);
    } else {
      rate(tc_[pmHR]);
    }
    doc_.Then(QStringLiteral(" уд/мин"), kLabel);
  }
  void Axis() {
    Label(QStringLiteral("Эл.ось "), QStringLiteral("  Эл.ось "));
    const int cls = tp0_[ftAxis];
    // Classes from 8 up are written by name without an angle. Class 0 is the reverse, an angle
    // without a name, and a class beyond the name table also gets no name.
    if (cls < 8) doc_.Then(Fixed(tc_[pmAxis], 4, 0) + QStringLiteral("°-"), kValue);
    if (cls > 0 && AxisNames().InRange(cls)) doc_.Then(FromAnsi(AxisNames()[cls].Str()), kValue);
  }
  // A seconds value in fixed 5.3, highlighted by band b of the test signal (1 P, 2 PQ, 3 QRS, 4 QT).
  void Seconds(double v, int band) {
    // The band test uses the unrounded value, so a figure can print equal to a limit and still be
    // highlighted: 0.2004 prints as 0.200 but lies above a limit of 0.200.
    doc_.Then(Fixed(v, 5, 3), BandStyle(v, NominalIntLow[band], NominalIntHigh[band], highlight_));
  }
  void Intervals() {
    // The P duration is nested in here, so without a positive PQ neither is written, even if P was
    // measured.
    if (tc_[pmPQ] > 0) {
      Label(QStringLiteral("PQ = "), QStringLiteral("PQ="));
      Seconds(tc_[pmPQ], 2);
      if (tc_[pmPQMin] > 0) {
        doc_.Then(QStringLiteral("-"), kLabel);
        doc_.Then(Fixed(tc_[pmPQMin], 5, 3), kValue);
        doc_.Then(QStringLiteral("-"), kLabel);
        doc_.Then(Fixed(tc_[pmPQMax], 5, 3), kValue);
      }
      doc_.Then(QStringLiteral("с  "), kLabel);
      if (tc_[pmPDur] > 0) {
        // Tests `compact_` alone, not OwnLines: the album layout (compact with norm) keeps P on
        // the line of PQ.
        if (compact_) doc_.Then(QStringLiteral("P="), kLabel);
        else doc_.NewLine(QStringLiteral("P  = "), kLabel);
        Seconds(tc_[pmPDur], 1);
        doc_.Then(QStringLiteral("с  "), kLabel);
      }
    }
    Label(QStringLiteral("QRS= "), QStringLiteral("QRS="));
    Seconds(tc_[pmQRS], 3);
    doc_.Then(QStringLiteral("с  "), kLabel);
    Label(QStringLiteral("QT = "), QStringLiteral("QT="));
    Seconds(tc_[pmQT], 4);
    doc_.Then(QStringLiteral("с  "), kLabel);
  }
  void SystolicIndex() {
    if (compact_) doc_.Then(QStringLiteral("СП="), kLabel);
    else doc_.NewLine(QStringLiteral("СП = "), kLabel);
    doc_.Then(Fixed(tc_[pmSysIndex], 2, 0), kValue);
    // `withNorm_` adds just the word; the norm's value follows in brackets either way.
    doc_.Then(withNorm_ ? QStringLiteral("%(норма ") : QStringLiteral("%("), kLabel);
    doc_.Then(Fixed(spNorm_, 5, 3), kValue);
    doc_.Then(QStringLiteral(")"), kLabel);
  }

  // References to the caller's document and measurement record, so a Summary must not outlive
  // them. WriteMeasurementSummary uses it as a temporary within one statement.
  RichDocument& doc_;
  const CheckedArray<double, 1, 44>& tc_;
  const CheckedArray<std::int16_t, 1, 34>& tp0_;
  double spNorm_;
  bool compact_, withNorm_, highlight_;
};

// The style number comes from each conclusion line, not from the constants above. A null list
// writes nothing.
void WriteList(RichDocument& doc, const DecisionList* list) {
  if (list == nullptr) return;
  for (const DecisionLine& line : *list) doc.NewLine(FromAnsi(line.text), line.style);
}

}  // namespace

// ---- The passport block ----

void WriteBirthAgeSex(RichDocument& doc, const TPacientInfo& p, const BirthAgeSexLabels& labels) {
  if (BirthYearGiven(p.FIO(), p.BirthYear())) {
    doc.Then(labels.birth, kLabel);
    doc.Then(Num(p.BirthYear()), kValue);
    doc.Then(labels.age, kLabel);
    // A difference of calendar years, without regard to the birthday: born in 1950 and examined in
    // 2010 gives 60 on any day of that year.
    doc.Then(Num(p.InputYear() - p.BirthYear()), kValue);
  }
  // Trimmed first, so a sex field of blanks counts as absent and its label is left out.
  const QString sex = FromAnsi(std::string(codepage::Trim(p.SexS())));
  if (sex.isEmpty()) return;
  doc.Then(labels.sex, kLabel);
  doc.Then(sex, kValue);
}

namespace {

// Writes the patient's block in two layouts. Each Guarded group stands alone, so a missing name
// costs the rest of its group and not the groups after it. The examination pointer is dereferenced
// on construction and must not be null.
class Passport {
 public:
  Passport(RichDocument& doc, const ReportSources& src) : doc_(doc), src_(src), p_(*src.pacient) {}

  // Number, constitution and pressure share one group here, so an unknown constitution also drops
  // the pressure. The diagnosis has a group of its own and is still written.
  void WriteAlbum() {
    Guarded([&] {
      doc_.NewLine(QStringLiteral("№") + Num(p_.PacientNum()), kValue);
      WriteBirthAgeSex(doc_, p_, {QStringLiteral(", год рожд."), QStringLiteral(", возр."), QStringLiteral(", пол:")});
      Simulated();
      doc_.Then(QStringLiteral(" Конституция: "), kLabel);
      doc_.Then(Entry(ConstitutionNames(), p_.Constitution()), kValue);
      Pressure();
    });
    Diagnosis();
  }

  void WriteFull(bool decisionOnNextPage) {
    Guarded([&] {
      QString line = FromAnsi(src_.ownerOrganization);
      if (!p_.Area().empty()) line += QStringLiteral("   участок:") + FromAnsi(p_.Area());
      if (!p_.Doctor().empty()) line += QStringLiteral("   направил:") + FromAnsi(p_.Doctor());
      doc_.NewLine(line, kValue);
      // Acts on the last paragraph, so it must come before the next NewLine; here it moves the
      // whole passport to a new page.
      if (decisionOnNextPage) doc_.PageBreakBeforeLast();
      QString when = QStringLiteral("   ") + ShortDate(p_.InputDate());
      if (!p_.ECGTimeStr().empty()) when += QStringLiteral("  ") + FromAnsi(p_.ECGTimeStr());
      doc_.Then(when, kLabel);
    });
    Guarded([&] {
      doc_.NewLine(QStringLiteral("№") + Num(p_.PacientNum()) + QStringLiteral(" ") + FromAnsi(p_.FIO()), kValue);
      WriteBirthAgeSex(doc_, p_, {QStringLiteral(", год рожд."), QStringLiteral(", возр."), QStringLiteral(", пол:")});
      Simulated();
    });
    Guarded([&] {
      // Leaves the lambda, not WriteFull. Without it a patient with neither policy nor address
      // would get an empty line.
      if (p_.PolicyNum().empty() && p_.Address().empty()) return;
      doc_.NewLine(QString(), kLabel);
      if (!p_.PolicyNum().empty()) {
        doc_.Then(QStringLiteral("№ полиса: "), kLabel);
        doc_.Then(FromAnsi(p_.PolicyNum()) + QStringLiteral(" .      "), kValue);
      }
      if (!p_.Address().empty()) {
        doc_.Then(QStringLiteral("Адрес: "), kLabel);
        doc_.Then(FromAnsi(p_.Address()), kValue);
      }
    });
    Guarded([&] {
      doc_.NewLine(QStringLiteral("конституция: "), kLabel);
      doc_.Then(Entry(ConstitutionNames(), p_.Constitution()), kValue);
      Pressure();
      const int med = p_.MedicamentCode();
      // The range is tested before the label is written, so code 0 or a code above 9 leaves no
      // label behind.
      if (med > 0 && med < 10) {
        doc_.Then(QStringLiteral("   принимает: "), kLabel);
        doc_.Then(Entry(MedicamentNames(), med), kValue);
      }
    });
    Diagnosis();
  }

 private:
  // An ECG of a simulated device says so beside the patient.
  void Simulated() {
    if (HasSimulatorMark(p_)) doc_.Then(QStringLiteral("   ") + FromAnsi(SimulatorMark()), kOutOfBand);
  }
  void Pressure() {
    if (p_.ADS() <= 0) return;
    doc_.Then(QStringLiteral("   АД:"), kLabel);
    doc_.Then(Num(p_.ADS()) + QStringLiteral("/") + Num(p_.ADD()), kValue);
  }
  // The name of a diagnosis code: the standard list for 1..22, the owner's own above 22.
  QString DiagnosisName(int code) const {
    const Tdia* list = code <= 22 ? src_.stdDiagns : src_.ownDiagns;
    // Both lists are indexed from 1: code 22 is the last standard entry and code 23 becomes entry
    // 1 of the own list. A null list is treated like a missing entry.
    const int i = code <= 22 ? code : code - 22;
    if (list == nullptr || !tdiag::InRange(i)) throw MissingEntry();
    return FromAnsi(OemToAnsiStr(list->texdia[i].Str()));
  }
  QString DiagnosisText(int code) const {
    if (code < 1) return {};
    QString t = DiagnosisName(code);
    const int days = p_.DaysAfterInfarct();
    // Just these two codes carry the days since the infarct: code 7 with 12 days adds " (12 дней)"
    // to the name.
    if ((code == 7 || code == 12) && days > 0) t += QStringLiteral(" (") + Num(days) + QStringLiteral(" дней)");
    return t.trimmed();
  }
  void Diagnosis() {
    Guarded([&] {
      doc_.NewLine(QStringLiteral("Диагноз(ы): "), kLabel);
      const int c1 = p_.DiagnosCode1(), c2 = p_.DiagnosCode2();
      // Stays in place when neither code is set, and also when the names found are blank. If a
      // lookup throws, this text is not written either and the line ends after its label, even
      // when the other code was valid.
      QString text = QStringLiteral(" обследование");
      if (c1 > 0 || c2 > 0) {
        const QString t1 = DiagnosisText(c1);
        // A second code equal to the first is dropped, so the same diagnosis is not printed twice.
        const QString t2 = (c2 > 0 && c2 != c1) ? DiagnosisText(c2) : QString();
        if (!t1.isEmpty() && !t2.isEmpty()) text = t1 + QStringLiteral(", ") + t2;
        else if (!t1.isEmpty() || !t2.isEmpty()) text = t1 + t2;
      }
      doc_.Then(text, kValue);
    });
  }

  RichDocument& doc_;
  const ReportSources& src_;
  const TPacientInfo& p_;
};

// Appends nothing for a null or empty stream. The view covers the bytes by length, without a copy
// or a need for a terminating zero; `sheet` should be the one the report is shown with, as the
// text read refers to its style numbers.
void AppendDoctorDecision(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet) {
  if (src.doctorDecision == nullptr || src.doctorDecision->empty()) return;
  const auto& bytes = *src.doctorDecision;
  const RtfReadResult read =
      ReadRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), sheet);
  doc.Append(read.document);
}

}  // namespace

void WriteMeasurementSummary(RichDocument& doc, const ReportSources& src, bool compact, bool withNorm,
                             bool highlight) {
  Summary(doc, src, compact, withNorm, highlight).Write();
}

void WriteMainConclusion(RichDocument& doc, const ReportSources& src) { WriteList(doc, src.mainConclusion); }
void WriteDynamicsConclusion(RichDocument& doc, const ReportSources& src) { WriteList(doc, src.dynamics); }
void WriteRecommendations(RichDocument& doc, const ReportSources& src) { WriteList(doc, src.recommendations); }

void WriteReportCaption(RichDocument& doc, const ReportSources& src) {
  doc.NewLine(QStringLiteral("\"") + FromAnsi(src.longCaption) + QStringLiteral("\"") + QString(16, u' '), kCaption,
              kRightPara);
}

// Appends strictly in reading order, so the sequence of calls is the layout of the report.
// `decisionOnNextPage` has an effect just with a full passport; the album starts its description
// on a new page by itself.
void WriteReport(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet, bool withPassport,
                 bool decisionOnNextPage, bool album, bool decisionNotPrinted, bool doctorDecision) {
  if (withPassport) {
    Passport passport(doc, src);
    if (album) passport.WriteAlbum();
    else passport.WriteFull(decisionOnNextPage);
  }
  if (album) {
    doc.NewLine(QStringLiteral("  ОПИСАНИЕ"), kHeading, kHeadingPara);
    doc.PageBreakBeforeLast();
  }
  // The album flag is passed as `withNorm`, which switches the summary from running lines to one
  // value per line. Highlighting is off in the printed report.
  WriteMeasurementSummary(doc, src, true, album, false);
  if (!decisionNotPrinted) {
    doc.NewLine(QString(), kLabel);
    // The same flag chooses the heading and the source below it, so the two must stay in step. The
    // heading is written even when the chosen conclusion is empty.
    const QString words = (doctorDecision ? QStringLiteral("ВРАЧЕБНОЕ") : QStringLiteral("КОМПЬЮТЕРНОЕ")) +
                          QStringLiteral(" ЗАКЛЮЧЕНИЕ");
    if (album) doc.NewLine(QStringLiteral("  ") + words, kHeading, kHeadingPara);
    else doc.NewLine(QString(25, u' ') + words, kLabel, kHeadingPara);
    if (doctorDecision) AppendDoctorDecision(doc, src, sheet);
    else WriteMainConclusion(doc, src);
  }
  // WriteList copes with a null or empty list; the test here keeps the blank separator line from
  // being written for nothing.
  if (src.dynamics != nullptr && !src.dynamics->empty()) {
    doc.NewLine(QString(), kLabel);
    WriteDynamicsConclusion(doc, src);
  }
  if (src.screening) {
    doc.NewLine(QString(), kLabel);
    doc.NewLine(QStringLiteral("Скрининг: "), kScreeningLabel);
    // An urgency outside 0..6 leaves the screening label without a name instead of reading past
    // the table.
    if (src.cito >= 0 && src.cito < static_cast<int>(ScreeningNames.size()))
      doc.Then(QString::fromUtf8(ScreeningNames[static_cast<std::size_t>(src.cito)]), kHeading);
  }
  if (album) {
    doc.NewLine(QString(), kLabel);
    doc.NewLine(QStringLiteral("  КОММЕНТАРИЙ"), kHeading, kHeadingPara);
  }
}

}  // namespace veltrum::ui
