/*
 * Builds the modal dialogs that choose leads or ask whether to go on, and wraps three of them as
 * the callbacks an extra recording series uses. Keys and buttons mostly lead to the same action,
 * which checks the choice and closes the dialog with a result code. Lead sets travel as bit masks
 * held by the TFrLeadsMask frame, while the long-lead dialog works with a single index.
 * DialogsOver presets a dialog, runs it and translates its result for the caller.
 */
#include "ui/windows/work/lead_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace veltrum::ui {

namespace {

// Lead n is bit n of the mask, bit 0 being unused: 2 + 4 + 8 = 14.
constexpr std::uint16_t kStandardLeads = 14;  // I, II, III

QAction* KeyAction(QWidget* owner, const char* name, const QString& caption, const QList<QKeySequence>& keys) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QString::fromLatin1(name));
  a->setShortcuts(keys);
  a->setShortcutContext(Qt::WindowShortcut);
  // The shortcut works only once the action is attached to a widget. Attached to the form, it
  // fires wherever the focus is in that window and does not depend on a button being visible.
  owner->addAction(a);
  return a;
}

QPushButton* Button(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QString::fromLatin1(name));
  // In a dialog a push button is auto-default, so Enter would press whichever one has the focus.
  // With this off, Enter goes to the form's own action or to the button set as default.
  b->setAutoDefault(false);
  return b;
}

void AsToolWindow(Form& f, bool onTop = false) {
  // CustomizeWindowHint drops the platform's default decorations, leaving the title and close
  // button named here. setWindowFlags hides a window that is already visible, so this is called
  // while the form is being built.
  Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (onTop) flags |= Qt::WindowStaysOnTopHint;
  f.setWindowFlags(flags);
}

}  // namespace

// ---- TOtvForm.

TOtvForm::TOtvForm(MessageBoxes& boxes, QWidget* parent) : Form(parent), boxes_(boxes) {
  setObjectName(QStringLiteral("OtvForm"));
  setWindowTitle(QStringLiteral("Выбор отведений"));
  AsToolWindow(*this);
  FrLM = new TFrLeadsMask(this);
  BtnCancel = Button(this, "BtnCancel", QStringLiteral("Отмена"));
  BtnOk = Button(this, "BtnOk", QStringLiteral("Выбрать"));
  aOk = KeyAction(this, "aOk", QStringLiteral("Выбрать"), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  aCancel = KeyAction(this, "aCancel", QStringLiteral("Отмена"), {QKeySequence(Qt::Key_Escape)});
  connect(aOk, &QAction::triggered, this, [this] { aOkExecute(); });
  connect(aCancel, &QAction::triggered, this, [this] { aCancelExecute(); });
  // A click triggers the action instead of closing directly, so the empty-mask check in aOkExecute
  // holds for mouse and keyboard alike.
  connect(BtnOk, &QPushButton::clicked, aOk, &QAction::trigger);
  connect(BtnCancel, &QPushButton::clicked, aCancel, &QAction::trigger);
  // FormCreate: a choice in one-lead mode accepts the dialog at once.
  FrLM->OnOneLeadSelect = [this] { aOkExecute(); };
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnCancel);
  buttons->addWidget(BtnOk);
  auto* all = new QVBoxLayout(this);
  all->addWidget(FrLM, 1);
  all->addLayout(buttons);
}

void TOtvForm::Preset(const TOtvPreset& preset) {
  FrLM->SetEnableEdit(true);
  FrLM->SetOneLead(preset.OneLead);
  FrLM->SetLeadMask(preset.LeadMask);
  // Visibility is set before adjustSize, so the form is measured with or without the button. While
  // it is hidden, Enter still runs aOk, whose shortcut belongs to the form.
  BtnOk->setVisible(preset.ShowSelect);
  adjustSize();
  move(preset.TopLeft);
}

bool TOtvForm::Execute(const TOtvPreset& preset) {
  Preset(preset);
  return ShowModal() == QDialog::Accepted;
}

