#pragma once
// TFrECGView, the trace view: the leads of one ECG on a millimetre grid at a chosen paper speed and
// gain, lead names in caption bars at the side, beat labels, a comment plaque and a scroll bar in
// millimetres of paper; over the traces, cached layers with the speed and gain buttons, the
// calibration pulse, the lead-select button and two measuring lines with their readout.
//
// The geometry is computed by ui/trace/trace_geometry.h; this class holds the state, loads the data and
// paints. Colours are the display colours SetupColors (archive/setup_colors.h), read at each drawing.
// While the view is not Active its setters only store values: nothing is drawn and no event fires.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "archive/glob.h"
#include "archive/records.h"
#include "ui/trace/layered_image.h"
#include "ui/trace/trace_geometry.h"

class QActionGroup;
class QMenu;
class QMouseEvent;
class QScrollBar;

namespace veltrum {
class TPacientInfo;
}

namespace veltrum::ui {

class TFrECGView : public QWidget {
  Q_OBJECT

 public:
  /// Created hidden and inactive, with the defaults: 25 mm/s, 2 mV/cm, gmFull, all twelve leads held.
  explicit TFrECGView(QWidget* parent = nullptr);
  ~TFrECGView() override;

  // ---- Properties ----
  std::uint16_t Frequency() const { return FFrequency; }
  void SetFrequency(std::uint16_t v);
  double Seconds() const { return FSeconds; }
  void SetSeconds(double v);
  bool ECGTwoColumns() const { return FECGTwoColumns; }
  void SetECGTwoColumns(bool v) { FECGTwoColumns = v; }
  bool Active() const { return FActive; }
  /// true (from false): sizes the image to the control, draws the grid, the traces and every layer.
  void SetActive(bool v);
  TScale Scale() const { return FScale; }
  /// Limits by mode, then _SetScale, then OnScaleChanged while Active, also when nothing changed.
  void SetScale(TScale s);
  TScanning Scanning() const { return FScanning; }
  /// Limits by the number of shown leads, then _SetScanning, then OnScanningChanged while Active.
  void SetScanning(TScanning g);
  /// Pixels per centimetre of the image at its width in the current mode; stored in ScreenScale.
  double DotsPerCentimeter();
  int LeadCaptionsBarWidth() const { return FLeadCaptionsBarWidth; }
  void SetLeadCaptionsBarWidth(int v) { FLeadCaptionsBarWidth = v; }
  TECGGraphMode ECGGraphMode() const { return FECGGraphMode; }
  void SetECGGraphMode(TECGGraphMode m);
  int VisibleLeadsCount() const { return FVisibleLeadsCount; }
  TShowCSS_RR ShowCSS_RR() const { return FShowCSS_RR; }
  void SetShowCSS_RR(TShowCSS_RR v);
  bool Filtered() const { return FFiltered; }
  /// Reloads the main ECG from the filtered or the unfiltered copy of the examination.
  void SetFiltered(bool v);
  bool ShowScaleButtons() const { return FShowScaleButtons; }
  void SetShowScaleButtons(bool v);
  bool ShowComment() const { return FShowComment; }
  void SetShowComment(bool v);
  double ScreenScale() const { return FScreenScale; }
  double ScreenVertScale() const { return FScreenVertScale; }
  const QString& Comments() const { return FComments; }
  void SetComments(const QString& v);
  TShowMeter ShowMeter() const { return FShowMeter; }
  void SetShowMeter(TShowMeter v);
  bool LinkMeterLines() const { return FLinkMeterLines; }
  void SetLinkMeterLines(bool v) { FLinkMeterLines = v; }
  /// The leads shown, a mask of lead numbers; only held leads are shown, in the held order.
  void SetVisibleLeadsSet(std::uint16_t mask);
  std::uint16_t VisibleLeadsSet() const { return FVisibleLeadsSet; }

