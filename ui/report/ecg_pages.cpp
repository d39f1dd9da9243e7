// The ECG page drawer and the three page builders that share it.
#include "ui/report/ecg_pages.h"

#include <algorithm>
#include <cmath>

#include "archive/glob.h"
#include "archive/simulator_mark.h"
#include "archive/verification_passport.h"
#include "measurement/common/analysis_arrays.h"
#include "ui/report/ecg_page_geometry.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

// Reads whatever metrics are installed at the moment of the call, so the target's metrics must be
// set first, as PreparePrinter does.
PrinterFrame CurrentPrinterFrame(PageOrientation orientation) {
  return {PrinterDpiX(), PrinterDpiY(), PrinterPageHeightMm(), orientation};
}

// Copies rows 1 and 2 into a value of its own, so pages drawn later don't depend on the shared
// analysis arrays. Row 0 stays empty to keep the 1-based row numbers. x6[row][41] is not filled
// and keeps its initial 0, because BeatLabels reads x6 at k + 1 and k can reach 40.
BeatRows BeatRowsOfAnalysis() {
  const AnalysisArrays& a = Arrays();
  BeatRows b;
  for (int r = 1; r <= 2; ++r) {
    const auto row = static_cast<std::size_t>(r);
    b.cikl[row] = a.Cikl[r];
    for (int k = 0; k <= 40; ++k) b.rr[row][static_cast<std::size_t>(k)] = a.RR[r][k];
    for (int k = 1; k <= 40; ++k) b.x6[row][static_cast<std::size_t>(k)] = a.X6[r][k];
  }
  return b;
}

namespace {

constexpr int kLongRowSamples = 2500;
constexpr int kTestRowSamples = 1250;
constexpr int kTestRows = 3;  // the test recordings hold three rows whatever the long-lead type

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);

// The 12 rows a page draws from, 1-based like the examination's arrays; reads outside them are 0.
class PageSamples {
 public:
  // One flat block of zeros: lead L, sample S sits at (L - 1) * 2700 + S - 1, so lead 2, sample 1
  // is element 2700. Samples a recording doesn't supply stay 0 and are drawn on the baseline.
  PageSamples() : rows_(12 * kRow, 0) {}
  int At(int lead, int sample) const {
    if (lead < 1 || lead > 12 || sample < 1 || sample > kRow) return 0;
    return rows_[static_cast<std::size_t>((lead - 1) * kRow + sample - 1)];
  }
  // Unlike At, this does no range check: the caller must keep lead in 1..12 and sample in 1..2700.
  void Set(int lead, int sample, int v) { rows_[static_cast<std::size_t>((lead - 1) * kRow + sample - 1)] = v; }

 private:
  static constexpr int kRow = 2700;
  std::vector<int> rows_;
};

// Copies the chosen recording into one common layout, so the drawing code reads the three kinds
// alike. The filtered option matters for the main ECG alone.
PageSamples SamplesOf(TPacientInfo& exam, const EcgPageOptions& o) {
  PageSamples s;
  switch (o.kind) {
    case EcgDataKind::MainEcg: {
      const tarr& t = o.filtered ? exam.T_With_Filter() : exam.T_WithOut_Filter();
      for (int l = 1; l <= 12; ++l)
        for (int i = 1; i <= 2700; ++i) s.Set(l, i, t[l][i]);
      break;
    }
    case EcgDataKind::LongLead: {
      const int rows = exam.LongLeadType() == 2 ? 9 : 3;
      // The long-lead rows lie one after another in a single 1-based array: row 2 starts at 1 *
      // 2500 + 1 = 2501, and row 9 ends at 22500. Samples 2501..2700 of the page rows stay 0.
      for (int r = 1; r <= rows; ++r)
        for (int i = 1; i <= kLongRowSamples; ++i) s.Set(r, i, exam.FLongECG()[(r - 1) * kLongRowSamples + i]);
      break;
    }
    case EcgDataKind::TestRecordings:
      for (int r = 1; r <= kTestRows; ++r)
        for (int i = 1; i <= kTestRowSamples; ++i) s.Set(r, i, exam.FTestECG()[r][i]);
      break;
  }
  return s;
}

