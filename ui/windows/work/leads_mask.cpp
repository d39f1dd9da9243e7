/*
 * Keeps the chosen leads as bits of one 16-bit word and offers them as check boxes and shortcut
 * keys. A click and a key press both end in Chosen, which changes FLeadMask and then redraws the
 * boxes from it, so the mask is the state and the boxes are its picture. The panel buttons and
 * presets go through SetLeadMask, which skips the one-lead callback.
 */
#include "ui/windows/work/leads_mask.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veltrum::ui {

namespace {

constexpr int kLeads = 12;
constexpr int kColumns = 4;
constexpr int kRows = kLeads / kColumns;

// Takes a lead number, not a box index: lead 1 gives 2, lead 12 gives 4096, and all twelve
// together give 8190.
std::uint16_t Bit(int lead) { return static_cast<std::uint16_t>(1u << lead); }

struct LeadKey {
  Qt::Key key;
  const char* caption;
};
constexpr std::array<LeadKey, kLeads> kLeadKeys = {{{Qt::Key_1, "1. I"},   {Qt::Key_2, "2. II"},   {Qt::Key_3, "3. III"},
                                                    {Qt::Key_4, "4. AVR"}, {Qt::Key_5, "5. AVL"}, {Qt::Key_6, "6. AVF"},
                                                    {Qt::Key_7, "7. V1"},  {Qt::Key_8, "8. V2"},  {Qt::Key_9, "9. V3"},
                                                    {Qt::Key_A, "a. V4"},  {Qt::Key_B, "b. V5"},  {Qt::Key_C, "c. V6"}}};
constexpr std::array<const char*, kLeads> kBoxCaptions = {"I",  "II", "III", "aVR", "aVL", "aVF",
                                                          "V1", "V2", "V3",  "V4",  "V5",  "V6"};

}  // namespace

int LowestLead(std::uint16_t mask) {
  for (int lead = 1; lead <= kLeads; ++lead)
    if (mask & Bit(lead)) return lead;
  return 0;
}

int LeadCount(std::uint16_t mask) {
  int n = 0;
  for (int lead = 1; lead <= kLeads; ++lead)
    if (mask & Bit(lead)) ++n;
  return n;
}

TFrLeadsMask::TFrLeadsMask(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrLM"));
  BtnDeselectAll = new QPushButton(QStringLiteral("Убрать все"), this);
  BtnDeselectAll->setObjectName(QStringLiteral("BtnDeselectAll"));
  BtnSelectAll = new QPushButton(QStringLiteral("Выбрать все"), this);
  BtnSelectAll->setObjectName(QStringLiteral("BtnSelectAll"));
  // In a dialog Qt makes push buttons auto-default, so Enter could press one of these instead of
  // the dialog's own default button.
  for (QPushButton* b : {BtnDeselectAll, BtnSelectAll}) b->setAutoDefault(false);
  connect(BtnDeselectAll, &QPushButton::clicked, this, [this] { BtnDeselectAllClick(); });
  connect(BtnSelectAll, &QPushButton::clicked, this, [this] { BtnSelectAllClick(); });
  auto* top = new QHBoxLayout;
  top->addWidget(BtnDeselectAll);
  top->addStretch(1);
  top->addWidget(BtnSelectAll);

  // Four columns filled top to bottom: the limb leads, the augmented leads, V1..V3, V4..V6.
  grLeadsMask = new QGroupBox(this);
  grLeadsMask->setObjectName(QStringLiteral("grLeadsMask"));
  auto* grid = new QGridLayout(grLeadsMask);
  for (int i = 0; i < kLeads; ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(kBoxCaptions[static_cast<std::size_t>(i)]), grLeadsMask);
    box->setObjectName(QStringLiteral("grLeadsMask%1").arg(i));
    // Three rows to a column: i = 4 (aVL) lands in row 1, column 1.
    grid->addWidget(box, i % kRows, i / kRows);
    connect(box, &QCheckBox::toggled, this, [this, i](bool checked) { grLeadsMaskChange(i, checked); });
    Boxes[static_cast<std::size_t>(i)] = box;
  }

  for (int lead = 1; lead <= kLeads; ++lead) {
    const LeadKey& k = kLeadKeys[static_cast<std::size_t>(lead - 1)];
    auto* a = new QAction(QString::fromLatin1(k.caption), this);
    a->setObjectName(QStringLiteral("IAct%1").arg(lead));
    a->setData(lead);
    a->setShortcut(QKeySequence(k.key));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, lead] { IActExecute(lead); });
    // A shortcut works only once its action is attached to a widget.
    addAction(a);
    IAct[static_cast<std::size_t>(lead - 1)] = a;
  }

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addLayout(top);
  all->addWidget(grLeadsMask, 1);
  UpdateCheckGroup();
}

void TFrLeadsMask::SetOneLead(bool on) {
  FOneLead = on;
  BtnDeselectAll->setEnabled(!on);
  BtnSelectAll->setEnabled(!on);
  if (on) {
    // Leads II and III (mask 12) shrink to II (mask 4); this is no choice by the user, so the
    // callback stays silent.
    if (const int lead = LowestLead(FLeadMask); lead != 0) FLeadMask = Bit(lead);
    UpdateCheckGroup();
  }
}

void TFrLeadsMask::SetLeadMask(std::uint16_t mask) {
  FLeadMask = mask;
  UpdateCheckGroup();
}

void TFrLeadsMask::SetEnableEdit(bool on) {
  FEnableEdit = on;
  grLeadsMask->setEnabled(on);
  for (QAction* a : IAct) a->setEnabled(on);
}

void TFrLeadsMask::UpdateCheckGroup() {
  for (int i = 0; i < kLeads; ++i) {
    QCheckBox* box = Boxes[static_cast<std::size_t>(i)];
    const QSignalBlocker block(box);
    box->setChecked((FLeadMask & Bit(i + 1)) != 0);
  }
}

void TFrLeadsMask::IActExecute(int lead) {
  if (lead < 1 || lead > kLeads) return;
  // The new state comes from the mask, not from the box.
  Chosen(lead, (FLeadMask & Bit(lead)) == 0);
}

void TFrLeadsMask::grLeadsMaskChange(int index, bool checked) {
  if (index < 0 || index >= kLeads) return;
  Chosen(index + 1, checked);
}

// In one-lead mode the lead alone, whatever `set` says; otherwise its bit set or cleared.
void TFrLeadsMask::Chosen(int lead, bool set) {
  if (FOneLead) FLeadMask = Bit(lead);
  else if (set) FLeadMask = static_cast<std::uint16_t>(FLeadMask | Bit(lead));
  else FLeadMask = static_cast<std::uint16_t>(FLeadMask & ~Bit(lead));
  // Unticking the chosen box in one-lead mode leaves the mask as it was, and this refresh puts the
  // tick back. The callback comes last, so its handler finds mask and boxes already in step.
  UpdateCheckGroup();
  if (FOneLead && OnOneLeadSelect) OnOneLeadSelect();
}

}  // namespace veltrum::ui