  // ---- Operations ----
  /// Filtered := true, the caption-bar width from ecg.ini (10..60, else 20), the scroll strip's colour.
  void Init();
  /// Loads the main ECG (1), the long lead (2) or the test recording (3) of an examination.
  void GetNeedDataFromPacient(TPacientInfo& pi, std::uint8_t datatype);
  /// Loads live samples, one array per lead 1..12; leaves the view inactive for the caller to activate.
  void GetNeedDataArray(const std::array<std::vector<std::int16_t>, 12>& p, std::int16_t LeadsMask);
  double CalcCentimetrWidth(int AreaWidth, TECGGraphMode mode) const;
  double ScaleF() const { return ui::ScaleF(FScale); }
  double ScanningF() const { return ui::ScanningF(FScanning); }
  /// The speed and gain without any event, for a second view that follows the first.
  void _SetScale(TScale s);
  void _SetScanning(TScanning g);
  /// The scroll position in mm without the bar's change event; only for a main ECG.
  void _SetScrollPos(int ScrollPos);
  void IncraseScale();
  /// Only above hs12_5 (the speed minus button goes down to hs6_25).
  void DecraseScale();
  void IncraseScanning();
  void DecraseScanning();
  void BeginUpdate() { FActive = false; }
  void EndUpdate() { SetActive(true); }
  /// Redraws the image: grid, caption bars, leads, labels, comment. Nothing while inactive.
  void _Repaint();
  /// Measuring lines off and back at their default places, unlinked.
  void ResetMeter();

  // ---- What the view shows now ----
  int ScrollPosition() const;
  int ScrollMax() const;
  /// N and f of the current speed, mode and scroll position.
  int SamplesPerRow() const;
  int FirstSample() const;
  /// The samples held, one buffer per held lead (or row of a long lead or test).
  const std::vector<std::vector<std::int16_t>>& ECG_Data() const { return FECG_Data; }
  /// The baseline y of each shown lead in the current image.
  std::vector<int> Baselines() const;
  LayeredImage* ECG_Image() const { return FImage; }
  QScrollBar* ECG_Scroll() const { return FScroll; }
  QMenu* pmSelectLead() const { return FSelectLeadMenu; }
  /// The image with its layers, as the screen shows it.
  QImage Snapshot() const { return FImage->Composite(); }

  /// Height of the scroll strip above the image.
  static constexpr int kScrollStripHeight = 15;

  // ---- Public fields ----
  BitmapLayer* blSelectLead = nullptr;  ///< made visible by the owner where wanted
  Otved oo{};                           ///< the examination's lead header, copied at loading
  std::uint8_t ModeECG = 0;             ///< 0 main ECG, 1 long lead, 2 test recording
  std::uint8_t AddECGLead = 0;          ///< the long lead's number, or the test type

 signals:
  void OnScaleChanged();
  void OnScanningChanged();
  void OnScrollChange(int ScrollPosition);

 protected:
  void leaveEvent(QEvent* e) override;

 private:
  // Loading (ecg_view.cpp).
  void AllocLeadBuffers();
  void LoadMainECG();
  void LoadLongLead(TPacientInfo& pi);
  void LoadTestECG(TPacientInfo& pi);
  void CalcBlockMinMax();
  void CalcLeadOffsets();
  void UpdateScrollRange();
  void ECG_ScrollChange(int position);
  int AreaLeft() const { return TraceLeft(FLeadCaptionsBarWidth, FECGGraphMode); }
  int AreaRightWidth() const { return RightBarWidth(FLeadCaptionsBarWidth, FECGGraphMode); }
  int ImageWidth() const { return FImage->Bitmap().width(); }
  int ImageHeight() const { return FImage->Bitmap().height(); }
  /// The image exists (activation made it at the view's size): layers may be painted.
  bool HasImage() const { return ImageWidth() > 0 && ImageHeight() > 0; }
  int TextHeight() const;
  double CurrentD() const;