// The default number format drops trailing zeros, so 25.0 prints as "25".
QString SpeedText(double speed) { return QString::number(speed); }

// The tail of the header line; it is empty for the main ECG. A lead or type number outside its
// name table gives an empty name instead of an out-of-range read, and long-lead types other than 1
// and 2 are titled 30 seconds.
QString KindText(TPacientInfo& exam, EcgDataKind kind) {
  if (kind == EcgDataKind::LongLead) {
    const int reg = exam.LongLeadReg();
    const QString name = LeadNames().InRange(reg) ? FromAnsi(LeadNames()[reg].Str()) : QString();
    const int type = exam.LongLeadType();
    const QString length = type == 1 ? QStringLiteral(" 1 мин") : type == 2 ? QStringLiteral(" 3 мин") : QStringLiteral(" 30 сек");
    return QStringLiteral(" Длит. ") + name + length;
  }
  if (kind == EcgDataKind::TestRecordings) {
    const int type = exam.TestECGType();
    return QStringLiteral(" ") + (AdditLeadNames().InRange(type) ? FromAnsi(AdditLeadNames()[type]) : QString());
  }
  return {};
}

// Draws one page and is then discarded. It keeps references to the exam, beats, options and
// printer frame, so these must outlive the call to Draw. The scales and the sample window are
// fixed at construction; the packing, the used height and the page pointer are set by Draw, and
// the private drawing steps rely on them.
class PageDrawer {
 public:
  PageDrawer(TPacientInfo& exam, const BeatRows& beats, const EcgPageOptions& o, const PrinterFrame& printer,
             bool twoColumns)
      : exam_(exam), beats_(beats), o_(o), printer_(printer), two_(twoColumns),
        landscape_(printer.orientation == PageOrientation::Landscape), samples_(SamplesOf(exam, o)),
        n_(SamplesPerColumn(landscape_, twoColumns)), start_(WindowStart(n_, o.fromEnd)),
        pps_(PixelsPerSample(printer.dpiX, o.speed)), ppu_(PixelsPerUnit(printer.dpiY, o.gainOption)),
        top_(MmY(TraceTopMm(o.withHeader))), widthMm_(PageWidthMm(landscape_, twoColumns)) {}

  // Packs the leads first, because the page height is known only from the packed columns, then
  // creates the page and draws from back to front: grid, divider, traces, then text and the
  // calibration pulse.
  std::shared_ptr<const PageDrawing> Draw(PageLeadLists& lists, EcgPageInfo* info) {
    const LeadSamples x = [this](int lead, int i) { return samples_.At(lead, i); };
    const double drawable = MmY(UsableHeightMm(printer_.pageHeightMm, o_.withHeader));
    for (int c = 0; c < 2; ++c) {
      // Each column takes the leads that fit the drawable height and hands the others back through
      // restLeads. Baselines are measured from top_, which Traces and Captions add again.
      packing_[c] = PackColumn(lists.pageLeads[static_cast<std::size_t>(c)], x, start_, n_, ppu_, MmY(kLeadGapMm),
                               top_, drawable);
      lists.restLeads[static_cast<std::size_t>(c)] = packing_[c].rest;
    }
    // The taller column sets the height for both, so the grid, the divider and the time scale
    // share one bottom edge.
    used_ = two_ ? std::max(packing_[0].height, packing_[1].height) : packing_[0].height;
    const int width = MmToPx(widthMm_, printer_.dpiX);
    // Header band plus used height, at least 1 pixel so that a page without leads still has a
    // valid size.
    const int height = std::max(1, static_cast<int>(std::lround(MmY(HeaderBandMm(o_.withHeader)) + used_)));
    auto d = std::make_shared<PageDrawing>(width, height, printer_.dpiX);
    // A borrowed pointer for the drawing steps; d keeps the page alive while they run.
    page_ = d.get();
    if (o_.withHeader) Header();
    Grid();
    if (two_) page_->Line({n_ * pps_, top_}, {n_ * pps_, top_ + used_}, Pen(Qt::black, 0.5));
    const CaptionSamples captions = CaptionSamplesOfPage();
    for (int c = 0; c < (two_ ? 2 : 1); ++c) {
      Traces(c);
      if (o_.kind == EcgDataKind::MainEcg) Captions(c, captions);
      if (o_.hrRrMode != kNoBeatLabels) BeatLabels(c);
    }
    TimeScale();
    CalibrationPulse();
    if (info != nullptr) {
      info->leads = {packing_[0].drawn, two_ ? packing_[1].drawn : std::vector<int>{}};
      info->samples = n_;
    }
    return d;
  }

