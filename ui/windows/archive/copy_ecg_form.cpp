/*
 * Collects the folders, source range and destination position of a group copy, passes them to
 * ui::CopyECG and shows its progress and outcome. Showing the window refills the source fields,
 * and the archive sizes are read again as the focus moves between the fields. A run works on a
 * snapshot of the fields, which the checks may correct, and only the corrected values go back into
 * the widgets. The controls stay disabled during the run and are enabled again before the focus is
 * placed.
 */
#include "ui/windows/archive/copy_ecg_form.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

#include "archive/archive_maker.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "ui/windows/focus_return.h"

namespace veltrum::ui {
namespace {

QString FromAnsi(const std::string& s) { return QString::fromStdString(codepage::Ansi1251ToUtf8(s)); }

// Zero can be entered on purpose of the range: the check in ui::CopyECG then refuses it with a
// warning and corrects it to 1, where a minimum of 1 would change the number silently.
QSpinBox* NumberEdit(QWidget* parent) {
  auto* e = new QSpinBox(parent);
  e->setRange(0, kMaxArchiveSize);
  e->setMinimumWidth(90);
  return e;
}

// setLayout hands the layout to the box and makes the widgets in it the box's children, though
// they were created with the window as parent.
QGroupBox* Group(const QString& title, QLayout* content, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  g->setLayout(content);
  return g;
}

}  // namespace

TFCopyECG::TFCopyECG(const std::string& programDir, MessageBoxes& boxes, QWidget* parent)
    : Form(parent),
      eInFolder(new QLineEdit(this)),
      eOutFolder(new QLineEdit(this)),
      LblInCount(new QLabel(this)),
      LblOutCount(new QLabel(this)),
      cbAddECGToEnd(new QCheckBox(QStringLiteral("Добавлять ЭКГ в конец"), this)),
      LblAddECGFromNum(new QLabel(QStringLiteral("Начиная с "), this)),
      eAddECGFromNum(NumberEdit(this)),
      eStartNum(NumberEdit(this)),
      eEndNum(NumberEdit(this)),
      BtnCopy(new QPushButton(QStringLiteral("Копировать"), this)),
      BtnClose(new QPushButton(QStringLiteral("Выход"), this)),
      CopyProgress(new QProgressBar(this)),
      boxes_(boxes) {
  setWindowTitle(QStringLiteral("Копирование группы ЭКГ"));
  // FormCreate.
  eOutFolder->setText(QString::fromStdString((std::filesystem::path(programDir) / "CopyECG").string()));
  // Without an open database the number is 0, which the copy's checks refuse until a real one is
  // entered.
  ShownNumber = [] { return MainDB() != nullptr ? MainDB()->Pacient().PacientNum() : 0; };
  // The dialog returns an empty string when it is cancelled; that becomes nullopt, so ChooseFolder
  // leaves the edit as it was.
  SelectFolder = [this](const QString& title, const QString& start) -> std::optional<QString> {
    const QString d = WithKeyboardBack([&] { return QFileDialog::getExistingDirectory(this, title, start); });
    if (d.isEmpty()) return std::nullopt;
    return d;
  };

  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  // The actions are kept because Alt+Down in eventFilter triggers them too, so the icon and the
  // key share one handler.
  aInFolder = eInFolder->addAction(folderIcon, QLineEdit::TrailingPosition);
  aOutFolder = eOutFolder->addAction(folderIcon, QLineEdit::TrailingPosition);
  connect(aInFolder, &QAction::triggered, this,
          [this] { ChooseFolder(eInFolder, QStringLiteral("Выбрать путь откуда копировать ЭКГ...")); });
  connect(aOutFolder, &QAction::triggered, this,
          [this] { ChooseFolder(eOutFolder, QStringLiteral("Выбрать путь куда копировать ЭКГ...")); });

  auto* folders = new QGridLayout;
  auto* inRow = new QHBoxLayout;
  inRow->addWidget(eInFolder);
  auto* outRow = new QHBoxLayout;
  outRow->addWidget(eOutFolder);
  folders->addWidget(Group(QStringLiteral("Копировать из..."), inRow, this), 1, 0);
  folders->addWidget(Group(QStringLiteral("Копировать в..."), outRow, this), 2, 0);
  folders->addWidget(new QLabel(QStringLiteral("Размер БД"), this), 0, 1, Qt::AlignCenter);
  folders->addWidget(LblInCount, 1, 1, Qt::AlignCenter);
  folders->addWidget(LblOutCount, 2, 1, Qt::AlignCenter);
  folders->setColumnStretch(0, 1);

  auto* how = new QHBoxLayout;
  how->addWidget(cbAddECGToEnd);
  how->addStretch();
  how->addWidget(LblAddECGFromNum);
  how->addWidget(eAddECGFromNum);
  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel(QStringLiteral("Начиная с "), this));
  range->addWidget(eStartNum);
  range->addWidget(new QLabel(QStringLiteral("  Заканчивая "), this));
  range->addWidget(eEndNum);
  range->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnCopy);
  buttons->addWidget(BtnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folders);
  layout->addWidget(Group(QStringLiteral("Как записывать ЭКГ в новый архив"), how, this));
  layout->addWidget(Group(QStringLiteral("Копировать ЭКГ..."), range, this));
  layout->addLayout(buttons);
  layout->addWidget(CopyProgress);
  CopyProgress->setTextVisible(false);

  // An auto-default button would be clicked by Enter pressed in a field of the dialog; here Enter
  // belongs to eventFilter.
  for (QPushButton* b : {BtnCopy, BtnClose}) b->setAutoDefault(false);
  connect(BtnCopy, &QPushButton::clicked, this, [this] { CopyECG(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  connect(cbAddECGToEnd, &QCheckBox::toggled, this, [this] { cbAddECGToEndClick(); });
  // A new start number resets the range to one examination: start 5 makes the end 5. Code that
  // sets both must therefore set the start first.
  connect(eStartNum, &QSpinBox::valueChanged, this, [this](int v) { eEndNum->setValue(v); });  // eStartNumChange
  aESC = new QAction(this);
  aESC->setShortcut(Qt::Key_Escape);
  aESC->setShortcutContext(Qt::WindowShortcut);
  addAction(aESC);
  connect(aESC, &QAction::triggered, this, [this] { EscPressed(); });
  for (QWidget* w : {static_cast<QWidget*>(eInFolder), static_cast<QWidget*>(eOutFolder),
                     static_cast<QWidget*>(cbAddECGToEnd), static_cast<QWidget*>(eAddECGFromNum),
                     static_cast<QWidget*>(eStartNum), static_cast<QWidget*>(eEndNum)})
    w->installEventFilter(this);
  resize(560, 330);
}

void TFCopyECG::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  FormShow();
}

// The destination folder is not touched here, so the folder chosen earlier is still there when the
// window is shown again.
void TFCopyECG::FormShow() {
  cbAddECGToEnd->setChecked(true);
  // toggled fires only on a change, so with the box already checked the enabled states are set by
  // this direct call.
  cbAddECGToEndClick();
  if (MainDB() != nullptr) eInFolder->setText(QString::fromStdString(MainDB()->DBPath()));
  const int n = ShownNumber ? ShownNumber() : 0;
  eStartNum->setValue(n);
  // Needed even though the start carries the end with it: if the start already was 7 and the end
  // 12, setting 7 again emits no signal and the end would stay 12.
  eEndNum->setValue(n);
  RefreshCounts();
  eInFolder->setFocus();
}

void TFCopyECG::RefreshCounts() {
  LblInCount->setText(FromAnsi(ArchiveCountText(ArchiveCount(eInFolder->text().toStdString()))));
  LblOutCount->setText(FromAnsi(ArchiveCountText(ArchiveCount(eOutFolder->text().toStdString()))));
}

void TFCopyECG::ChooseFolder(QLineEdit* edit, const QString& title) {
  if (!SelectFolder) return;
  if (const std::optional<QString> d = SelectFolder(title, edit->text())) {
    edit->setText(*d);
    // Setting the text from code moves no focus, so the event filter would not refresh the counts
    // here.
    RefreshCounts();
  }
}

void TFCopyECG::cbAddECGToEndClick() {
  const bool fromNumber = !cbAddECGToEnd->isChecked();
  LblAddECGFromNum->setEnabled(fromNumber);
  eAddECGFromNum->setEnabled(fromNumber);
}

bool TFCopyECG::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == eInFolder || watched == eOutFolder) && e->type() == QEvent::FocusOut) RefreshCounts();
  if ((watched == cbAddECGToEnd || watched == eAddECGFromNum || watched == eStartNum || watched == eEndNum) &&
      e->type() == QEvent::FocusIn)
    RefreshCounts();
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    // Alt+Down, the key of an edit with a button, opens the folder choice from the keyboard.
    if (key == Qt::Key_Down && k->modifiers() == Qt::AltModifier && (watched == eInFolder || watched == eOutFolder)) {
      (watched == eInFolder ? aInFolder : aOutFolder)->trigger();
      // Returning true ends the key here, so the edit does not handle it as well.
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the last field starts the copy, which returns only when the run and its message
      // box are over.
      if (watched == eEndNum) {
        CopyECG();
        return true;
      }
      // The destination number is skipped while appending, since the disabled field could not take
      // the focus.
      if (watched == cbAddECGToEnd) {
        (eAddECGFromNum->isEnabled() ? static_cast<QWidget*>(eAddECGFromNum) : eStartNum)->setFocus();
        return true;
      }
    }
  }
  return Form::eventFilter(watched, e);
}