void TOtvForm::aOkExecute() {
  if (FrLM->LeadMask() != 0) {
    CloseWith(QDialog::Accepted);
    return;
  }
  // Agreeing to go on without leads closes as Rejected, so Accepted from here means a non-empty
  // mask. Cancelling the question returns to the selection.
  if (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Вы не выбрали ни одного отведения! Продолжить?"),
                  BoxButtons::OkCancel) == BoxResult::Ok)
    CloseWith(QDialog::Rejected);
}

// ---- TFSelectLeadsForTest.

TFSelectLeadsForTest::TFSelectLeadsForTest(MessageBoxes& boxes, QWidget* parent) : Form(parent), boxes_(boxes) {
  setObjectName(QStringLiteral("FSelectLeadsForTest"));
  setWindowTitle(QStringLiteral("Выберете отведения"));
  AsToolWindow(*this);
  LblLeads = new QLabel(QStringLiteral("Снимать отведения:"), this);
  FrLM = new TFrLeadsMask(this);
  aStdLeads = KeyAction(this, "aStdLeads", QStringLiteral("F1. Стандартные (I, II, III)"), {QKeySequence(Qt::Key_F1)});
  aNeb = KeyAction(this, "aNeb", QStringLiteral("F2. По Небу"), {QKeySequence(Qt::Key_F2)});
  aMaskedLeads = KeyAction(this, "aMaskedLeads", QStringLiteral("F3. 3 отведения по маске"), {QKeySequence(Qt::Key_F3)});
  aCancel = KeyAction(this, "aCancel", QStringLiteral("Отмена"), {QKeySequence(Qt::Key_Escape)});
  // The dialog ends with its own codes instead of Accepted or Rejected. The standard and Nehb
  // choices don't look at the mask: F1 after ticking V1 still returns rStdLeads, so the caller
  // must go by the result first.
  connect(aStdLeads, &QAction::triggered, this, [this] { done(rStdLeads); });
  connect(aNeb, &QAction::triggered, this, [this] { done(rNeb); });
  connect(aMaskedLeads, &QAction::triggered, this, [this] { aMaskedLeadsExecute(); });
  connect(aCancel, &QAction::triggered, this, [this] { done(rCancel); });
  auto* column = new QVBoxLayout;
  column->addWidget(LblLeads);
  std::size_t i = 0;
  for (QAction* a : {aStdLeads, aNeb, aMaskedLeads, aCancel}) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(a);  // the button follows its action, a disabled Nehb choice included
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Drops the leading "a" of the action's name: "aNeb" gives "BtnNeb".
    b->setObjectName(QStringLiteral("Btn") + a->objectName().mid(1));
    column->addWidget(b);
    Buttons[i++] = b;
  }
  column->addStretch(1);
  auto* all = new QHBoxLayout(this);
  all->addLayout(column);
  all->addWidget(FrLM, 1);
}

void TFSelectLeadsForTest::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  if (e->spontaneous()) return;
  // Each opening starts from I, II, III, not from the previous choice. The spontaneous case is
  // left out above, so restoring a minimised window keeps the ticks.
  FrLM->SetLeadMask(kStandardLeads);
  FrLM->SetEnableEdit(true);
  CentreOnScreen();
}

void TFSelectLeadsForTest::aMaskedLeadsExecute() {
  // Exactly three leads are required; the preset mask 14 passes at once. With two or four the box
  // is shown and the dialog stays open for correction.
  if (LeadCount(FrLM->LeadMask()) == 3) {
    done(rMaskedLeads);
    return;
  }
  boxes_.Show(BoxKind::Information, QStringLiteral("Вы должны выбрать 3 отведения!"), BoxButtons::Ok);
}

// ---- TFSelectLongLead.

