// TFrECGView: creation, properties, loading, speed, gain and scrolling.
#include "ui/trace/ecg_view.h"

#include <QDate>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "archive/pacient_info.h"
#include "archive/setup_colors.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/ini_profile.h"
#include "platform/rounding.h"
#include "ui/document/font_table.h"
#include "ui/document/text_conversion.h"
#include "ui/trace/trace_painting.h"

namespace veltrum::ui {
namespace {

// Holds the view's state and feeds its drawing. A loader sets the sampling rate, the duration and
// the lead mask, lets AllocLeadBuffers size the rows, copies samples in, then works out block
// ranges and picks the shown leads; that order matters because the offsets between traces are
// computed from the ranges. The setters of speed and gain limit the request, hand it to their
// underscore twins, which redraw without a signal, and then emit. Scroll range, row length and
// first sample all follow from speed, mode and lead length, so a change to one of these updates
// the range before the repaint.
constexpr int kSpacerWidth = 20;
constexpr int kDefaultBarWidth = 20;
constexpr int kLiveClip = 1000;  // live samples beyond ±999 are clipped here
constexpr int kTestRowLength = 1250;

}  // namespace

// Order matters here: CreateLayers needs FImage, UpdateScrollRange needs FScroll, and Init comes
// last because it colours the scroll strip and goes through SetFiltered, which tries to load and
// repaint.
TFrECGView::TFrECGView(QWidget* parent) : QWidget(parent) {
  setVisible(false);
  FImageFont = MakeFontForDpi(QStringLiteral("Tahoma"), 8, false, false, 96);
  FMeterFont = MakeFontForDpi(QStringLiteral("Tahoma"), 10, false, false, 96);
  for (int n = 1; n <= 12; ++n) FLeadsSetArr.push_back(n);
  // These are indexes 0..11 into the held leads, not lead numbers. FVisibleLeadsCount is still 0
  // at this point, so Baselines returns an empty list until a load fills the blocks.
  for (int i = 0; i < 12; ++i) FVisibleLeadsSetArr.push_back(i);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FScrollPanel = new QWidget(this);
  FScrollPanel->setFixedHeight(kScrollStripHeight);
  FScrollPanel->setAutoFillBackground(true);
  auto* strip = new QHBoxLayout(FScrollPanel);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  bvLeft = new QWidget(FScrollPanel);
  bvLeft->setFixedWidth(kSpacerWidth);
  bvRight = new QWidget(FScrollPanel);
  bvRight->setFixedWidth(kSpacerWidth);
  FScroll = new QScrollBar(Qt::Horizontal, FScrollPanel);
  FScroll->setAutoFillBackground(true);
  strip->addWidget(bvLeft);
  strip->addWidget(FScroll, 1);
  strip->addWidget(bvRight);
  FImage = new LayeredImage(this);
  FImage->setFont(FImageFont);
  column->addWidget(FScrollPanel);
  column->addWidget(FImage, 1);
  connect(FScroll, &QScrollBar::valueChanged, this, &TFrECGView::ECG_ScrollChange);
  CreateLayers();
  CreateSelectLeadMenu();
  UpdateScrollRange();
  Init();
}

TFrECGView::~TFrECGView() = default;

void TFrECGView::Init() {
  SetFiltered(true);
  const int w = ReadProfileInt(EcgIniPath(), "options", "LeadCaptionsBarWidth", kDefaultBarWidth);
  FLeadCaptionsBarWidth = w >= 10 && w <= 60 ? w : kDefaultBarWidth;
  QPalette pal = FScrollPanel->palette();
  pal.setColor(QPalette::Window, SetupColor(kBackgroundColor));
  FScrollPanel->setPalette(pal);
  FScroll->setPalette(pal);
}

// ---- Properties ----

void TFrECGView::SetFrequency(std::uint16_t v) {
  if (v == FFrequency) return;
  FFrequency = v;
  // While active, the rows are rebuilt at once and come back zeroed, so samples have to be loaded
  // after this call. While inactive the value waits for the next allocation.
  if (FActive) AllocLeadBuffers();
}

void TFrECGView::SetSeconds(double v) {
  if (v == FSeconds) return;
  FSeconds = v;
  if (FActive) AllocLeadBuffers();
}

// Asking for true while already active does nothing, so taking over a new widget size needs a pass
// through false first; BeginUpdate and EndUpdate of this class make exactly that pass.
void TFrECGView::SetActive(bool v) {
  if (!v) {
    FActive = false;
    return;
  }
  if (FActive) return;
  FActive = true;
  FImage->BeginUpdate();
  // The image must exist before the rest: the grid, the button places and the measuring lines all
  // take their size from it, and ApplyMeter returns early without it.
  FImage->Bitmap() = QImage(FImage->size(), QImage::Format_RGB32);
  FImage->Bitmap().fill(SetupColor(kBackgroundColor));
  BuildGridBitmap();
  _Repaint();
  DrawGainButtons(false, false, false);
  DrawScaleButtons(false, false, false);
  DrawLeadSelectButton(false);
  ApplyMeter();
  FImage->EndUpdate();
}

void TFrECGView::SetScale(TScale s) {
  _SetScale(LimitScale(s, FECGGraphMode, ModeECG, FFrequency));
  // A long lead's speed follows its data whatever was asked; that fires no event.
  if (FActive && ModeECG != 1) emit OnScaleChanged();
}

void TFrECGView::SetScanning(TScanning g) {
  _SetScanning(LimitScanning(g, FVisibleLeadsCount));
  if (FActive) emit OnScanningChanged();
}

double TFrECGView::CalcCentimetrWidth(int AreaWidth, TECGGraphMode mode) const {
  // The ui:: prefix is required, since the member's own name hides the free function of the same
  // name.
  return ui::CalcCentimetrWidth(AreaWidth, FLeadCaptionsBarWidth, mode);
}

double TFrECGView::CurrentD() const { return CalcCentimetrWidth(ImageWidth(), FECGGraphMode); }

double TFrECGView::DotsPerCentimeter() {
  FScreenScale = CurrentD();
  FScreenVertScale = FScreenScale;
  return FScreenScale;
}

void TFrECGView::SetECGGraphMode(TECGGraphMode m) {
  if (m == FECGGraphMode) return;
  FECGGraphMode = m;
  // The range comes before the repaint, because the first sample drawn depends on the scroll
  // position and the new mode may lower its maximum.
  UpdateScrollRange();
  bvLeft->setVisible(HasLeftBar(m));
  bvRight->setVisible(HasRightBar(m));
  _Repaint();
}

void TFrECGView::SetShowCSS_RR(TShowCSS_RR v) {
  FShowCSS_RR = v;
  _Repaint();
}

void TFrECGView::SetFiltered(bool v) {
  FFiltered = v;
  LoadMainECG();
  _Repaint();
}

void TFrECGView::SetShowComment(bool v) {
  FShowComment = v;
  _Repaint();
}

void TFrECGView::SetComments(const QString& v) {
  if (v == FComments) return;
  FComments = v;
  _Repaint();
}

void TFrECGView::SetVisibleLeadsSet(std::uint16_t mask) {
  // Leads that are not held are dropped from the request. With leads 1 to 3 held (mask 14) and
  // mask 4 asked for, only bit 2 matches, so the index list becomes {1}, the second row.
  mask &= FLeadsSet;
  FVisibleLeadsSet = mask;
  FVisibleLeadsSetArr.clear();
  // Both limits are needed: after an allocation of zero length the lead numbers are listed but
  // there are no rows to point at.
  for (std::size_t k = 0; k < FLeadsSetArr.size() && k < FECG_Data.size(); ++k)
    if (mask & (1u << FLeadsSetArr[k])) FVisibleLeadsSetArr.push_back(static_cast<int>(k));
  FVisibleLeadsCount = static_cast<int>(FVisibleLeadsSetArr.size());
  // The offsets belong to the set of shown leads and must be renewed before the repaint that uses
  // them.
  CalcLeadOffsets();
  _Repaint();
}

// ---- Loading ----

void TFrECGView::AllocLeadBuffers() {
  // Bit 0 stands for no lead, since lead numbers start at 1. Masking it out keeps this count equal
  // to the number of entries the loop over 1..15 adds below.
  FLeadsCount = std::popcount(static_cast<unsigned>(FLeadsSet & 0xFFFE));
  // For example, 250 samples a second over 5.2 seconds give rows of 1300 samples; a negative
  // product gives 0.
  FLeadLength = std::max(RoundHalfEven(FFrequency * FSeconds), 0);
  // The scroll range follows the new length at once: left at the old one, a longer recording could
  // not be scrolled to its end (and a shorter one would be scrolled past it).
  UpdateScrollRange();
  FECG_Data.clear();
  FBlocks.clear();
  FLeadsSetArr.clear();
  for (int n = 1; n <= 15; ++n)
    if (FLeadsSet & (1u << n)) FLeadsSetArr.push_back(n);
  if (FLeadsCount == 0 || FLeadLength == 0) return;
  FECG_Data.assign(static_cast<std::size_t>(FLeadsCount), std::vector<std::int16_t>(FLeadLength, 0));
  // One block record per row, in the same order: CalcBlockMinMax and CalcLeadOffsets index both
  // vectors with the same number.
  FBlocks.assign(static_cast<std::size_t>(FLeadsCount), LeadBlocks{});
}

void TFrECGView::LoadMainECG() {
  // Only the twelve buffers of a main ECG take the examination's leads; a long lead or a test held
  // now keeps its rows.
  if (_pi == nullptr || ModeECG != 0 || FECG_Data.size() != 12) return;
  const tarr& t = FFiltered ? _pi->T_With_Filter() : _pi->T_WithOut_Filter();
  // The copy stops at the shorter of the row and the examination's buffer. The source counts leads
  // and samples from 1, the rows from 0, hence the shifted indexes below.
  const int n = std::min<int>(FLeadLength, ECGBufLen);
  for (int lead = 1; lead <= 12; ++lead)
    for (int k = 0; k < n; ++k) FECG_Data[lead - 1][k] = t[lead][k + 1];
}

void TFrECGView::LoadLongLead(TPacientInfo& pi) {
  ModeECG = 1;
  AddECGLead = pi.LongLeadReg() >= 1 && pi.LongLeadReg() <= 12 ? static_cast<std::uint8_t>(pi.LongLeadReg()) : 2;
  // The recording is cut into rows of 2500 samples: 250 × 10 s or 125 × 20 s. Three rows make 30 s
  // or 1 min, nine rows make 3 min.
  int rows = 3;
  const char* suffix = " длит.30 сек(3строки*10сек)";
  if (pi.LongLeadType() == 0) {
    SetFrequency(250);
    SetSeconds(10.0);
  } else {
    SetFrequency(125);
    SetSeconds(20.0);
    if (pi.LongLeadType() == 1) {
      suffix = " длит.1 мин(3строки*20сек)";
    } else {
      rows = 9;
      suffix = " длит.3 мин(9строк*20сек)";
    }
  }
  // The suffix is appended to the present comment, so the caller must have set a fresh one first,
  // as GetNeedDataFromPacient does; otherwise suffixes would pile up.
  SetComments(FComments + QString::fromUtf8(suffix));
  // The rows pose as leads 1, 2, 3 and so on: 14 sets bits 1 to 3 and 1022 sets bits 1 to 9.
  FLeadsSet = rows == 3 ? 14 : 1022;
  AllocLeadBuffers();
  const TLongECG& src = pi.FLongECG();
  // The counter runs on from row to row, so each row continues in time where the previous one
  // ended. Once it leaves the source's range it stops advancing and the rest is filled with zeros.
  int next = 1;
  for (auto& row : FECG_Data)
    for (auto& v : row) v = TLongECG::InRange(next) ? src[next++] : std::int16_t{0};
}

void TFrECGView::LoadTestECG(TPacientInfo& pi) {
  ModeECG = 2;
  const int type = pi.TestECGType();
  AddECGLead = static_cast<std::uint8_t>(type);
  if (type >= 1 && type <= 6) SetComments(FComments + QStringLiteral(" ") + FromAnsi(AdditLeadNames()[type]));
  // With a positive TestNeb, types 5 and 6 are stored as 50 and 60, so readers of AddECGLead must
  // expect these values besides the plain type.
  if (pi.TestNeb() > 0 && (type == 5 || type == 6)) AddECGLead = static_cast<std::uint8_t>(type * 10);
  SetFrequency(250);
  SetSeconds(5.0);
  // Three rows as leads 1 to 3, each 250 × 5 = 1250 samples, which equals kTestRowLength.
  FLeadsSet = 14;
  AllocLeadBuffers();
  const TTestECG& src = pi.FTestECG();
  for (std::size_t i = 0; i < FECG_Data.size() && i < 3; ++i) {
    auto& row = FECG_Data[i];
    for (int k = 0; k < static_cast<int>(row.size()) && k < kTestRowLength; ++k)
      row[k] = src[static_cast<int>(i) + 1][k + 1];
  }
}

void TFrECGView::GetNeedDataFromPacient(TPacientInfo& pi, std::uint8_t datatype) {
  SetComments(QStringLiteral("№ ") + QString::number(pi.PacientNum()) + QStringLiteral(" от ") +
              ShortDate(pi.InputDate()));
  oo = pi.OO();
  // Only the address is kept, and SetFiltered reads through it later to reload, so the examination
  // must outlive its use by this view.
  _pi = &pi;
  switch (datatype) {
    case 1: {
      ModeECG = 0;
      SetFrequency(250);
      static constexpr double kSecondsOfType[] = {4.0, 10.0, 5.2, 5.0};
      const int type = oo.ecg_type;
      // A type outside 0..3 falls back to 10 seconds instead of indexing past the table.
      SetSeconds(type >= 0 && type <= 3 ? kSecondsOfType[type] : 10.0);
      FLeadsSet = kAllLeadsMask;
      AllocLeadBuffers();
      LoadMainECG();
      break;
    }
    case 2: LoadLongLead(pi); break;
    case 3: LoadTestECG(pi); break;
    default: return;  // nothing loaded; the old buffers stay
  }
  // The ranges come first: SetVisibleLeadsSet computes the trace offsets from them.
  CalcBlockMinMax();
  SetVisibleLeadsSet(FLeadsSet);
}

void TFrECGView::GetNeedDataArray(const std::array<std::vector<std::int16_t>, 12>& p, std::int16_t LeadsMask) {
  // Deactivating first keeps the setters below from reallocating and redrawing with half of the
  // new values.
  SetActive(false);
  SetComments(QStringLiteral("Проверка связи"));
  SetFrequency(250);
  FLeadsSet = static_cast<std::uint16_t>(LeadsMask);
  const int H = static_cast<int>(p[0].size()) - 1;  // the highest index of the first array
  // The duration is rounded to tenths of a second. With H = 1240, 4.96 s becomes 5.0 s and rows
  // hold 1250 samples, so the last ten positions are padded. An empty first array gives 0 seconds
  // and no rows.
  SetSeconds(H > 0 ? RoundHalfEven(H / 250.0 * 10) / 10.0 : 0.0);
  AllocLeadBuffers();
  std::size_t next = 0;
  for (int n = 1; n <= 12 && next < FECG_Data.size(); ++n) {
    // The row counter advances only for leads in the mask, which keeps the rows in the same
    // ascending order as FLeadsSetArr.
    if (!(FLeadsSet & (1u << n))) continue;
    const std::vector<std::int16_t>& src = p[n - 1];
    std::vector<std::int16_t>& dst = FECG_Data[next++];
    // Samples 0 .. H − 1 are taken; the positions after them repeat the last one taken.
    const int taken = std::min<int>(H, static_cast<int>(src.size()));
    std::int16_t last = 0;
    for (int k = 0; k < static_cast<int>(dst.size()); ++k) {
      if (k < taken) last = static_cast<std::int16_t>(std::clamp<int>(src[k], -kLiveClip, kLiveClip));
      dst[k] = last;
    }
  }
  CalcBlockMinMax();
  SetVisibleLeadsSet(static_cast<std::uint16_t>(LeadsMask));
}

void TFrECGView::CalcBlockMinMax() {
  for (std::size_t i = 0; i < FECG_Data.size(); ++i) FBlocks[i] = ui::CalcBlockMinMax(FECG_Data[i]);
}

void TFrECGView::CalcLeadOffsets() {
  std::vector<const LeadBlocks*> shown;
  for (int idx : FVisibleLeadsSetArr) shown.push_back(&FBlocks[static_cast<std::size_t>(idx)]);
  ax = ui::CalcLeadOffsets(shown);
}

int TFrECGView::TextHeight() const { return QFontMetrics(FImageFont).height(); }

std::vector<int> TFrECGView::Baselines() const {
  // Without shown leads there is no first index to read below.
  if (FVisibleLeadsCount == 0) return {};
  const double D = CurrentD();
  // The first shown lead's mean is passed along with the offsets to place the traces in the image.
  const int firstMean = FBlocks[static_cast<std::size_t>(FVisibleLeadsSetArr[0])].avr;
  return CalcBaselines(ax, firstMean, ImageHeight(), TextHeight(), PixelsPerUnit(D, FScanning), D);
}

// ---- Speed, gain and scrolling ----

void TFrECGView::_SetScale(TScale s) {
  if (s == FScale) return;
  FScale = s;
  DrawScaleButtons(false, false, false);
  // Speed changes how much paper the recording takes, so the range is corrected before the traces
  // are drawn from the scroll position.
  UpdateScrollRange();
  _Repaint();
  // The readout depends on the speed, so it is recomputed at the last pointer position although
  // the pointer has not moved.
  DrawMeterText(OldPos4Text.x(), OldPos4Text.y());
}

void TFrECGView::_SetScanning(TScanning g) {
  if (g == FScanning) return;
  FScanning = g;
  DrawGainButtons(false, false, false);
  _Repaint();
  DrawMeterText(OldPos4Text.x(), OldPos4Text.y());
}

void TFrECGView::_SetScrollPos(int ScrollPos) {
  if (ModeECG != 0) return;
  {
    // Blocking the bar's signal avoids a second repaint through ECG_ScrollChange and keeps
    // OnScrollChange silent, so linked views do not answer each other.
    const QSignalBlocker quiet(FScroll);
    FScroll->setValue(ScrollPos);
  }
  _Repaint();
}

void TFrECGView::IncraseScale() {
  if (FScale != hs100) SetScale(static_cast<TScale>(FScale + 1));
}

void TFrECGView::DecraseScale() {
  if (FScale > hs12_5) SetScale(static_cast<TScale>(FScale - 1));
}

void TFrECGView::IncraseScanning() {
  // The gain values are stepped by number, with vs4 at the low end and vs025 at the high end;
  // SetScanning may still limit the step by the number of shown leads.
  if (FScanning != vs025) SetScanning(static_cast<TScanning>(FScanning + 1));
}

void TFrECGView::DecraseScanning() {
  if (FScanning != vs4) SetScanning(static_cast<TScanning>(FScanning - 1));
}

void TFrECGView::UpdateScrollRange() {
  // Lowering the maximum can move the position and would fire valueChanged. AllocLeadBuffers calls
  // this with the new length set but the old rows still in place, so a repaint at that moment
  // would mix the two.
  const QSignalBlocker quiet(FScroll);
  const int max = ScrollMaximum(FScale, FECGGraphMode, FLeadLength);
  FScroll->setMaximum(max);  // a larger position is pulled back to it
  FScroll->setPageStep(FECGGraphMode == gmFull ? 250 : 125);
  FScroll->setVisible(max > 0);
  FScroll->setEnabled(max > 0);
}

void TFrECGView::ECG_ScrollChange(int position) {
  _Repaint();
  // Reached by changes of the bar that are not blocked; _SetScrollPos and UpdateScrollRange stay
  // silent.
  if (FActive) emit OnScrollChange(position);
}

int TFrECGView::ScrollPosition() const { return FScroll->value(); }
int TFrECGView::ScrollMax() const { return FScroll->maximum(); }

int TFrECGView::SamplesPerRow() const { return ui::SamplesPerRow(FScale, FECGGraphMode, FLeadLength); }

int TFrECGView::FirstSample() const {
  return FirstShownSample(ScrollPosition(), FScale, SamplesPerRow(), FLeadLength);
}

void TFrECGView::ResetMeter() {
  // Set directly, not through SetShowMeter, which would return early if the meter is already off
  // and would apply it before the positions are cleared.
  FShowMeter = smNone;
  // −1 means no stored place, so the lines return to their defaults when next shown.
  LengthLinePos = {-1, -1};
  AmplitudeLinePos = {-1, -1};
  FLinkMeterLines = false;
  ApplyMeter();
}

void TFrECGView::SetShowMeter(TShowMeter v) {
  if (v == FShowMeter) return;
  FShowMeter = v;
  ApplyMeter();
}

void TFrECGView::leaveEvent(QEvent* e) {
  // The pointer can leave the widget straight from a button, with no further move event to remove
  // the highlight.
  CMMouseLeave();
  QWidget::leaveEvent(e);
}

}  // namespace veltrum::ui