// Esc walks back one stage at a time: from the end number to the start number, the destination
// folder, the source folder, and then it closes the window. With the focus elsewhere, such as on a
// button, it closes at once.
void TFCopyECG::EscPressed() {
  const QWidget* f = focusWidget();
  if (f == eOutFolder) {
    eInFolder->setFocus();
  } else if (f == eStartNum || f == cbAddECGToEnd || f == eAddECGFromNum) {
    eOutFolder->setFocus();
  } else if (f == eEndNum) {
    eStartNum->setFocus();
  } else {
    CloseWith(QDialog::Rejected);
  }
}

void TFCopyECG::SetControlsEnabled(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(eInFolder), static_cast<QWidget*>(eOutFolder),
                     static_cast<QWidget*>(cbAddECGToEnd), static_cast<QWidget*>(eStartNum),
                     static_cast<QWidget*>(eEndNum), static_cast<QWidget*>(BtnCopy), static_cast<QWidget*>(BtnClose)})
    w->setEnabled(on);
  // The destination number also depends on the check box: enabling it with the rest would open it
  // while appending.
  eAddECGFromNum->setEnabled(on && !cbAddECGToEnd->isChecked());
}

TCopyECGFields TFCopyECG::Fields() const {
  TCopyECGFields f;
  f.InFolder = eInFolder->text().toStdString();
  f.OutFolder = eOutFolder->text().toStdString();
  f.AddECGToEnd = cbAddECGToEnd->isChecked();
  f.AddECGFromNum = eAddECGFromNum->value();
  f.StartNum = eStartNum->value();
  f.EndNum = eEndNum->value();
  return f;
}