TFSelectLongLead::TFSelectLongLead(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("FSelectLongLead"));
  setWindowTitle(QStringLiteral("Выбор длит. отведения"));
  AsToolWindow(*this);
  static constexpr std::array<const char*, 12> kItems = {"1. I",  "2. II", "3. III", "4. aVR", "5. aVL", "6. aVF",
                                                         "7. V1", "8. V2", "9. V3",  "a. V4",  "b. V5",  "c. V6"};
  auto* group = new QGroupBox(QStringLiteral("Длительное отведение"), this);
  group->setObjectName(QStringLiteral("rgLongLead"));
  rgLongLead = new QButtonGroup(this);
  auto* grid = new QGridLayout(group);
  constexpr int kRows = 6;  // two columns, filled top to bottom
  for (int i = 0; i < 12; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(kItems[static_cast<std::size_t>(i)]), group);
    // The button's id is the lead number less one, which SetItemIndex and DialogsOver rely on.
    rgLongLead->addButton(b, i);
    // Item 7, V2, goes to row 7 % 6 = 1, column 7 / 6 = 1.
    grid->addWidget(b, i % kRows, i / kRows);
    Items[static_cast<std::size_t>(i)] = b;
  }
  BtnOk = Button(this, "BtnOk", QStringLiteral("Продолжить"));
  BtnCancel = Button(this, "BtnCancel", QStringLiteral("Отмена"));
  BtnOk->setDefault(true);
  connect(BtnOk, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Accepted); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(group, 1);
  all->addLayout(buttons);
}

void TFSelectLongLead::SetItemIndex(int index) {
  // An index out of range leaves the present choice as it is.
  if (index >= 0 && index < 12) Items[static_cast<std::size_t>(index)]->setChecked(true);
}

// ---- TFContinue.

TFContinue::TFContinue(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("FContinue"));
  setWindowTitle(QStringLiteral("Выберете...."));
  AsToolWindow(*this, true);
  BtnPrint = Button(this, "BtnPrint", QStringLiteral("Распечатать"));
  BtnContinue = Button(this, "BtnContinue", QStringLiteral("Продолжить"));
  BtnCancel = Button(this, "BtnCancel", QStringLiteral("Отмена"));
  BtnContinue->setDefault(true);
  connect(BtnPrint, &QPushButton::clicked, this, [this] {
    // Printing leaves the dialog open, so the question still awaits its answer; without a handler
    // the button does nothing.
    if (OnPrint) OnPrint();
  });
  connect(BtnContinue, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Accepted); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  auto* row = new QHBoxLayout(this);
  for (QPushButton* b : {BtnPrint, BtnContinue, BtnCancel}) row->addWidget(b);
}

// ---- The extra recordings' questions.

TExtraRecordingDialogs DialogsOver(TFSelectLongLead& longLead, TFSelectLeadsForTest& testLeads, TFContinue& next) {
  // The callbacks hold references to the three forms, so the forms must outlive the returned
  // object.
  TExtraRecordingDialogs d;
  d.SelectLongLead = [&longLead]() -> std::optional<int> {
    longLead.SetItemIndex(1);  // lead II
    longLead.CentreOnScreen();
    // Acceptance with no item checked, index −1, also counts as no lead. Otherwise the index 0..11
    // becomes lead 1..12: the preset 1 is returned as 2.
    if (longLead.ShowModal() != QDialog::Accepted || longLead.ItemIndex() < 0) return std::nullopt;
    return longLead.ItemIndex() + 1;
  };
  d.SelectLeadsForTest = [&testLeads](bool nebEnabled) {
    // Disabling the action disables its button and its F2 key together.
    testLeads.aNeb->setEnabled(nebEnabled);
    const int result = testLeads.ShowModal();
    // The mask is read after the dialog has closed and is handed over with any result, a cancel
    // included.
    return TTestLeadsAnswer{result, testLeads.FrLM->LeadMask()};
  };
  d.Continue = [&next] {
    next.CentreOnScreen();
    return next.ShowModal() == QDialog::Accepted;
  };
  return d;
}

}  // namespace veltrum::ui
