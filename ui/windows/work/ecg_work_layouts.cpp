// The ECG work window's layouts, the placing of its three trace frames, their synchronisation and the
// view tools that act on all of them.
#include <array>

#include "archive/analysis_globals.h"
#include "measurement/prepare/ecg_filters.h"
#include "platform/ini_profile.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/lead_dialogs.h"
#include "ui/windows/work/leads_mask.h"

namespace veltrum::ui {

namespace {

// Channels per row of an examination: two columns unless all twelve leads stand in one row.
bool TwoColumns(const TPacientInfo& p) { return p.OO().Strok1 != 12; }

}  // namespace

std::array<QToolButton*, 8> TFECGWork::LayoutButtonList() const {
  return {BtnMaket, BtnAllLead, Btn6Leads, Btn1Lead, BtnCustomLeads, BtnTests, BtnDin, BtnLongLead};
}

void TFECGWork::BtnMaketClick(int tag) { SetECGWork(tag); }

void TFECGWork::SetECGWork(int mode) {
  if (mode < ewMaket || mode > ewLongLead) mode = ewMaket;
  // 1.
  if (mode == ewLongLead && db_.Pacient().LongLeadReg() == 0) {
    LayoutButtonList()[FECGWork]->setChecked(true);
    return;
  }
  // 2, 3. Layout 2 takes the group after the one shown; layouts 3 and 4 ask.
  const std::uint16_t shown = FrMainECG->VisibleLeadsSet();
  std::uint16_t chosen = 0;
  if (mode == ewSixLeads) chosen = SixLeadsMask(db_.Pacient().OO().Strok1 == 12, shown);
  if ((mode == ewOneLead || mode == ewCustomLeads) && !AskLeads(mode, shown, chosen)) {
    LayoutButtonList()[FECGWork]->setChecked(true);
    return;
  }
  BuildECGWork(mode, chosen);
}

void TFECGWork::BuildECGWork(int mode, std::uint16_t chosen) {
  // 2.
  const int oldMode = FECGWork;
  const std::uint16_t longShown = FrLongECG->VisibleLeadsSet();
  // 4.
  FECGWork = mode;
  LayoutButtonList()[mode]->setChecked(true);
  for (TFrECGView* f : {FrMainECG, FrDinECG, FrLongECG}) f->SetActive(false);
  // 5.
  if (mode == ewMaket) BuildMaket(longShown);
  else if (mode <= ewCustomLeads) BuildFull(mode, oldMode, chosen);
  else BuildHalves(mode);
  // 6.
  pnlECGResize();
}

// A layout 7 whose examination has no long lead falls back to the layout page.
void TFECGWork::ShowECGWorkAgain() {
  if (FECGWork == ewLongLead && db_.Pacient().LongLeadReg() == 0) return BuildECGWork(ewMaket, 0);
  BuildECGWork(FECGWork, FrMainECG->VisibleLeadsSet());
}

// Step 3: the lead dialog of layouts 3 and 4 just below the top tool bar; without it the choice counts
// as cancelled.
bool TFECGWork::AskLeads(int mode, std::uint16_t shown, std::uint16_t& mask) {
  if (OtvForm == nullptr) return false;
  const int top = BtnMaket->parentWidget()->height() + 2;
  TOtvPreset preset;
  if (mode == ewOneLead) {
    preset.OneLead = true;
    preset.LeadMask = LeadCount(shown) == 1 ? shown : kLeadIMask;
    preset.ShowSelect = false;
    preset.TopLeft = mapToGlobal(QPoint(160, top));
  } else {
    preset.OneLead = false;
    preset.LeadMask = shown;
    preset.ShowSelect = true;
    preset.TopLeft = mapToGlobal(QPoint(180, top));
  }
  if (!OtvForm->Execute(preset)) return false;
  mask = OtvForm->ChosenMask();
  return true;
}

// Layout 0: the main ECG's two columns side by side, one rhythm lead at full width below them.
void TFECGWork::BuildMaket(std::uint16_t longShown) {
  TPacientInfo& p = db_.Pacient();
  const TScale scale = ReadMainECGScale();
  const TScanning scanning = ReadMainECGScanning();
  FrMainECG->show();
  FrMainECG->SetECGGraphMode(gmHalfLeft);
  FrMainECG->GetNeedDataFromPacient(p, 1);
  FrMainECG->SetECGTwoColumns(TwoColumns(p));
  FrMainECG->SetVisibleLeadsSet(kLeftColumnMask);
  FrMainECG->SetShowComment(false);
  FrMainECG->SetScale(scale);
  FrMainECG->SetScanning(scanning);
  FrDinECG->show();
  FrDinECG->SetECGGraphMode(gmHalfRight);
  FrDinECG->GetNeedDataFromPacient(p, 1);
  FrDinECG->SetECGTwoColumns(TwoColumns(p));
  FrDinECG->SetVisibleLeadsSet(kRightColumnMask);
  FrDinECG->SetShowComment(true);
  FrDinECG->SetShowCSS_RR(FrMainECG->ShowCSS_RR());
  FrDinECG->SetScale(FrMainECG->Scale());
  FrDinECG->SetScanning(FrMainECG->Scanning());
  FrLongECG->show();
  FrLongECG->SetECGGraphMode(gmFull);
  FrLongECG->GetNeedDataFromPacient(p, 1);
  FrLongECG->SetECGTwoColumns(false);
  FrLongECG->SetVisibleLeadsSet(LeadCount(longShown) == 1 ? longShown : kLeadIIMask);
  FrLongECG->SetShowComment(false);
  FrLongECG->SetScale(hs25);
  FrLongECG->SetScanning(vs1);
}

// Layouts 1..4: the main frame alone over the panel.
void TFECGWork::BuildFull(int mode, int oldMode, std::uint16_t chosen) {
  TPacientInfo& p = db_.Pacient();
  FrDinECG->hide();
  FrLongECG->hide();
  FrMainECG->show();
  FrMainECG->SetECGGraphMode(gmFull);
  FrMainECG->GetNeedDataFromPacient(p, 1);
  FrMainECG->SetECGTwoColumns(TwoColumns(p));
  FrMainECG->SetShowComment(true);
  switch (mode) {
    case ewAllLeads:
      FrMainECG->SetVisibleLeadsSet(kAllLeadsMask);
      FrMainECG->SetScale(hs25);
      FrMainECG->SetScanning(vs2);
      break;
    case ewSixLeads:
      FrMainECG->SetVisibleLeadsSet(chosen);
      if (oldMode != ewSixLeads) {
        FrMainECG->SetScale(hs25);
        FrMainECG->SetScanning(vs1);
      }
      break;
    case ewOneLead:
      FrMainECG->SetVisibleLeadsSet(chosen);
      FrMainECG->SetScale(hs50);
      FrMainECG->SetScanning(vs05);
      break;
    default:
      FrMainECG->SetVisibleLeadsSet(chosen);
      FrMainECG->SetScale(hs25);
      FrMainECG->SetScanning(vs1);
  }
}

// Layouts 5..7: the twelve leads on the left, the test recording, the comparison ECG or the long lead on
// the right.
void TFECGWork::BuildHalves(int mode) {
  TPacientInfo& p = db_.Pacient();
  FrLongECG->hide();
  FrMainECG->show();
  FrMainECG->SetECGGraphMode(gmHalfLeft);
  FrMainECG->GetNeedDataFromPacient(p, 1);
  FrMainECG->SetECGTwoColumns(TwoColumns(p));
  FrMainECG->SetVisibleLeadsSet(kAllLeadsMask);
  FrMainECG->SetShowComment(true);
  FrMainECG->SetScale(hs25);
  FrMainECG->SetScanning(vs2);
  FrDinECG->show();
  FrDinECG->SetECGGraphMode(gmHalfRight);
  FrDinECG->SetShowCSS_RR(sNone);
  if (mode == ewTests) {
    LoadTestIntoDin();
  } else if (mode == ewDin) {
    TPacientInfo& din = db_.Pacient4Di();
    FrDinECG->GetNeedDataFromPacient(din, 1);
    FrDinECG->SetECGTwoColumns(TwoColumns(din));
  } else {
    LoadLongIntoDin();
  }
  FrDinECG->SetShowComment(true);
  FrDinECG->SetScale(mode == ewLongLead ? hs12_5 : hs25);
  FrDinECG->SetScanning(mode == ewLongLead ? vs1 : vs2);
}

// The recordings are smoothed for viewing in the analysis signal; the examination keeps its raw copy, so a
// later save never writes the smoothed signal.
// The test is the one the examination holds, not read again from the archive: after a series of two or
// three it is the last recording, which is shown and not stored (the archive holds an earlier one).
void TFECGWork::LoadTestIntoDin() {
  TPacientInfo& p = db_.Pacient();
  const TTestECG raw = p.FTestECG();
  tarr& signal = Glob().AnalysisECG;
  p.SaveTestECGToT(signal);
  SmoothForView(3);
  p.LoadTestECGFromT(signal);
  FrDinECG->GetNeedDataFromPacient(p, 3);
  FrDinECG->SetECGTwoColumns(false);
  FrDinECG->SetVisibleLeadsSet(kTestLeadsMask);
  p.FTestECG() = raw;
}

void TFECGWork::LoadLongIntoDin() {
  TPacientInfo& p = db_.Pacient();
  p.LoadLongECG();
  const TLongECG raw = p.FLongECG();
  tarr& signal = Glob().AnalysisECG;
  p.SaveLongECGToT(signal);
  LongLeadRegCopy = p.LongLeadReg();
  SmoothForView(p.LongLeadType() == 2 ? 9 : 3);
  p.LoadLongECGFromT(signal);
  FrDinECG->GetNeedDataFromPacient(p, 2);
  FrDinECG->SetECGTwoColumns(false);
  p.FLongECG() = raw;
}

void TFECGWork::ArrangeECGFrames() {
  const int W = pnlECG->width(), H = pnlECG->height();
  const TECGFrameRects r = ui::ArrangeECGFrames(FECGWork, W, H, FrLongECG->CalcCentimetrWidth(W, gmFull));
  if (FrMainECG->isVisibleTo(this)) FrMainECG->setGeometry(r.main);
  if (FrDinECG->isVisibleTo(this)) {
    FrDinECG->setGeometry(r.din);
    FrDinECG->SetShowScaleButtons(FECGWork != ewMaket);
  }
  if (FrLongECG->isVisibleTo(this)) FrLongECG->setGeometry(r.longLead);
}

// A frame draws at the size it had when it became active: the frames are deactivated, placed and
// activated again.
void TFECGWork::pnlECGResize() {
  for (TFrECGView* f : {FrMainECG, FrDinECG, FrLongECG}) f->SetActive(false);
  ArrangeECGFrames();
  for (TFrECGView* f : {FrMainECG, FrDinECG, FrLongECG}) f->SetActive(f->isVisibleTo(this));
}

// ---- Synchronisation: a follower takes the value without an event, so it never echoes back.

void TFECGWork::OnMainECGChangeScale() {
  if (FECGWork == ewMaket) WriteMainECGScale(FrMainECG->Scale());
  if (FrDinECG->Active()) FrDinECG->_SetScale(FrMainECG->Scale());
}

void TFECGWork::OnMainECGChangeScanning() {
  if (FECGWork == ewMaket) WriteMainECGScanning(FrMainECG->Scanning());
  if (FrDinECG->Active()) FrDinECG->_SetScanning(FrMainECG->Scanning());
}

void TFECGWork::OnDinECGChangeScale() { FrMainECG->_SetScale(FrDinECG->Scale()); }
void TFECGWork::OnDinECGChangeScanning() { FrMainECG->_SetScanning(FrDinECG->Scanning()); }

void TFECGWork::OnMainECGScroll(int position) {
  if (FrDinECG->Active()) FrDinECG->_SetScrollPos(position);
}

void TFECGWork::OnDinECGScroll(int position) { FrMainECG->_SetScrollPos(position); }

void TFECGWork::FollowMain(bool scale, bool scanning) {
  for (TFrECGView* f : {FrDinECG, FrLongECG}) {
    if (!f->Active()) continue;
    if (scale) f->_SetScale(FrMainECG->Scale());
    if (scanning) f->_SetScanning(FrMainECG->Scanning());
  }
}

// ---- View tools.

void TFECGWork::BtnIncreaseSizeECGClick() {
  FrMainECG->IncraseScale();
  FrMainECG->IncraseScanning();
  FollowMain(true, true);
}

void TFECGWork::BtnDecreaseSizeECGClick() {
  FrMainECG->DecraseScale();
  FrMainECG->DecraseScanning();
  FollowMain(true, true);
}

void TFECGWork::ApplyMeterToFrames(TShowMeter m) {
  for (TFrECGView* f : {FrMainECG, FrDinECG, FrLongECG}) f->SetShowMeter(m);
  BtnMeterAmplitude->setChecked(m == smAmplitude);
  BtnMeterLength->setChecked(m == smLength);
  BtnLinkLines->setEnabled(m != smNone);
}

void TFECGWork::BtnMeterAmplitudeClick() {
  ApplyMeterToFrames(FrMainECG->ShowMeter() == smAmplitude ? smNone : smAmplitude);
}

void TFECGWork::BtnMeterLengthClick() { ApplyMeterToFrames(FrMainECG->ShowMeter() == smLength ? smNone : smLength); }

void TFECGWork::BtnLinkLinesClick() {
  for (TFrECGView* f : {FrMainECG, FrDinECG, FrLongECG}) f->SetLinkMeterLines(BtnLinkLines->isChecked());
}

void TFECGWork::BtnFilterClick() {
  const bool filtered = !FrMainECG->Filtered();
  FrMainECG->SetFiltered(filtered);
  if (FECGWork == ewTests || FECGWork == ewLongLead) {
    FrDinECG->SetActive(false);
    if (FECGWork == ewTests) LoadTestIntoDin();
    else LoadLongIntoDin();
    FrDinECG->SetActive(FrDinECG->isVisibleTo(this));
  } else {
    FrDinECG->SetFiltered(filtered);
  }
  FrLongECG->SetFiltered(filtered);
  BtnFilter->setChecked(filtered);
}

void TFECGWork::BtnShowCSS_RRClick() {
  const auto next = static_cast<TShowCSS_RR>((static_cast<int>(FrMainECG->ShowCSS_RR()) + 1) % 3);
  for (TFrECGView* f : {FrMainECG, FrDinECG, FrLongECG}) f->SetShowCSS_RR(next);
  WriteProfileInt(EcgIniPath(), "Options", "ShowCSS_RR", static_cast<int>(next));
}

}  // namespace veltrum::ui