// Only the fields a check corrected are written back, each as its warning says (a new start number
// carries the end number with it, as typing one does).
void TFCopyECG::ApplyCorrections(const TCopyECGFields& before, const TCopyECGFields& after) {
  // The start goes first because its change signal overwrites the end. With 0 to 10 entered, the
  // check corrects the start to 1 and the end field becomes 1 too.
  if (after.StartNum != before.StartNum) eStartNum->setValue(after.StartNum);
  // With 8 to 5 entered, the check raises the end to 8 and only this field changes.
  if (after.EndNum != before.EndNum) eEndNum->setValue(after.EndNum);
  if (after.AddECGFromNum != before.AddECGFromNum) eAddECGFromNum->setValue(after.AddECGFromNum);
}

QWidget* TFCopyECG::FieldWidget(TCopyField f) const {
  switch (f) {
    case TCopyField::InFolder: return eInFolder;
    case TCopyField::OutFolder: return eOutFolder;
    case TCopyField::AddECGFromNum: return eAddECGFromNum;
    case TCopyField::StartNum: return eStartNum;
    case TCopyField::EndNum: return eEndNum;
  }
  return eStartNum;
}

TCopyECGResult TFCopyECG::CopyECG() {
  // 1.
  SetControlsEnabled(false);
  RefreshCounts();
  // ui::CopyECG corrects its argument in place, so the untouched snapshot is what shows which
  // fields changed.
  const TCopyECGFields before = Fields();
  TCopyECGFields fields = before;
  // An empty bar needs a range above zero, as Qt shows 0 to 0 as a busy indicator.
  CopyProgress->setRange(0, 1);
  CopyProgress->setValue(0);
  const TCopyECGResult r = ui::CopyECG(fields, [this](std::int32_t done, std::int32_t total) {
    // The total is known only from the first report on: for examinations 3 to 7 it is 5, and the
    // bar moves from 1 to 5.
    CopyProgress->setRange(0, total);
    CopyProgress->setValue(done);
    // Lets the bar repaint during the loop while keyboard and mouse input is held back, so no key
    // or click can act on the window between two examinations.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  // Done before the message, so the corrected value is already in the field while the warning is
  // read.
  ApplyCorrections(before, fields);
  if (!r.Ok()) boxes_.Show(r.Kind(), FromAnsi(r.Text));
  // The destination may have grown, even when a later examination failed, because those stored
  // before it remain.
  RefreshCounts();
  // 12.
  SetControlsEnabled(true);
  // Must follow the enabling, since Qt gives no focus to a disabled widget. A refused destination
  // number can take it, as that check applies only when not appending.
  if (isVisible()) FieldWidget(r.Ok() ? TCopyField::StartNum : r.Focus)->setFocus();
  return r;
}

}  // namespace veltrum::ui