 private:
  // Rounds to whole pixels, for the page size: 190 mm at 600 dpi is 4488.19, so 4488. MmX and MmY
  // keep the fraction, so positions don't gather rounding errors.
  static int MmToPx(double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); }
  double MmX(double mm) const { return mm * printer_.dpiX / 25.4; }
  double MmY(double mm) const { return mm * printer_.dpiY / 25.4; }
  DrawPen Pen(const QColor& color, double mm) const { return {color, MmX(mm)}; }
  // Shift in samples that places a column: sample v of the window lies at (offset + v) * pps_.
  // With -1, the first column's v = 1 falls on x = 0; with n_, the second column's v = 1 falls one
  // sample right of the divider at n_ * pps_. Traces, captions and beat labels must all use it to
  // stay aligned.
  double ColumnOffset(int c) const { return c == 0 ? -1 : n_; }
  bool OneRowRecording() const { return exam_.OO().Strok1 == 12; }

  // Builds the text line piece by piece, then sets the number flush right, 1 mm from the edge. The
  // number's left edge is needed afterwards as the limit for the simulator mark. The album option
  // drops the name but not the year or date.
  void Header() {
    const DrawFont courier{QStringLiteral("Courier New"), 12, true};
    QString text = QStringLiteral("1 mV  ") + SpeedText(o_.speed) + QStringLiteral(" мм/с  ");
    if (!o_.album) text += FromAnsi(exam_.FIO());
    if (BirthYearGiven(exam_.FIO(), exam_.BirthYear())) text += QStringLiteral(", г.р.") + QString::number(exam_.BirthYear());
    text += QStringLiteral("   ") + ShortDate(exam_.InputDate());
    if (!exam_.ECGTimeStr().empty()) text += QStringLiteral("  ") + FromAnsi(exam_.ECGTimeStr());
    text += KindText(exam_, o_.kind);
    page_->AddText({0, MmY(1)}, text, courier);
    const DrawFont arial{QStringLiteral("Arial"), 14};
    const QString number = QStringLiteral("№ ") + QString::number(exam_.PacientNum());
    const double numberLeft = page_->Width() - MmX(1) - page_->TextWidth(number, arial);
    page_->AddText({numberLeft, MmY(0.2)}, number, arial);
    if (HasSimulatorMark(exam_)) SimulatorMarkInHeader(page_->TextWidth(text, courier), numberLeft);
  }

  // Every page of a simulated device's ECG says so, whichever report it belongs to: the mark follows the
  // header line, in a smaller size where a long name leaves too little room before the number.
  void SimulatorMarkInHeader(double textRight, double numberLeft) {
    const QString mark = FromAnsi(SimulatorMark());
    DrawFont font{QStringLiteral("Courier New"), 12, true};
    // The gap is measured once at size 12, so the left edge stays put while the font shrinks.
    // Shrinking stops at size 7, and the mark is written even if it is still too wide then.
    const double left = textRight + page_->TextWidth(QStringLiteral("  "), font);
    while (font.size > 7 && left + page_->TextWidth(mark, font) > numberLeft - MmX(1)) font.size -= 1;
    // Moves a smaller font down by the difference in text height, so the bottom of the mark stays
    // level with the size 12 header line.
    page_->AddText({left, MmY(1) + page_->TextHeight({font.name, 12, true}) - page_->TextHeight(font)}, mark, font);
  }

  void Grid() {
    const double pen = GridPenWidth(printer_.dpiY);
    const int speed = static_cast<int>(o_.speed);
    // Whole millimetres only: the last horizontal line lies at or above the bottom of the used
    // height.
    const int rows = static_cast<int>(std::floor(used_ / MmY(1)));
    const int cols = static_cast<int>(std::floor(widthMm_));
    const double bottom = top_ + used_;
    // Shade of line i: 2 for a vertical line at each full second, 1 for each fifth line, 0 for the
    // others. At 25 mm/s, verticals 0, 25 and 50 are black, 5 and 10 gray, 1 to 4 silver;
    // horizontal lines are never black. The speed > 0 test guards the remainder against division
    // by zero.
    const auto colour = [&](int i, bool vertical) {
      if (vertical && speed > 0 && i % speed == 0) return 2;
      return i % 5 == 0 ? 1 : 0;
    };
    const QColor colours[] = {kSilver, kGray, Qt::black};
    for (int shade = 0; shade < 3; ++shade) {  // lighter lines first, so darker ones lie on top
      for (int i = 0; i <= rows; ++i)
        if (colour(i, false) == shade) page_->Line({0, top_ + i * MmY(1)}, {double(page_->Width()), top_ + i * MmY(1)}, {colours[shade], pen});
      for (int i = 0; i <= cols; ++i)
        if (colour(i, true) == shade) page_->Line({i * MmX(1), top_}, {i * MmX(1), bottom}, {colours[shade], pen});
    }
  }

  // Draws n_ - 1 points per lead, from sample start_ + 1 on. Page y grows downwards, so the sample
  // is subtracted from the baseline and positive deflections point up.
  void Traces(int c) {
    const ColumnPacking& col = packing_[c];
    for (std::size_t k = 0; k < col.drawn.size(); ++k) {
      std::vector<QPointF> points;
      points.reserve(static_cast<std::size_t>(n_));
      for (int v = 1; v <= n_ - 1; ++v)
        points.emplace_back((ColumnOffset(c) + v) * pps_,
                            top_ + col.baselines[k] - samples_.At(col.drawn[k], start_ + v) * ppu_);
      page_->AddPolyline(std::move(points), Pen(Qt::black, 0.25));
    }
  }

  // Looks for the place of the captions once per page, in lead II for row 1 and in aVF for row 2,
  // so that captions of the same row line up. A one-row recording has no second row to search and
  // passes -1.
  CaptionSamples CaptionSamplesOfPage() const {
    if (o_.kind != EcgDataKind::MainEcg) return {};
    const int fall1 = FindCaptionFall([this](int i) { return samples_.At(kLeadII, i); }, start_);
    const int fall2 = OneRowRecording() ? -1 : FindCaptionFall([this](int i) { return samples_.At(kLeadAVF, i); }, start_);
    return CaptionSamplesOf(fall1, fall2);
  }

  void Captions(int c, const CaptionSamples& captions) {
    const DrawFont font{QStringLiteral("Courier New"), 12, true};
    const ColumnPacking& col = packing_[c];
    for (std::size_t k = 0; k < col.drawn.size(); ++k) {
      const int lead = col.drawn[k];
      // In a one-row recording the column decides which caption position applies; otherwise it is
      // the lead's own recording row.
      const int row = OneRowRecording() ? c + 1 : RowOfLead(lead);
      const int p = std::max(1, row == 1 ? captions.row1 : captions.row2);
      const QString name = FromAnsi(LeadNames()[lead].Str());
      const double textWidth = page_->TextWidth(name, font);
      // Number of samples the name covers, cut so that p + w stays within the record. A name 60
      // pixels wide at 12 pixels per sample covers 5.
      const int w = std::min(static_cast<int>(textWidth / pps_), kEcgRecordSamples - p);
      int highest = samples_.At(lead, p);
      // The caption must clear the highest sample anywhere under its width, not just the one at
      // its left edge.
      for (int i = p; i <= p + w; ++i) highest = std::max(highest, samples_.At(lead, i));
      const double y = top_ + col.baselines[k] - highest * ppu_ - MmY(kCaptionLiftMm);
      page_->AddText({(ColumnOffset(c) + p - start_) * pps_, y}, name, font);
    }
  }

  void BeatLabels(int c) {
    // Row 0 means that no recording row fits the leads drawn in this column, so it gets no labels.
    const int row = BeatLabelRow(packing_[c].drawn, OneRowRecording());
    if (row == 0) return;
    const auto r = static_cast<std::size_t>(row);
    const DrawFont font{QStringLiteral("Arial"), 8};
    // The count comes from the analysis and may exceed the 40 stored cycles, hence the second
    // bound.
    for (int k = 1; k <= beats_.cikl[r] && k <= 40; ++k) {
      const QString text = BeatLabelText(beats_.rr[r][static_cast<std::size_t>(k)], o_.hrRrMode);
      // The label of cycle k ends at the QRS onset of cycle k + 1. For k = 40 this reads the zero
      // pad, and an anchor of 0 fails the test below for any window start of 0 or more.
      const int anchor = beats_.x6[r][static_cast<std::size_t>(k + 1)];
      const double tw = page_->TextWidth(text, font);
      // Draws the label only if its whole width lies right of the window start and its anchor
      // inside the window. With a label 60 pixels wide at 12 pixels per sample, the anchor must be
      // more than 5 samples past start_.
      if (anchor - tw / pps_ > start_ && anchor < start_ + n_)
        page_->AddText({(anchor + ColumnOffset(c) - start_) * pps_ - tw + 2, top_}, text, font);
    }
  }

  void TimeScale() {
    const DrawFont font{QStringLiteral("Courier New"), 10, true};
    const double y = top_ + used_;
    page_->AddText({1, y}, QStringLiteral("сек"), font);
    // Set for long leads of type 1 and up, which include those KindText titles 1 and 3 minutes;
    // type 0 keeps the plain scale.
    const bool doubled = o_.kind == EcgDataKind::LongLead && exam_.LongLeadType() >= 1;
    for (const TimeLabel& l : TimeScaleLabels(widthMm_, two_, o_.fromEnd, n_, doubled))
      page_->AddText({l.sample * pps_ - 1 - page_->TextWidth(l.text, font), y}, l.text, font);
  }

  // The pulse is 100 sample units high, scaled by the same ppu_ as the traces, so it changes with
  // the gain option as they do. It takes up the first 3 mm at the left edge, raised between 1 and
  // 2 mm.
  void CalibrationPulse() {
    const double low = top_ + 100 * ppu_;
    page_->AddPolyline({{0, low}, {MmX(1), low}, {MmX(1), top_}, {MmX(2), top_}, {MmX(2), low}, {MmX(3), low}},
                       Pen(Qt::black, 0.5));
  }

  TPacientInfo& exam_;
  const BeatRows& beats_;
  const EcgPageOptions& o_;
  const PrinterFrame& printer_;
  bool two_, landscape_;
  PageSamples samples_;
  int n_, start_;
  double pps_, ppu_, top_, widthMm_;
  ColumnPacking packing_[2];
  double used_ = 0;
  PageDrawing* page_ = nullptr;
};