  // Drawing the image (ecg_view_draw.cpp).
  void BuildGridBitmap();
  void DrawCaptionBars(QPainter& p);
  void DrawLeads(QPainter& p);
  void DrawLeadCaptions(QPainter& p, const std::vector<int>& y, double r);
  void DrawTraces(QPainter& p, const std::vector<int>& y, double r);
  void DrawBeatLabels(QPainter& p);
  void DrawComment(QPainter& p);
  QString LeadCaption(int shownIndex) const;

  // Controls and measuring lines (ecg_view_controls.cpp).
  void CreateLayers();
  void CreateSelectLeadMenu();
  void DrawGainButtons(bool minus, bool pulse, bool plus);
  void DrawScaleButtons(bool minus, bool label, bool plus);
  void DrawLeadSelectButton(bool highlighted);
  void DrawButton(BitmapLayer* l, const QRect& place, bool highlighted, int sign);
  ControlPlaces Places();
  void ApplyMeter();
  void DrawMeterText(int X, int Y);
  void DrawMeterLine(BitmapLayer* l, int edge);
  void ECG_ImageMouseDown(QMouseEvent* e);
  void ECGMouseMove(QMouseEvent* e);
  void ECG_ImageMouseUp(QMouseEvent* e);
  void DragLine(const QPoint& p);
  void CMMouseLeave();
  void pmSelectLeadPopup();
  void V61Click(int lead);
  bool IsMeterLine(const BitmapLayer* l) const { return l != nullptr && (l == MeterLines[0] || l == MeterLines[1]); }

  std::array<int, 2> LengthLinePos{-1, -1};
  std::array<int, 2> AmplitudeLinePos{-1, -1};
  std::array<BitmapLayer*, 2> MeterLines{};
  BitmapLayer* selection = nullptr;
  BitmapLayer* MeterText = nullptr;
  QPoint OldPos4Text{-1, -1};
  BitmapLayer* AdditionalMeterLine = nullptr;
  QImage GridBitmap;
  BitmapLayer* blChangeScanning = nullptr;
  BitmapLayer* blChangeScale = nullptr;
  BitmapLayer* blIncScanning = nullptr;
  BitmapLayer* blDecScanning = nullptr;
  BitmapLayer* blIncScale = nullptr;
  BitmapLayer* blDecScale = nullptr;
  bool BtnsFocused = false;
  std::vector<std::vector<std::int16_t>> FECG_Data;
  std::vector<LeadBlocks> FBlocks;  ///< Fmin, Fmax and Favr of each held lead
  std::vector<int> ax;
  QString FComments = QStringLiteral("-");
  bool FActive = false;
  double FScreenScale = 0;
  double FScreenVertScale = 0;
  TScale FScale = hs25;
  TScanning FScanning = vs2;
  int FLeadCaptionsBarWidth = 20;
  TECGGraphMode FECGGraphMode = gmFull;
  double FSeconds = 10.0;
  std::uint16_t FFrequency = 250;
  int FLeadsCount = 0;
  int FVisibleLeadsCount = 0;
  int FLeadLength = 0;
  std::uint16_t FVisibleLeadsSet = 0;
  std::uint16_t FLeadsSet = kAllLeadsMask;
  std::vector<int> FLeadsSetArr;         ///< lead numbers held, ascending
  std::vector<int> FVisibleLeadsSetArr;  ///< per shown lead its index into FLeadsSetArr
  TShowMeter FShowMeter = smNone;
  bool FLinkMeterLines = false;
  bool FShowScaleButtons = true;
  bool FShowComment = false;
  TShowCSS_RR FShowCSS_RR = sNone;
  bool FECGTwoColumns = false;
  bool FFiltered = false;
  TPacientInfo* _pi = nullptr;

  QFont FImageFont;  ///< captions, labels, comment, speed label
  QFont FMeterFont;  ///< the readout
  QWidget* FScrollPanel = nullptr;
  QWidget* bvLeft = nullptr;
  QWidget* bvRight = nullptr;
  QScrollBar* FScroll = nullptr;
  LayeredImage* FImage = nullptr;
  QMenu* FSelectLeadMenu = nullptr;
  QActionGroup* FLeadItems = nullptr;
};

}  // namespace veltrum::ui
