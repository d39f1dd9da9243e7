// The ECG work window's extra recordings: the tag table, the choice of the leads, the series of
// recordings through the recording window and what is stored of each.
#include "ui/windows/work/ecg_work_recordings.h"

#include <QMenu>

#include <array>

#include "archive/exam_store.h"
#include "archive/setup_keys.h"
#include "platform/status.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/leads_mask.h"

namespace veltrum::ui {

namespace {

using S = TRecordLeadSource;

constexpr std::array<TExtraRecording, 10> kExtraRecordings = {{
    {3, 3, S::LongLeadDialog, 1, true, 0},
    {4, 4, S::LongLeadDialog, 1, true, 1},
    {5, 5, S::LongLeadDialog, 1, true, 2},
    {333, 3, S::LeadII, 1, true, 0},
    {6, 6, S::TestDialogNoNeb, 2, false, 1},
    {7, 7, S::Nehb, 1, false, 2},
    {8, 8, S::Chest789, 1, false, 3},
    {9, 9, S::Chest789, 1, false, 4},
    {10, 10, S::TestDialog, 3, false, 5},
    {11, 11, S::TestDialog, 3, false, 6},
}};

struct MenuItem {
  int tag;
  const char* caption;
};
// The drop-down of BtnAdditTests in its order; BtnLong30sLead2 is tag 333.
constexpr std::array<MenuItem, 9> kMenuItems = {{{3, "Длит. отв. 30 сек"},
                                                 {4, "Длит. отв. 1 мин"},
                                                 {5, "Длит. отв. 3 мин"},
                                                 {6, "На вдохе и выдохе"},
                                                 {7, "По Небу"},
                                                 {8, "Высокие грудные"},
                                                 {9, "Правые грудные"},
                                                 {10, "Гипервентиляционная проба"},
                                                 {11, "Ортостатическая проба"}}};
constexpr int kHiddenItemTag = 5;  // the 3-minute long lead is neither shown nor enabled

constexpr std::uint16_t kLeadIIMask = 4;
constexpr std::uint16_t kStandardLeads = 14;  // I, II, III
constexpr std::uint16_t kChest789 = 896;      // channels 7, 8, 9 (V1..V3, or C1..C3)
constexpr int kKeyChestLeadsForNeb = 8;       // "Для отв. Нэба использовать C1,C2,C3"
constexpr int kRecordingOk = 1;

std::uint16_t LeadBit(int lead) { return static_cast<std::uint16_t>(1u << lead); }

std::optional<TRecordLeads> LeadsOfTestDialog(const TTestLeadsAnswer& a) {
  switch (a.Result) {
    case 1: return TRecordLeads{kStandardLeads, 0, false};
    case 5: return TRecordLeads{a.Mask, 0, false};
    case 6: return NehbLeads(GetSetupKey(kKeyChestLeadsForNeb));
    default: return std::nullopt;
  }
}

// Step 1: the lead set of the recordings; none when a dialog ended the series.
std::optional<TRecordLeads> ChooseLeads(const TExtraRecording& r, const TExtraRecordingDialogs& d) {
  switch (r.Leads) {
    case S::LongLeadDialog: {
      const std::optional<int> lead = d.SelectLongLead ? d.SelectLongLead() : std::nullopt;
      if (!lead || *lead < 1 || *lead > 12) return std::nullopt;
      return TRecordLeads{LeadBit(*lead), 0, false};
    }
    case S::LeadII: return TRecordLeads{kLeadIIMask, 0, false};
    case S::Chest789: return TRecordLeads{kChest789, 0, false};
    case S::Nehb: return NehbLeads(GetSetupKey(kKeyChestLeadsForNeb));
    case S::TestDialogNoNeb:
    case S::TestDialog:
      if (!d.SelectLeadsForTest) return std::nullopt;
      return LeadsOfTestDialog(d.SelectLeadsForTest(r.Leads == S::TestDialog));
  }
  return std::nullopt;
}

// A save counts as done when it wrote, or when there was no examination number to write under.
bool Saved(int s) { return s == status::kOk || s == status::kNoValidNumber; }

// What one recording changes in the examination, kept to be put back when its store failed, so that a
// later save of the examination never names a recording that is not on disk.
struct LongLeadState {
  TLongECG ecg;
  std::int16_t type, reg;
  explicit LongLeadState(TPacientInfo& p) : ecg(p.FLongECG()), type(p.LongLeadType()), reg(p.LongLeadReg()) {}
  void Restore(TPacientInfo& p) const {
    p.FLongECG() = ecg;
    p.SetLongLeadType(type);
    p.SetLongLeadReg(reg);
  }
};

struct TestState {
  TTestECG ecg;
  std::int16_t type, neb;
  Otved oo;
  explicit TestState(TPacientInfo& p) : ecg(p.FTestECG()), type(p.TestECGType()), neb(p.TestNeb()), oo(p.OO()) {}
  void Restore(TPacientInfo& p) const {
    p.FTestECG() = ecg;
    p.SetTestECGType(type);
    p.SetTestNeb(neb);
    p.SetOO(oo);
  }
};

// The long lead stored; the store's status (after a failure the examination as before).
int TakeLongLead(TPacientInfo& p, const TKeptLongLead& k) {
  const LongLeadState before(p);
  p.FLongECG() = k.ECG;
  p.SetLongLeadType(k.Type);
  p.SetLongLeadReg(k.Reg);
  const int s = p.SaveLongECG();
  if (!Saved(s)) before.Restore(p);
  return s;
}

// The test recording taken into the examination, to be shown.
void TakeTest(TPacientInfo& p, const TKeptTest& k) {
  p.FTestECG() = k.ECG;
  p.SetTestECGType(k.Type);
  p.SetTestNeb(k.Neb);
  p.SetOO(TestLeadTable(p.OO(), k.Set));
}

// The test recording stored; the store's status and the file a failure concerns (after a failure the
// examination as before).
int StoreTakenTest(TPacientInfo& p, const TKeptTest& k, std::string& failedFile) {
  const TestState before(p);
  TakeTest(p, k);
  int s = 0;
  {
    // The recording, its lead table and the passport that names the test: one store.
    TExaminationStore store(p.DBPath());
    s = store.Status();
    if (Saved(s)) s = p.SaveTestECG();
    if (Saved(s)) s = p.SaveInfo(false, false);
    // No valid number wrote nothing and is this caller's own answer: the store commits nothing then.
    if (const int c = store.Commit(Saved(s) ? status::kOk : s); c != 0) s = c;
    failedFile = store.FailedFile();
  }
  if (Saved(s)) s = p.LoadInfo(false);
  if (!Saved(s)) before.Restore(p);
  if (failedFile.empty()) failedFile = p.SaveFailedFile();
  return s;
}

}  // namespace

const TExtraRecording* FindExtraRecording(int tag) {
  for (const TExtraRecording& r : kExtraRecordings)
    if (r.Tag == tag) return &r;
  return nullptr;
}

TRecordLeads NehbLeads(bool chestLeadsForNeb) {
  return chestLeadsForNeb ? TRecordLeads{kChest789, 2, true} : TRecordLeads{kStandardLeads, 1, true};
}

std::int16_t LongLeadRegOf(std::uint16_t set) {
  const int lead = LowestLead(set);
  return static_cast<std::int16_t>(lead != 0 ? lead : 2);
}

Otved TestLeadTable(Otved oo, std::uint16_t set) {
  int k = 0;
  for (int lead = 1; lead <= 12; ++lead)
    if (set & LeadBit(lead)) oo.Ot1[++k] = static_cast<std::int16_t>(lead);
  while (k < 12) oo.Ot1[++k] = 0;
  return oo;
}

bool StoresRecording(const TExtraRecording& r, int i) { return r.Count == 1 || i < r.Count; }

// ---- The window.

// Refused over another program's change, the thing kept is what was not stored: the passport and the lead
// table a recording's store writes only name it.
void TFECGWork::KeepNotSaved(TKeptKind kind, TSlotPart part, int s, const std::string& failedFile,
                             std::function<void()> again) {
  const bool replaced = s == status::kSlotChanged && db_.Pacient().SlotReplaced();
  if (!replaced) PnlKept->Hold(kind, std::move(again));
  if (ReadAgainIfSlotChanged(s, {part})) return;
  boxes_.Show(BoxKind::Error,
              QStringLiteral("%1: %2").arg(KeptTexts(kind).NotSaved,
                                           QString::fromStdString(StoreFailureText(s, failedFile))),
              BoxButtons::Ok);
}

bool TFECGWork::StoreLongLead(const TKeptLongLead& k) {
  if (const int s = TakeLongLead(db_.Pacient(), k); !Saved(s)) {
    KeepNotSaved(TKeptKind::LongLead, TSlotPart::LongECG, s, db_.Pacient().SaveFailedFile(),
                 [this, k] { StoreLongLead(k); });
    return false;
  }
  EnableAddLeadsButtons();
  SetECGWork(7);
  return true;
}

bool TFECGWork::StoreTest(const TKeptTest& k) {
  std::string failedFile;
  if (const int s = StoreTakenTest(db_.Pacient(), k, failedFile); !Saved(s)) {
    KeepNotSaved(TKeptKind::Test, TSlotPart::TestECG, s, failedFile, [this, k] { StoreTest(k); });
    return false;
  }
  EnableAddLeadsButtons();
  SetECGWork(5);
  return true;
}

void TFECGWork::ConnectExtraRecordings() {
  AdditTestsMenu = new QMenu(BtnAdditTests);
  AdditTestsMenu->setObjectName(QStringLiteral("AdditTestsMenu"));
  for (const MenuItem& m : kMenuItems) {
    QAction* a = AdditTestsMenu->addAction(QString::fromUtf8(m.caption));
    a->setData(m.tag);
    const int tag = m.tag;
    connect(a, &QAction::triggered, this, [this, tag] { DtnLong30sClick(tag); });
    if (tag == kHiddenItemTag) {
      a->setVisible(false);
      a->setEnabled(false);
    }
  }
  BtnAdditTests->setMenu(AdditTestsMenu);
  connect(BtnLong30sLead2, &QPushButton::clicked, this, [this] { DtnLong30sClick(333); });
}

void TFECGWork::DtnLong30sClick(int Tag) {
  const TExtraRecording* r = FindExtraRecording(Tag);
  if (r == nullptr || FRegCM == nullptr || foreign_ || !PnlKept->LetGo()) return;
  // 1, 2.
  const std::optional<TRecordLeads> leads = ChooseLeads(*r, ExtraDialogs);
  if (!leads) return;
  // 3.
  for (int i = 1; i <= r->Count; ++i) {
    if (boxes_.Show(BoxKind::Information, QStringLiteral("Наложите электроды!"), BoxButtons::OkCancel) != BoxResult::Ok)
      return;
    FRegCM->SetTestECGNum(static_cast<std::uint8_t>(i));
    FRegCM->StartRecord(r->Mode, leads->Set, leads->Flag);
    if (FRegCM->mr() != kRecordingOk) return;
    if (r->LongLead) {
      if (!StoreLongLead({FRegCM->LongECG(), r->Type, LongLeadRegOf(leads->Set)})) return;
      continue;
    }
    const bool neb = (r->Tag == 10 || r->Tag == 11) && leads->Neb;
    const TKeptTest test{FRegCM->TestECG(i), r->Type, static_cast<std::int16_t>(neb ? 1 : 0), leads->Set};
    if (StoresRecording(*r, i)) {
      if (!StoreTest(test)) return;
    } else {
      TakeTest(db_.Pacient(), test);
      EnableAddLeadsButtons();
      SetECGWork(5);
    }
    if (i < r->Count && !(ExtraDialogs.Continue && ExtraDialogs.Continue())) return;
  }
}

}  // namespace veltrum::ui