// Bit n selects lead n and bit 0 is ignored; the result is in ascending order. Mask 910 = 2 + 4 +
// 8 + 128 + 256 + 512 gives leads 1, 2, 3, 7, 8, 9.
std::vector<int> LeadsOfMask(std::uint16_t mask) {
  std::vector<int> leads;
  for (int n = 1; n <= 12; ++n)
    if (mask & (1u << n)) leads.push_back(n);
  return leads;
}

// Shared by the test and long-lead pages, which have one column and no beat labels, so an empty
// BeatRows is enough. The temporary lives until the drawing call has returned, as the drawer's
// reference to it needs.
EcgPageInfo AddOnePage(RichDocument& doc, TPacientInfo& exam, const EcgPageOptions& o, const PrinterFrame& printer,
                       std::vector<int> leads) {
  PageLeadLists lists;
  lists.pageLeads[0] = std::move(leads);
  EcgPageInfo info;
  doc.AddPicture(DrawEcgPage(exam, BeatRows{}, o, printer, false, lists, &info));
  return info;
}

}  // namespace

std::shared_ptr<const PageDrawing> DrawEcgPage(TPacientInfo& exam, const BeatRows& beats, const EcgPageOptions& o,
                                               const PrinterFrame& printer, bool twoColumns, PageLeadLists& lists,
                                               EcgPageInfo* info) {
  return PageDrawer(exam, beats, o, printer, twoColumns).Draw(lists, info);
}

