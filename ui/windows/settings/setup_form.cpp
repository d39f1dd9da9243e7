#include "ui/windows/settings/setup_form.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/exam_store.h"
#include "archive/pos_obj.h"
#include "archive/setup_keys.h"
#include "archive/store_conflicts.h"
#include "platform/codepage.h"
#include "platform/file_backup.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/ini_profile.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/focus_return.h"

namespace veltrum::ui {

namespace {

namespace fs = std::filesystem;

constexpr int kAreas = 60, kDoctors = 60, kOwnDiagns = 22;

const char* const kKeyCaptions[kSetupCheckKeys] = {
    "На английском языке (зарезервировано)",
    "Арт.Давл. вводить",
    "Медикаменты вводить",
    "Адрес вводить",
    "№ полиса мед. страхования вводить",
    "Меню с участками предлагать",
    "Меню с врачами предлагать",
    "Печатать рекомендации",
    "Для отв. Нэба использовать C1,C2,C3",
    "Печатать ЭКГ со скоростью 50 мм/сек",
    "Сопровождать заключение скринингом",
    "Не печатать \"норма\"",
};

const char* const kColorCaptions[kSetupColorCount] = {
    " Цвет фона списка пациентов / ЭКГ",
    " Основной цвет списка пациентов",
    " Цвет последней зарегистрированной ЭКГ",
    " Цвет неточно совпавшей записи в архиве",
    " Цвет сетки",
    " Цвет графиков",
    " Цвет текста",
    " Цвет измерительных линеек",
    " Цвет основного текста",
    " Цвет выделенного текста 1",
    " Цвет выделенного текста 2",
    " Цвет ЧСС/длит.RR на ЭКГ",
    " Цвет тени под метками ЧСС/длит.RR",
};

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// An archive name (code page 866) as the working list holds it: converted and trimmed.
template <int N>
QString FromOem(const FixedString<N>& s) {
  return FromAnsi(std::string(codepage::Trim(codepage::Oem866ToAnsi1251(s.Str()))));
}

// A working text as the archive stores it: trimmed, converted to code page 866 and cut to N characters.
template <int N>
void ToOem(const QString& text, FixedString<N>& s) {
  const std::string ansi = codepage::Utf8ToAnsi1251(text.toStdString());
  s.Assign(codepage::Ansi1251ToOem866(codepage::Trim(ansi)));
}

}  // namespace

std::optional<TColor> TQtColorPicker::PickColor(QWidget& parent, TColor initial) {
  const QColor c = WithKeyboardBack([&] { return QColorDialog::getColor(ToQColor(initial), &parent); });
  if (!c.isValid()) return std::nullopt;
  return RGBColor(c.red(), c.green(), c.blue());
}

TColorButton::TColorButton(const QString& caption, int tag, QWidget* parent) : QPushButton(caption, parent), tag_(tag) {
  setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
  setIconSize(QSize(40, 16));
}

void TColorButton::SetColor(TColor c) {
  color_ = c;
  QPixmap swatch(iconSize());
  swatch.fill(ToQColor(c));
  QPainter p(&swatch);
  p.setPen(palette().color(QPalette::Dark));  // a white or grey swatch stays visible on the button
  p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  p.end();
  setIcon(QIcon(swatch));
}

TFSetup::TFSetup(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent) : Form(parent), db_(db), boxes_(boxes) {
  LoadSetupColors(EcgIniPath());
  setWindowTitle(QStringLiteral("Настройки"));
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->addTab(MakeKeysTab(), QStringLiteral("Основные"));
  PageControl->addTab(MakeColorsTab(), QStringLiteral("Цвета"));
  PageControl->addTab(MakeListTab(GridArea, EditArea, BtnStoreArea, 3), QStringLiteral("Участки"));
  PageControl->addTab(MakeListTab(GridDoctor, EditDoctor, BtnStoreDoctor, 3), QStringLiteral("Врачи"));
  PageControl->addTab(MakeListTab(GridDiagn, EditDiagn, BtnStoreDiagn, 2), QStringLiteral("Дополнительные диагнозы"));
  PageControl->addTab(MakeCardiographsTab(), QStringLiteral("Кардиографы"));
  layout->addWidget(PageControl);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BtnSave = new QPushButton(QStringLiteral("Записать кофигурацию на диск"), this);
  BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  buttons->addWidget(BtnSave);
  buttons->addWidget(BtnClose);
  layout->addLayout(buttons);
  connect(BtnSave, &QPushButton::clicked, this, [this] { SavePressed(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { CloseWith(2); });
  // Enter belongs to the list edits alone: no button of the dialog is pressed by it.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  resize(720, 600);
}

TFSetup::~TFSetup() = default;

QWidget* TFSetup::MakeKeysTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  GbKeys = new QGroupBox(QStringLiteral("Признаки-ключи"), page);
  auto* keys = new QVBoxLayout(GbKeys);
  ClbKeys = new QListWidget(GbKeys);
  for (const char* caption : kKeyCaptions) {
    auto* item = new QListWidgetItem(QString::fromUtf8(caption), ClbKeys);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  keys->addWidget(ClbKeys);
  layout->addWidget(GbKeys);
  auto* num = new QHBoxLayout;
  num->addWidget(new QLabel(QStringLiteral("Номер последней ЭКГ в архиве"), page));
  ePosNum = new QLineEdit(page);
  ePosNum->setMaxLength(9);
  ePosNum->setFixedWidth(90);
  num->addWidget(ePosNum);
  LblNumRange = new QLabel(page);
  num->addWidget(LblNumRange);
  num->addStretch();
  layout->addLayout(num);
  return page;
}

QWidget* TFSetup::MakeColorsTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (int i = 1; i <= kSetupColorCount; ++i) {
    auto* b = new TColorButton(QString::fromUtf8(kColorCaptions[i - 1]), i, page);
    b->setObjectName(QStringLiteral("Btn") + QString::fromLatin1(ColorKeyNames()[i]));
    connect(b, &QPushButton::clicked, this, [this, b] { ColorButtonClick(*b); });
    ColorButtons[i] = b;
    layout->addWidget(b);
  }
  BtnSetDefaultsColor = new QPushButton(QStringLiteral("Установить значения цвета \"по умочанию\""), page);
  BtnSetDefaultsColor->setObjectName(QStringLiteral("BtnSetDefaultsColor"));
  BtnSetAlternativeColor = new QPushButton(QStringLiteral("Установить альтернативные значения цвета"), page);
  connect(BtnSetDefaultsColor, &QPushButton::clicked, this, [this] { SetButtonColors(DefaultColors()); });
  connect(BtnSetAlternativeColor, &QPushButton::clicked, this, [this] { SetButtonColors(AlternativeColors()); });
  layout->addSpacing(6);
  layout->addWidget(BtnSetDefaultsColor);
  layout->addWidget(BtnSetAlternativeColor);
  layout->addStretch();
  return page;
}

QWidget* TFSetup::MakeListTab(TFrGrid*& grid, QLineEdit*& edit, QPushButton*& store, int columns) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  grid = new TFrGrid(page);
  grid->SetColumns(columns);
  layout->addWidget(grid, 1);
  auto* row = new QHBoxLayout;
  edit = new QLineEdit(page);
  store = new QPushButton(QStringLiteral("Запомнить (Enter)"), page);
  row->addWidget(edit, 1);
  row->addWidget(store);
  layout->addLayout(row);
  TFrGrid* g = grid;
  QLineEdit* e = edit;
  grid->OnSelect = [g, e] {
    e->setText(g->SelectedText());
    e->setFocus(Qt::OtherFocusReason);
  };
  connect(store, &QPushButton::clicked, this, [this, g, e] { StoreEdit(*g, *e); });
  edit->installEventFilter(this);
  return page;
}

QWidget* TFSetup::MakeCardiographsTab() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  CbOrlix03 = new QCheckBox(QStringLiteral("ОРЛИКС-03 "), page);
  SpinOrlix03 = new QSpinBox(page);
  SpinOrlix03->setRange(1, 8);
  CbOrlix06 = new QCheckBox(QStringLiteral("ОРЛИКС-06 "), page);
  SpinOrlix06 = new QSpinBox(page);
  SpinOrlix06->setRange(1, 9);  // the ports the key lookup reads back (0 = not used)
  layout->addWidget(CbOrlix03, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Подключен к COM-порту N"), page), 0, 1);
  layout->addWidget(SpinOrlix03, 0, 2);
  layout->addWidget(CbOrlix06, 1, 0);
  layout->addWidget(SpinOrlix06, 1, 2);
  layout->setColumnStretch(3, 1);
  layout->setRowStretch(2, 1);
  connect(CbOrlix03, &QCheckBox::toggled, SpinOrlix03, &QWidget::setEnabled);
  connect(CbOrlix06, &QCheckBox::toggled, SpinOrlix06, &QWidget::setEnabled);
  return page;
}

void TFSetup::showEvent(QShowEvent* e) {
  FormShow();
  Form::showEvent(e);
}

void TFSetup::FormShow() {
  // 1. The last number and its range, as pos.dta holds it now: another program may have stored since
  // this one last read it.
  LblNumRange->setText("(1.." + QString::number(db_.DBSize()) + ")");
  FShownLastNum = db_.LastNumOnDisk();
  ePosNum->setText(QString::number(FShownLastNum));
  // 2. The colours as they are in use.
  SetButtonColors(SetupColors());
  // 3., 4. The first tab; the lists (converted from code page 866 and trimmed) and the keys 0..8 as the
  // folder holds them now, then the keys 9..11.
  PageControl->setCurrentIndex(stKeys);
  for (int f = 0; f < kSetupFileCount; ++f) TakeSetupFile(static_cast<TSetupFile>(f), ReadSetupFile(static_cast<TSetupFile>(f)));
  for (int i = kSetupNasKeys; i < kSetupCheckKeys; ++i)
    ClbKeys->item(i)->setCheckState(GetKeyByIndex(SetupKeyStore{db_.Na(), EcgIniPath()}, i) ? Qt::Checked : Qt::Unchecked);
  // 5. The cardiograph ports.
  ShowPort(kKeyOrlix03Port, *CbOrlix03, *SpinOrlix03);
  ShowPort(kKeyOrlix06Port, *CbOrlix06, *SpinOrlix06);
}

namespace {

struct SetupFileInfo {
  std::string_view name;
  const char* caption;  ///< as the dialog names it
  std::size_t size;     ///< of its one record
};
constexpr SetupFileInfo kSetupFiles[kSetupFileCount] = {
    {files::kNast, "Признаки-ключи", Nas::kSize},
    {files::kUca, "Участки", tuc::kSize},
    {files::kWra, "Врачи", twrac::kSize},
    {files::kDgn, "Дополнительные диагнозы", Tdia::kSize},
};

}  // namespace

TSetupFileRead TFSetup::ReadSetupFile(TSetupFile f) const {
  TSetupFileRead r;
  r.bytes.assign(kSetupFiles[f].size, std::uint8_t{0});
  r.status = ReadRecord(ResolveInFolder(db_.DBPath(), kSetupFiles[f].name), 0, r.bytes);
  if (r.status != 0) r.bytes.clear();
  return r;
}

void TFSetup::TakeSetupFile(TSetupFile f, const TSetupFileRead& read) {
  FRead[f] = read;
  if (read.status == 0) {
    const std::uint8_t* b = read.bytes.data();
    switch (f) {
      case sfSettings: db_.SetSettings(Nas::Decode(b)); break;
      case sfAreas: db_.Areas() = tuc::Decode(b); break;
      case sfDoctors: db_.Doctors() = twrac::Decode(b); break;
      case sfDiagns: db_.Diagns() = Tdia::Decode(b); break;
      case kSetupFileCount: break;
    }
  }
  ShowSetupFile(f);
}

void TFSetup::ShowSetupFile(TSetupFile f) {
  if (f == sfSettings) {
    for (int i = 0; i < kSetupNasKeys; ++i) {
      FShownKeys[static_cast<std::size_t>(i)] = GetKeyByIndex(SetupKeyStore{db_.Na(), EcgIniPath()}, i) != 0;
      ClbKeys->item(i)->setCheckState(FShownKeys[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    return;
  }
  QStringList list;
  if (f == sfAreas)
    for (int i = 1; i <= kAreas; ++i) list << FromOem(db_.Areas().names[i]);
  if (f == sfDoctors)
    for (int i = 1; i <= kDoctors; ++i) list << FromOem(db_.Doctors().names[i]);
  if (f == sfDiagns)
    for (int i = 1; i <= kOwnDiagns; ++i) list << FromOem(db_.Diagns().texdia[i]);
  const std::array<QStringList*, kSetupFileCount> strs = {nullptr, &StrsArea, &StrsDoctor, &StrsDiagn};
  const std::array<TFrGrid*, kSetupFileCount> grids = {nullptr, GridArea, GridDoctor, GridDiagn};
  const std::array<QLineEdit*, kSetupFileCount> edits = {nullptr, EditArea, EditDoctor, EditDiagn};
  *strs[f] = FShownLists[f] = list;
  grids[f]->SetValues(strs[f]);
  edits[f]->setText(grids[f]->SelectedText());
}

std::array<bool, kSetupFileCount> TFSetup::ChangedByUser() const {
  std::array<bool, kSetupFileCount> changed{};
  for (int i = 0; i < kSetupNasKeys; ++i)
    if ((ClbKeys->item(i)->checkState() == Qt::Checked) != FShownKeys[static_cast<std::size_t>(i)]) changed[sfSettings] = true;
  changed[sfAreas] = StrsArea != FShownLists[sfAreas];
  changed[sfDoctors] = StrsDoctor != FShownLists[sfDoctors];
  changed[sfDiagns] = StrsDiagn != FShownLists[sfDiagns];
  return changed;
}

bool TFSetup::TakeOtherPrograms(const std::array<bool, kSetupFileCount>& changed, TToldAfterLock& told) {
  constexpr TSetupTab kTabOf[kSetupFileCount] = {stKeys, stAreas, stDoctors, stDiagns};
  QStringList clashes;
  for (int i = 0; i < kSetupFileCount; ++i) {
    const auto f = static_cast<TSetupFile>(i);
    TSetupFileRead now = ReadSetupFile(f);
    if (now == FRead[f]) continue;
    if (changed[f] && clashes.isEmpty()) PageControl->setCurrentIndex(kTabOf[f]);  // the first one shown
    if (changed[f]) clashes << QStringLiteral("«%1»").arg(QString::fromUtf8(kSetupFiles[f].caption));
    TakeSetupFile(f, now);
  }
  if (clashes.isEmpty()) return true;
  const bool one = clashes.size() == 1;
  told.Add(BoxKind::Warning,
           QStringLiteral("Настройки не сохранены: пока был открыт этот диалог, другая программа изменила %1 %2. "
                             "%3 снова в том виде, в каком записан%4 сейчас; внесите изменения еще раз.")
                  .arg(one ? QStringLiteral("список") : QStringLiteral("списки"), clashes.join(QStringLiteral(", ")),
                       one ? QStringLiteral("Он показан") : QStringLiteral("Они показаны"),
                       one ? QString() : QStringLiteral("ы")));
  return false;
}

int TFSetup::WriteSetupFile(TSetupFile f) {
  switch (f) {
    case sfSettings: return db_.SaveSettings();
    case sfAreas: return db_.SaveAreas();
    case sfDoctors: return db_.SaveDoctors();
    case sfDiagns: return db_.SaveDiagns();
    case kSetupFileCount: break;
  }
  return 0;
}

void TFSetup::ShowPort(int key, QCheckBox& box, QSpinBox& spin) {
  const int port = GetKeyByIndex(SetupKeyStore{db_.Na(), EcgIniPath()}, key);
  spin.setValue(port != 0 ? port : 1);
  box.setChecked(port != 0);
  spin.setEnabled(port != 0);
}

void TFSetup::SetButtonColors(const TSetupColors& colors) {
  for (int i = 1; i <= kSetupColorCount; ++i) ColorButtons[i]->SetColor(colors[i]);
}

// The dialog starts from the colour in use, not from the button's; the choice changes the button only.
void TFSetup::ColorButtonClick(TColorButton& button) {
  TColorPicker& picker = picker_ ? *picker_ : *(qtPicker_ ? qtPicker_ : qtPicker_ = std::make_unique<TQtColorPicker>());
  if (const std::optional<TColor> c = picker.PickColor(*this, SetupColors()[button.Tag()])) button.SetColor(*c);
}

void TFSetup::StoreEdit(TFrGrid& grid, QLineEdit& edit) { grid.SetSelectedText(edit.text()); }

bool TFSetup::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const std::pair<QLineEdit*, TFrGrid*> edits[] = {{EditArea, GridArea}, {EditDoctor, GridDoctor}, {EditDiagn, GridDiagn}};
      for (const auto& [edit, grid] : edits)
        if (watched == edit) {
          StoreEdit(*grid, *edit);
          return true;
        }
    }
  }
  return Form::eventFilter(watched, e);
}

// A check or a write that failed is told with its file and status; the dialog stays open.
// Written only when the user changed it, so that saving other settings never moves pos.dta back over
// examinations another program stored meanwhile; a pos.dta that no longer holds the number shown is
// left as it is, and the edit shows what it holds now.
int TFSetup::LastNumberStep(int num) {
  if (num == FShownLastNum) return 0;
  const std::int32_t inMemory = db_.LastNum().Num();
  db_.LastNum().SetNum(num);
  const int s = db_.SaveLastNum(FShownLastNum);  // after a failure LastNum holds what pos.dta holds
  if (s == 0) {
    FShownLastNum = num;
  } else if (s == status::kLastNumChanged) {
    FShownLastNum = db_.LastNum().Num();
    ePosNum->setText(QString::number(FShownLastNum));
  } else {
    db_.LastNum().SetNum(inMemory);  // a save that failed changes nothing in memory either
  }
  return s;
}

// The number as pos.dta holds it when the save asks about it or writes it: another program may have
// stored since the dialog showed it. The edit shows it; a number the user typed over the one shown is
// not written over it (told, nothing saved), an untouched one takes it.
bool TFSetup::TakeLastNumOnDisk(int& num) {
  const std::int32_t onDisk = db_.LastNumOnDisk();
  if (onDisk == FShownLastNum) return true;
  const bool typed = num != FShownLastNum;
  FShownLastNum = onDisk;
  ePosNum->setText(QString::number(onDisk));
  if (!typed) {
    num = onDisk;
    return true;
  }
  boxes_.Show(BoxKind::Warning, QString::fromStdString(LastNumChangedText(onDisk)));
  ePosNum->setFocus(Qt::OtherFocusReason);
  return false;
}

bool TFSetup::SaveStep(int status, const std::string& file, TToldAfterLock& told) {
  if (status == 0) return true;
  told.Add(BoxKind::Error, QStringLiteral("Не удалось записать файл ") + QString::fromStdString(file) + ": " +
                                  QString::fromStdString(status::Text(status, status::Operation::File)) +
                                  QStringLiteral(". Настройки не сохранены."));
  return false;
}

void TFSetup::SaveListsToDatabase() {
  for (int i = 1; i <= kAreas; ++i) ToOem(StrsArea.value(i - 1), db_.Areas().names[i]);
  for (int i = 1; i <= kDoctors; ++i) ToOem(StrsDoctor.value(i - 1), db_.Doctors().names[i]);
  for (int k = 1; k <= kOwnDiagns; ++k) {
    ToOem(StrsDiagn.value(k - 1), db_.Diagns().texdia[k]);
    db_.Diagns().ndia[k] = static_cast<std::int16_t>(k);
  }
}

std::vector<ProfileValue> TFSetup::IniValues() const {
  std::vector<ProfileValue> values;
  for (int i = 9; i < kSetupCheckKeys; ++i)
    values.push_back(*SetupKeyProfileValue(i, ClbKeys->item(i)->checkState() == Qt::Checked));
  for (int i = 1; i <= kSetupColorCount; ++i)
    values.push_back({"Options", ColorKeyNames()[i], std::to_string(ColorButtons[i]->Color())});
  values.push_back(*SetupKeyProfileValue(kKeyOrlix03Port, CbOrlix03->isChecked() ? SpinOrlix03->value() : 0));
  values.push_back(*SetupKeyProfileValue(kKeyOrlix06Port, CbOrlix06->isChecked() ? SpinOrlix06->value() : 0));
  return values;
}

bool TFSetup::SavePressed() {
  // 1. The last number must lie in the archive; otherwise nothing at all is saved.
  bool ok = false;
  int num = ePosNum->text().trimmed().toInt(&ok);
  if (!ok || num < 1 || num > db_.DBSize()) {
    boxes_.Show(BoxKind::Warning,
                QStringLiteral("Номер последний ЭКГ установлен неправильно! Пожалуйста, измените его"));
    ePosNum->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (!TakeLastNumOnDisk(num)) return false;
  if (num != FShownLastNum && db_.HidesStoredExaminations(FShownLastNum, num) &&
      boxes_.Show(BoxKind::Confirmation, QString::fromStdString(HidesExaminationsQuestion(FShownLastNum, num)),
                  BoxButtons::YesNo) != BoxResult::Yes) {
    ePosNum->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // Under the folder's lock, so that another workstation's save comes before or after this one. What
  // the save has to tell is told once the lock is let go: no box waits for the user while another
  // program's store waits for the folder.
  TToldAfterLock told;
  bool saved = false;
  {
    const FolderLock lock(db_.DBPath());
    if (lock.Held())
      saved = SaveUnderLock(num, told);
    else
      told.Add(BoxKind::Error, QStringLiteral("Настройки не сохранены: ") +
                                   QString::fromStdString(StoreFailureText(lock.Status(), lock.File().string())));
  }
  told.Tell(boxes_);
  if (!saved) return false;
  // 7. The conclusion language and the norm line follow the keys at once.
  ApplyConclusionKeys();
  return true;
}

// Steps 2 to 6 with the folder's lock held; false when nothing was saved (`told` says why).
bool TFSetup::SaveUnderLock(int num, TToldAfterLock& told) {
  const std::array<bool, kSetupFileCount> changed = ChangedByUser();
  if (!TakeOtherPrograms(changed, told)) return false;
  // Every file the save writes is checked first, and its bytes kept: a save that fails at any of them
  // puts back the files already written and the settings in memory, so it changes nothing at all.
  const fs::path ini = EcgIniPath();
  const auto dataFile = [this](std::string_view name) { return ResolveInFolder(db_.DBPath(), name); };
  // The last-number files are not among them: their store puts them back itself, and a copy taken here
  // would move pos.dta back over a number another program stored meanwhile.
  std::vector<fs::path> targets;
  for (int f = 0; f < kSetupFileCount; ++f)
    if (changed[static_cast<std::size_t>(f)]) targets.push_back(dataFile(kSetupFiles[f].name));
  targets.push_back(ini);
  FileBackup backup;
  for (const fs::path& f : targets)
    if (!SaveStep(backup.Add(f), f.string(), told)) return false;
  const Nas nas = db_.Na();
  const tuc areas = db_.Areas();
  const twrac doctors = db_.Doctors();
  const Tdia diagns = db_.Diagns();
  const auto fail = [&](int status, const fs::path& file) {
    fs::path unrestored;
    const int r = backup.Restore(&unrestored);
    db_.SetSettings(nas);
    db_.Areas() = areas;
    db_.Doctors() = doctors;
    db_.Diagns() = diagns;
    SaveStep(status, file.string(), told);
    if (r != 0)
      told.Add(BoxKind::Error, QStringLiteral("Не удалось вернуть прежнее содержимое файла ") +
                                      QString::fromStdString(unrestored.string()) + ": " +
                                      QString::fromStdString(status::Text(r, status::Operation::File)) +
                                      QStringLiteral(". Проверьте настройки."));
    return false;
  };
  // 3. The keys of the check list 0..8 into the settings record; 4. the lists, then nast.nsi and the
  // list files the user changed.
  const SetupKeyStore store{db_.Na(), ini};
  for (int i = 0; i < kSetupNasKeys; ++i) SetKeyByIndex(store, i, ClbKeys->item(i)->checkState() == Qt::Checked);
  SaveListsToDatabase();
  for (int f = 0; f < kSetupFileCount; ++f)
    if (changed[static_cast<std::size_t>(f)])
      if (const int s = WriteSetupFile(static_cast<TSetupFile>(f))) return fail(s, dataFile(kSetupFiles[f].name));
  // 3., 5., 6. Keys 9..11, the colours and the cardiograph ports (0 for a box not checked) in one write.
  if (const int s = WriteProfileValues(ini, IniValues())) return fail(s, ini);
  // 2. The last number, last of all.
  if (const int s = LastNumberStep(num))
    return fail(s, db_.StoreFailedFile().empty() ? dataFile(files::kPos) : fs::path(db_.StoreFailedFile()));
  // What is written is what the next save compares with.
  for (int f = 0; f < kSetupFileCount; ++f) {
    if (!changed[static_cast<std::size_t>(f)]) continue;
    FRead[static_cast<std::size_t>(f)] = ReadSetupFile(static_cast<TSetupFile>(f));
  }
  for (int i = 0; i < kSetupNasKeys; ++i) FShownKeys[static_cast<std::size_t>(i)] = ClbKeys->item(i)->checkState() == Qt::Checked;
  FShownLists[sfAreas] = StrsArea;
  FShownLists[sfDoctors] = StrsDoctor;
  FShownLists[sfDiagns] = StrsDiagn;
  for (int i = 1; i <= kSetupColorCount; ++i) SetupColors()[i] = ColorButtons[i]->Color();
  return true;
}

}  // namespace veltrum::ui