std::vector<EcgPageInfo> AddEcgPages(RichDocument& doc, TPacientInfo& exam, const BeatRows& beats,
                                     std::uint16_t mask1, std::uint16_t mask2, const EcgPageOptions& o,
                                     const PrinterFrame& printer) {
  constexpr std::uint16_t kDefaultFirst = 910, kDefaultSecond = 7280;
  // The defaults apply only when both masks are 0. A single empty mask is kept: with mask1 = 0 and
  // mask2 set, the page has two columns and the left one is empty.
  if (mask1 == 0 && mask2 == 0) {
    mask1 = kDefaultFirst;
    mask2 = kDefaultSecond;
  }
  PageLeadLists lists;
  lists.pageLeads = {LeadsOfMask(mask1), LeadsOfMask(mask2)};
  std::vector<EcgPageInfo> pages;
  // What one page leaves over becomes the list of the next. The loop ends only because packing
  // takes leads off the lists, so each page must place at least one.
  while (!lists.pageLeads[0].empty() || !lists.pageLeads[1].empty()) {
    EcgPageInfo info;
    // The column count is decided anew for each page: once the second list has run out, the
    // remaining leads of the first get one-column pages.
    doc.AddPicture(DrawEcgPage(exam, beats, o, printer, !lists.pageLeads[1].empty(), lists, &info));
    pages.push_back(info);
    lists.pageLeads = lists.restLeads;
    lists.restLeads = {};
  }
  return pages;
}

EcgPageInfo AddTestEcgPage(RichDocument& doc, TPacientInfo& exam, bool withHeader, bool album,
                           const PrinterFrame& printer) {
  EcgPageOptions o;
  o.speed = 50;
  o.withHeader = withHeader;
  o.album = album;
  // The kind selects both the sample source and the title in the header. Options not set here keep
  // their defaults, which give gain option 0 and no beat labels.
  o.kind = EcgDataKind::TestRecordings;
  return AddOnePage(doc, exam, o, printer, {1, 2, 3});
}

EcgPageInfo AddLongLeadPage(RichDocument& doc, TPacientInfo& exam, bool withHeader, bool album,
                            const PrinterFrame& printer) {
  EcgPageOptions o;
  o.speed = 25;
  o.withHeader = withHeader;
  o.album = album;
  o.kind = EcgDataKind::LongLead;
  // The row count must match the one SamplesOf copies for this type; a row listed here but not
  // copied would print as a flat line.
  std::vector<int> rows = exam.LongLeadType() == 2 ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} : std::vector<int>{1, 2, 3};
  return AddOnePage(doc, exam, o, printer, std::move(rows));
}

}  // namespace veltrum::ui
