/*
 * Shows the archive as a filtered list and opens the examination whose number stands in
 * ePacientNum. The filter fields pass their values to the catalogue Cat, whose OnCatalogCreated
 * callback runs FillList; moving in the list writes the row's number into the edit, and Choose
 * reads that edit whichever way it was called. Choose then loads the examination and either closes
 * a modal comparison or switches the work mode. FPacientNum keeps the chosen number across list
 * changes, and FDinMode decides what Choose, Esc and the captions do. ReadList brings list, menu
 * and names up to date with the disk.
 */
#include "ui/windows/archive/katalog.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "archive/exam_store.h"
#include "archive/glob.h"
#include "archive/setup_colors.h"
#include "archive/store_conflicts.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/message_box.h"
#include "platform/status.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

namespace {

// The order is that of the cases in CellText and of kKatalogColumnWeights, which is indexed by the
// same column; a column moved in one has to move in all three.
const char* const kCaptions[kKatalogColumnCount] = {"№", "Ф.И.О.", "Дата", "Г.Р.", "Пол", "Комментарий", "Врач",
                                                    "Участок"};

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

std::string ToAnsi(const QString& s) { return codepage::Utf8ToAnsi1251(s.toStdString()); }

/// Texts of the filter edits, cut to 255 characters.
std::string Cut255(const QString& s) { return ToAnsi(s.left(255)); }

/// A date edit's day number: "dd.mm.yyyy" or "dd.mm.yy"; empty (or no date) gives 0, no bound.
TDateTime EditDate(const QString& text) {
  // Called while the user is still typing, so unfinished text must not fail: "12.03." splits into
  // three parts, but the empty year does not convert and the result is 0.
  const QStringList p = text.trimmed().split('.');
  if (p.size() != 3) return 0;
  bool ok1 = false, ok2 = false, ok3 = false;
  const int d = p[0].toInt(&ok1), m = p[1].toInt(&ok2);
  int y = p[2].toInt(&ok3);
  if (!ok1 || !ok2 || !ok3) return 0;
  // Only a year of one or two characters is completed from the current year. On the way to
  // "12.03.2024" the text "12.03.20" therefore already counts as a full date.
  if (p[2].size() <= 2) y = FourDigitYear(y, CurrentYear());
  return IsValidDate(y, m, d) ? EncodeDate(y, m, d) : 0;
}

}  // namespace

// ---- the list model

int TKatalogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cat_.ActualListSize(); }
int TKatalogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kKatalogColumnCount; }
Qt::ItemFlags TKatalogModel::flags(const QModelIndex&) const { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

// A full reset makes the view drop its selection and current row, so FillList selects a row again
// afterwards.
void TKatalogModel::Refresh() {
  beginResetModel();
  endResetModel();
}

// The row is a position in the filtered list; GetRecIndex turns it into the record's index in the
// catalogue, which is what the other lookups need. A negative index gives an empty cell. Column 0
// shows index + 1, as examinations are numbered from 1.
QString TKatalogModel::CellText(int row, int column) const {
  const std::int32_t index = cat_.GetRecIndex(row);
  if (index < 0) return {};
  const TShortInfoRec e = cat_.GetShortInfo(index);
  switch (column) {
    case 0: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%6d", index + 1);
      return buf;
    }
    case 1: return FromAnsi(e.FIO.Str());
    case 2: return QString::fromStdString(FormatShortDateYY(e.Date));
    case 3: return BirthYearGiven(e.FIO.Str(), e.BirthYear) ? QString::number(e.BirthYear) : QString();
    case 4: return e.Gender ? "М" : "Ж";
    case 5: return FromAnsi(e.Comment.Str());
    // Doctor and area are indexes into the catalogue's name lists, so a negative one must not
    // reach the lookup and is shown as a dash.
    case 6: return e.Doctor < 0 ? "-" : FromAnsi(cat_.GetDoctorStr(e.Doctor).Str());
    case 7: return e.Area < 0 ? "-" : FromAnsi(cat_.GetAreaStr(e.Area).Str());
  }
  return {};
}

QVariant TKatalogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
  if (role == Qt::ForegroundRole) {
    const TSetupColors& c = SetupColors();
    // Tested first, so a row that fits only within the allowed mismatches keeps this colour even
    // if it is the last examination.
    if (!cat_.GetExactFit(index.row())) return ToQColor(c[kLimitedMatching]);
    // The index counts from 0 and DBLastNum from 1: index 41 is the last examination when
    // DBLastNum is 42.
    const bool last = cat_.GetRecIndex(index.row()) + 1 == cat_.DBLastNum();
    return ToQColor(c[last ? kLastRegistredColor : kKatalogListColor]);
  }
  return {};
}

QVariant TKatalogModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kKatalogColumnCount)
    return QString(kCaptions[section]);
  return {};
}

// ---- the window

TFKatalog::TFKatalog(TVeltrumECG_DB& db, const RuleBase& rules, MessageBoxes& boxes, QWidget* parent)
    : Form(parent), db_(db), rules_(rules), boxes_(boxes) {
  setObjectName("FKatalog");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);  // a work-mode window, placed by the switch
  // The widgets must exist before the callbacks are set, because FillList and ChangeMaxErrors
  // write into them.
  BuildLayout();
  Cat.SetDBLastNum(-1);
  Cat.OnCatalogCreated = [this](TCatalogArr&) { FillList(); };
  Cat.OnChangeMaxErrors = [this](TCatalogArr&) { ChangeMaxErrors(); };
  ChangeMaxErrors();
  ClearFilter();
  // The list is read once when the window is made: the program's start reads the archive here. When the
  // database's opening could not read the folder (another program's store under way, its wait ended
  // without the lock), the user is not asked again now: the list is told as not read, and is read when
  // the window is next shown.
  Cat.SetDBPath(db_.DBPath());
  if (db_.OpeningStatus() == 0) ReloadDB();
  else Messages().Show(MessageKind::Error, CatalogNotReadText(db_.OpeningStatus(), db_.OpeningFailedFile()));
  // Comes after the reading above because the menu is built from the catalogue's registered
  // results, and before ClickResultsItem, which searches the finished menu.
  BuildResultsMenu();
  ClickResultsItem("miPartAll");
  SetDinMode(false);
}

void TFKatalog::BuildLayout() {
  const QScreen* screen = this->screen();
  const int screenWidth = screen ? screen->geometry().width() : 1280;
  auto* top = new QHBoxLayout;
  LblNum = new QLabel("Номер пациента:");
  ePacientNum = new QLineEdit;
  ePacientNum->setMaximumWidth(90);
  BtnChoose = new QPushButton("Выбрать");
  BtnCancel = new QPushButton("Возврат в меню");
  auto* btnLast = new QPushButton("Последний - F9");
  top->addWidget(LblNum);
  top->addWidget(ePacientNum);
  top->addWidget(BtnChoose);
  top->addWidget(btnLast);
  top->addWidget(BtnCancel);
  top->addStretch();

  LblCount = new QLabel;
  // The model reads its rows straight from Cat and keeps no copy, so a change in Cat has to be
  // followed by Refresh.
  Model = new TKatalogModel(Cat);
  Model->setParent(this);
  List = new QTableView;
  List->setModel(Model);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List->setSortingEnabled(false);
  List->verticalHeader()->hide();
  List->setWordWrap(false);
  List->setTabKeyNavigation(false);  // Tab leaves the list for the next field; the arrows move in it
  QFont f = List->font();
  f.setPointSize(KatalogFontSize(screenWidth));
  List->setFont(f);
  List->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);

  auto* panel = new QGroupBox("Условия поиска");
  PnlFilter = panel;
  PnlFilter->setFixedWidth(260);
  auto* pv = new QVBoxLayout(panel);
  BtnClear = new QPushButton("Очиистить все (F8)");
  pv->addWidget(BtnClear);
  auto* gp = new QGroupBox("Пациент");
  auto* gl = new QGridLayout(gp);
  eFIO = new QLineEdit;
  LblBirthYear = new QLabel("  г.р.");
  eBirthYear = new QLineEdit;
  eGender = new QComboBox;
  eGender->addItems({"-", "М", "Ж"});
  gl->addWidget(new QLabel("ФИО "), 0, 0);
  gl->addWidget(eFIO, 0, 1, 1, 3);
  gl->addWidget(LblBirthYear, 1, 0);
  gl->addWidget(eBirthYear, 1, 1);
  gl->addWidget(new QLabel(" пол "), 1, 2);
  gl->addWidget(eGender, 1, 3);
  pv->addWidget(gp);
  LblBirthYear->setEnabled(false);
  eBirthYear->setEnabled(false);
  auto combo = [] {
    auto* c = new QComboBox;
    c->setEditable(true);
    c->setMaxVisibleItems(24);
    // Without NoInsert, Enter would add the typed text to the names, which are meant to be those
    // of the catalogue.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
  };
  eDoctor = combo();
  eArea = combo();
  pv->addWidget(new QLabel("Врач"));
  pv->addWidget(eDoctor);
  pv->addWidget(new QLabel("Участок"));
  pv->addWidget(eArea);
  auto* gd = new QGroupBox("Дата  обследования");
  auto* dl = new QHBoxLayout(gd);
  eStartDate = new QLineEdit;
  eEndDate = new QLineEdit;
  dl->addWidget(new QLabel("от"));
  dl->addWidget(eStartDate);
  dl->addWidget(new QLabel("по"));
  dl->addWidget(eEndDate);
  pv->addWidget(gd);
  auto* gr = new QGroupBox("Поиск по нарушениям");
  auto* rl = new QGridLayout(gr);
  BtnResults = new QPushButton("Выбрать нарушение");
  pmResult = new QMenu(this);
  BtnResults->setMenu(pmResult);
  BtnResetResults = new QPushButton("X");
  BtnResetResults->setToolTip("Сброс фильтра по нарушениям");
  // The reset button is as small as its cross, so the menu button's caption is shown whole.
  BtnResetResults->setFixedWidth(BtnResetResults->fontMetrics().height() + 12);
  BtnResults->setMinimumWidth(BtnResults->sizeHint().width());
  stResult = new QLabel;
  rl->addWidget(BtnResults, 0, 0);
  rl->addWidget(BtnResetResults, 0, 1);
  rl->addWidget(stResult, 1, 0, 1, 2);
  pv->addWidget(gr);
  auto* ml = new QHBoxLayout;
  eMaxErrs = new QSpinBox;
  eMaxErrs->setRange(0, 5);
  ml->addWidget(new QLabel("Макс.кол-во несовпадений"));
  ml->addWidget(eMaxErrs);
  pv->addLayout(ml);
  BtnCopy = new QPushButton("Копир. группы ЭКГ (F5)");
  pv->addWidget(BtnCopy);
  pv->addStretch();
  BtnEdit = new QPushButton("Изменить данные");
  BtnMakeLast = new QPushButton("Сделать последним");
  pv->addWidget(BtnEdit);
  pv->addWidget(BtnMakeLast);

  auto* left = new QVBoxLayout;
  left->addWidget(LblCount);
  left->addWidget(List);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addWidget(PnlFilter);
  auto* root = new QVBoxLayout(this);
  root->addLayout(top);
  root->addLayout(body);

  // Uses the panel's width, so it has to follow the setFixedWidth call that sets it to 260.
  for (int c = 0; c < kKatalogColumnCount; ++c)
    List->setColumnWidth(c, KatalogColumnWidth(kKatalogColumnWeights[c], screenWidth, PnlFilter->width()));

  connect(BtnChoose, &QPushButton::clicked, this, &TFKatalog::Choose);
  // The buttons go through KeyPressed, so a button and its key share one path.
  connect(btnLast, &QPushButton::clicked, this, [this] { KeyPressed(Qt::Key_F9); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { KeyPressed(Qt::Key_Escape); });
  connect(ePacientNum, &QLineEdit::returnPressed, this, &TFKatalog::Choose);
  // A click on the row that is already current sends no currentRowChanged, so clicks are connected
  // too; they bring the row's number back after another one was typed.
  connect(List, &QTableView::clicked, this, [this](const QModelIndex& i) { RowChosenInList(i.row()); });
  connect(List, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    RowChosenInList(i.row());
    Choose();
  });
  // The view gets its selection model from setModel; setting another model later would leave this
  // connection on the old one.
  connect(List->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) { RowChosenInList(i.row()); });
  connect(BtnClear, &QPushButton::clicked, this, &TFKatalog::ClearFilter);
  // textEdited comes only from the user's typing. The combo boxes below use signals that changes
  // made by code send as well, which is why code that fills or clears them blocks signals.
  connect(eFIO, &QLineEdit::textEdited, this, [this](const QString& s) { Cat.SetFIO(Cut255(s)); });
  connect(eDoctor, &QComboBox::editTextChanged, this, [this](const QString& s) { Cat.SetDoctor(Cut255(s)); });
  connect(eArea, &QComboBox::editTextChanged, this, [this](const QString& s) { Cat.SetArea(Cut255(s)); });
  connect(eGender, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The positions follow the items added to eGender: 0 is the dash, 1 male, 2 female.
    Cat.SetGender(i == 1 ? fgMale : i == 2 ? fgFemale : fgAny);
  });
  connect(eStartDate, &QLineEdit::textEdited, this, &TFKatalog::DatesEdited);
  connect(eEndDate, &QLineEdit::textEdited, this, &TFKatalog::DatesEdited);
  connect(eMaxErrs, &QSpinBox::valueChanged, this, &TFKatalog::MaxErrsEdited);
  connect(eBirthYear, &QLineEdit::returnPressed, this, &TFKatalog::BirthYearDone);
  connect(eBirthYear, &QLineEdit::editingFinished, this, &TFKatalog::BirthYearDone);
  // The pattern accepts empty text, so Enter in an emptied edit still reaches BirthYearDone.
  eBirthYear->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), eBirthYear));
  connect(BtnResetResults, &QPushButton::clicked, this, [this] { ClickResultsItem("miPartAll"); });
  connect(BtnCopy, &QPushButton::clicked, this, [this] { KeyPressed(Qt::Key_F5); });
  connect(BtnEdit, &QPushButton::clicked, this, &TFKatalog::EditData);
  connect(BtnMakeLast, &QPushButton::clicked, this, &TFKatalog::MakeLast);
  ePacientNum->installEventFilter(this);
  List->installEventFilter(this);
  // No button of the window takes Enter for itself: a focused button is pressed with Space.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

void TFKatalog::ApplyColors() {
  const TSetupColors& c = SetupColors();
  QPalette p = List->palette();
  p.setColor(QPalette::Base, ToQColor(c[kBackgroundColor]));
  List->setPalette(p);
  QPalette e = ePacientNum->palette();
  e.setColor(QPalette::Base, ToQColor(c[kBackgroundColor]));
  e.setColor(QPalette::Text, ToQColor(c[kLastRegistredColor]));
  ePacientNum->setPalette(e);
}

// The colours are taken from the setup at each paint, so a changed colour shows at the next
// repaint without anyone telling the window.
void TFKatalog::paintEvent(QPaintEvent* e) {
  ApplyColors();
  Form::paintEvent(e);
}

void TFKatalog::ReloadDB() {
  Cat.SetDBPath(db_.DBPath());
  Cat.SetActive(true);
  // Follows SetActive, since the names come from the lists the catalogue holds.
  FillNameLists();
}

// The doctors and areas of the filter as the catalogue holds them; the texts typed stay.
void TFKatalog::FillNameLists() {
  auto refill = [](QComboBox* box, std::vector<QString> names) {
    // Clearing and refilling change the edit text. Unblocked, each change would go to the
    // catalogue as a new doctor or area filter.
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    std::sort(names.begin(), names.end());
    box->clear();
    for (const QString& n : names) box->addItem(n);
    // Has to come last: clear empties the text and the first item added puts its own name there.
    box->setEditText(text);
  };
  std::vector<QString> doctors, areas;
  for (int i = 0; i < Cat.DoctorListCount(); ++i) doctors.push_back(FromAnsi(Cat.GetDoctorStr(i).Str()));
  for (int i = 0; i < Cat.AreaListCount(); ++i) areas.push_back(FromAnsi(Cat.GetAreaStr(i).Str()));
  refill(eDoctor, doctors);
  refill(eArea, areas);
}

// Runs as the catalogue's callback and is also called directly when only the last number has
// changed, since the colour of a row depends on that number.
void TFKatalog::FillList() {
  Model->Refresh();
  const QString text = QString::fromStdString(FoundLabelText(Cat.ActualListSize(), Cat.ExactFitListSize()));
  LblCount->setText(text);
  setWindowTitle(text);
  // A filter that finds nothing leaves no number to choose (the catalogue's -1 is no examination).
  ePacientNum->setText(Cat.LastNum() > 0 ? QString::number(Cat.LastNum()) : QString());
  ePacientNum->selectAll();
  if (Cat.ActualListSize() > 0) SelectRow(Cat.LastNumActual());
}

int TFKatalog::SelectedRow() const {
  const QModelIndexList rows = List->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// The selection model is silenced, so a row set by code does not overwrite ePacientNum. A caller
// that wants the row's number there calls RowChosenInList itself, as KeyPressed does. A row
// outside the list, such as -1, leaves the selection as it is.
void TFKatalog::SelectRow(int row) {
  if (row < 0 || row >= Cat.ActualListSize()) return;
  const QSignalBlocker block(List->selectionModel());
  const QModelIndex i = Model->index(row, 0);
  List->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  List->scrollTo(i);
}

void TFKatalog::RowChosenInList(int row) {
  if (row < 0 || row >= Cat.ActualListSize()) return;
  ePacientNum->setText(QString::number(RowNumber(row)));
  ePacientNum->selectAll();
}

// Both dates are passed at each keystroke. An unfinished one counts as 0, so that side stays
// unbounded until the date is complete.
void TFKatalog::DatesEdited() { Cat.SetDates(EditDate(eStartDate->text()), EditDate(eEndDate->text())); }

void TFKatalog::MaxErrsEdited(int v) {
  const int st = Cat.SetMaxErrors(static_cast<std::uint8_t>(v));
  (void)st;  // the catalogue keeps the budget in force; a failed settings write only loses it for the next run
  // FillList moves to the catalogue's own last row, so the chosen number is put back and its row
  // selected again if the list holds it.
  SetPacientNum(FPacientNum);
}

void TFKatalog::ChangeMaxErrors() {
  // Without the block, a value coming from the catalogue would return to it through MaxErrsEdited.
  const QSignalBlocker block(eMaxErrs);
  eMaxErrs->setValue(Cat.MaxErrors());
}

// Text that is refused leaves the birth year in the catalogue's filter unchanged and returns the
// focus to the edit.
void TFKatalog::BirthYearDone() {
  const TBirthYearInput r = ParseBirthYearEdit(ToAnsi(eBirthYear->text()), CurrentYear());
  if (r.kind == TBirthYearInput::NotNumber) {
    boxes_.Show(BoxKind::Error, "Должно быть число!");
    eBirthYear->setFocus();
    return;
  }
  if (r.kind == TBirthYearInput::BadYear) {
    boxes_.Show(BoxKind::Warning, "Задан некорректный год рождения");
    eBirthYear->setFocus();
    return;
  }
  Cat.SetBirthYear(r.year);
}

void TFKatalog::ClearFilter() {
  // All conditions are cleared in one call, and the fields are then emptied with their signals
  // blocked, so that they do not each send the catalogue a change of their own.
  Cat.SetFilter("", "", "", -1, fgAny, 0, 0);
  for (QLineEdit* e : {eFIO, eBirthYear, eStartDate, eEndDate}) {
    const QSignalBlocker block(e);
    e->clear();
  }
  for (QComboBox* c : {eDoctor, eArea}) {
    const QSignalBlocker block(c);
    c->setEditText("");
  }
  {
    const QSignalBlocker block(eGender);
    eGender->setCurrentIndex(0);
  }
  // This is the last number as held in memory; pos.dta is not read here.
  FPacientNum = db_.LastNum().Num();
}

// The number is checked against the archive's size, not against the filtered list, so an
// examination the filter hides can still be opened by typing its number.
void TFKatalog::Choose() {
  // Nothing found and nothing typed: nothing to choose, nothing to tell.
  if (ePacientNum->text().trimmed().isEmpty() && Cat.ActualListSize() == 0) return;
  std::int32_t n = 0;
  if (!ParsePacientNum(ToAnsi(ePacientNum->text()), db_.DBSize(), n)) {
    boxes_.Show(BoxKind::Error, QString::fromStdString(PacientNumRangeText(db_.DBSize())));
    ePacientNum->setFocus();
    ePacientNum->selectAll();
    return;
  }
  if (FDinMode && n == db_.Pacient().PacientNum()) {
    boxes_.Show(BoxKind::Error, QString::fromStdString(SelfComparisonText(n)));
    ePacientNum->setFocus();
    ePacientNum->selectAll();
    return;
  }
  // Set before the read, so the number stays chosen when the archive is busy and the user tries
  // again.
  FPacientNum = n;
  if (FDinMode) {
    // In comparison the examination goes into Pacient4Di and the current one in Pacient stays
    // untouched. The caller of ShowModalAt learns of the choice through Accepted.
    if (!ReadChosen(db_.Pacient4Di(), n)) return;
    CloseWith(QDialog::Accepted);
    return;
  }
  if (!ReadChosen(db_.Pacient(), n)) return;
  // A newly opened examination starts without a comparison, so the number left from an earlier one
  // is cleared.
  db_.Pacient4Di().SetPacientNum(0);
  if (OnWorkMode) OnWorkMode(vwmECGWork);
}

// The examination is read as the archive holds it now. While another program stores into the archive
// the read waits for it ("Архив занят"); read nothing (the wait cancelled), no window opens on it.
bool TFKatalog::ReadChosen(TPacientInfo& p, std::int32_t n) {
  // Automatic loading is held off while the number changes, so that the explicit LoadInfo below
  // does the read and its status can be examined.
  p.SetAutoLoadInfo(false);
  p.SetPacientNum(n);
  p.SetAutoLoadInfo(true);
  const int s = p.LoadInfo(true);
  // Only a busy folder stops the caller; any other status lets it go on with what was loaded.
  if (s != status::kFolderBusy) return true;
  boxes_.Show(BoxKind::Error, QStringLiteral("ЭКГ № %1 не открыта: %2").arg(n).arg(QString::fromStdString(status::Text(s))));
  ePacientNum->setFocus();
  ePacientNum->selectAll();
  return false;
}

// A number outside 1..DBSize changes nothing. A valid number missing from the list stays in the
// edit and in FPacientNum while the selection goes to the row LastNumActual, so outside comparison
// the edit and the selected row can differ.
void TFKatalog::SetPacientNum(std::int32_t v) {
  if (v < 1 || v > db_.DBSize()) return;
  FPacientNum = v;
  ePacientNum->setText(QString::number(v));
  ePacientNum->selectAll();
  for (int row = 0; row < Cat.ActualListSize(); ++row) {
    if (RowNumber(row) == v) {
      SelectRow(row);
      return;
    }
  }
  SelectRow(Cat.LastNumActual());
  // The comparison list leaves out the examination compared, so its number is never listed: the box
  // shows the row that Enter chooses.
  if (FDinMode) {
    const int row = SelectedRow();
    ePacientNum->setText(row < 0 ? QString() : QString::number(RowNumber(row)));
    ePacientNum->selectAll();
  }
}

void TFKatalog::SetCaptions() {
  QFont f = LblNum->font();
  f.setBold(FDinMode);
  LblNum->setFont(f);
  LblNum->setStyleSheet(FDinMode ? "color: maroon" : "");
  LblNum->setText(FDinMode ? "Номер пациента для сравнения в динамике " : "Номер пациента ");
  // Comparison is tested first, then archive mode, in the same order as the Esc branch of
  // KeyPressed, so the caption tells what the button will do.
  BtnCancel->setText(FDinMode ? "Без динамики" : Startup().ArchiveMode ? "Выход (ESC)" : "Возврат в меню");
  PnlFilter->setVisible(!FDinMode);
}

void TFKatalog::SetDinMode(bool on) {
  const bool was = FDinMode;
  FDinMode = on;
  SetCaptions();
  if (on) {
    // Stored only on entering the mode. If the mode is set again while on, Cat already holds the
    // comparison filter, and storing that would lose the user's own.
    if (!was) StoreFilter();
    // Applied on every call with the mode on, so the list follows the examination that is current
    // now.
    SetComparisonFilter(Cat, db_.Pacient());
  } else if (was) {
    RestoreFilter();
  }
}

void TFKatalog::StoreFilter() { StoredFilter = StoreCatalogFilter(Cat, FPacientNum); }

void TFKatalog::RestoreFilter() {
  // The filter goes back before the number, because SetPacientNum looks for the number among the
  // rows listed at that moment.
  RestoreCatalogFilter(Cat, StoredFilter);
  SetPacientNum(static_cast<std::int32_t>(StoredFilter._FSelectedRec));
}

void TFKatalog::KeyPressed(int key) {
  const int rows = Cat.ActualListSize();
  // The page is the number of whole rows in view: a viewport 410 high with rows of 20 gives 20.
  // The inner max prevents division by zero, and the outer one makes a page at least one row.
  const int page = std::max(1, List->viewport()->height() / std::max(1, List->verticalHeader()->defaultSectionSize()));
  auto move = [&](TListKey k) {
    // With no row selected the move starts from row 0; a negative result means there is no row to
    // go to.
    const int row = MoveListRow(std::max(0, SelectedRow()), k, rows, page);
    if (row < 0) return;
    SelectRow(row);
    RowChosenInList(row);
  };
  switch (key) {
    case Qt::Key_Up: move(TListKey::Up); break;
    case Qt::Key_Down: move(TListKey::Down); break;
    case Qt::Key_PageUp: move(TListKey::PageUp); break;
    case Qt::Key_PageDown: move(TListKey::PageDown); break;
    case Qt::Key_F12: Choose(); break;
    case Qt::Key_F8: ClearFilter(); break;
    case Qt::Key_F5:
      if (ShowCopyECG) ShowCopyECG();
      break;
    case Qt::Key_F9:
      // The number is read from the disk, so an examination another program has just stored is the
      // one opened. It then passes the same checks in Choose as a typed number.
      ePacientNum->setText(QString::number(db_.LastNumOnDisk()));
      Choose();
      break;
    case Qt::Key_Escape:
      // Esc has three outcomes: a comparison closes with Rejected, archive mode ends the program,
      // and otherwise the main menu opens.
      if (FDinMode) {
        CloseWith(QDialog::Rejected);
      } else if (Startup().ArchiveMode) {
        if (OnEndProgram) OnEndProgram();
      } else if (OnWorkMode) {
        OnWorkMode(vwmMainMenu);
      }
      break;
    default: break;
  }
}

void TFKatalog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_F12:
    case Qt::Key_F8: case Qt::Key_F5: case Qt::Key_F9: case Qt::Key_Escape:
      KeyPressed(e->key());
      return;
    case Qt::Key_Return: case Qt::Key_Enter:
      // Enter chooses only in the number edit (its returnPressed) and in the list (the event filter);
      // elsewhere, and after the number edit has chosen, it goes no further.
      return;
    default: Form::keyPressEvent(e);
  }
}

bool TFKatalog::eventFilter(QObject* o, QEvent* e) {
  // The filter sees the keys before the widget does. Up, Down and the page keys pressed in the
  // number edit thus move the list, and in the list they follow MoveListRow instead of the table's
  // own handling. The other fields have no filter and keep these keys for themselves.
  if ((o == ePacientNum || o == List) && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == List && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      Choose();
      return true;
    }
    switch (k->key()) {
      case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        KeyPressed(k->key());
        return true;
      default: break;
    }
  }
  return Form::eventFilter(o, e);
}

void TFKatalog::BuildResultsMenu() {
  // The qualifier is needed because the member function of the same name hides the free one.
  ResultsMenu = ui::BuildResultsMenu(rules_, Cat.RegistredResults());
  Res = ResultsMenu.Res;
  pmResult->clear();
  std::function<void(QMenu*, const TResultsMenuItem&, const TResultsMenuItem*)> add =
      [&](QMenu* menu, const TResultsMenuItem& item, const TResultsMenuItem* parent) {
        if (item.Items.empty()) {
          QAction* a = menu->addAction(FromAnsi(item.Caption));
          a->setObjectName(QString::fromStdString(item.Name));
          // The action keeps a reference to an item inside ResultsMenu and a pointer to its
          // parent. ResultsMenu must therefore stay unchanged as long as these actions can be
          // triggered, and replacing it requires building pmResult again, as done here.
          connect(a, &QAction::triggered, this, [this, &item, parent] { ResultsItemClicked(item, parent); });
          return;
        }
        QMenu* sub = menu->addMenu(FromAnsi(item.Caption));
        sub->setObjectName(QString::fromStdString(item.Name));
        for (const TResultsMenuItem& child : item.Items) add(sub, child, &item);
      };
  for (const TResultsMenuItem& item : ResultsMenu.Items) add(pmResult, item, nullptr);
}

void TFKatalog::ResultsItemClicked(const TResultsMenuItem& item, const TResultsMenuItem* parent) {
  const TResultsChoice choice = ResultsChoice(ResultsMenu, rules_, item, parent);
  Cat.SetResults(choice.filter);
  stResult->setText(FromAnsi(choice.label));
}

// Finds an item by name, ignoring case, and applies it as if it had been clicked. The search goes
// depth first and takes the first match without children; a submenu of that name is passed over.
// With no match the filter stays as it was and the result is false.
bool TFKatalog::ClickResultsItem(const std::string& name) {
  std::function<bool(const TResultsMenuItem&, const TResultsMenuItem*)> walk = [&](const TResultsMenuItem& it,
                                                                                  const TResultsMenuItem* parent) {
    if (QString::fromStdString(it.Name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0 &&
        it.Items.empty()) {
      ResultsItemClicked(it, parent);
      return true;
    }
    for (const TResultsMenuItem& c : it.Items)
      if (walk(c, &it)) return true;
    return false;
  };
  for (const TResultsMenuItem& it : ResultsMenu.Items)
    if (walk(it, nullptr)) return true;
  return false;
}

// Written only over the last number the list shows, and only while pos.dta still holds it: when
// another program stored (or set the number) since, pos.dta is left as it is, the user told and the list
// read again. A number that leaves stored examinations after it (the next recordings would replace them)
// is asked about first.
void TFKatalog::MakeLast() {
  const int row = SelectedRow();
  if (row < 0) return;
  const std::int32_t n = RowNumber(row);
  const std::int32_t shown = Cat.DBLastNum();
  // With 120 shown and 121 on the disk, another program has stored since the list was read, so
  // nothing is written.
  if (const std::int32_t onDisk = db_.LastNumOnDisk(); onDisk != shown) return LastNumChanged(onDisk);
  if (db_.HidesStoredExaminations(shown, n) &&
      boxes_.Show(BoxKind::Confirmation, QString::fromStdString(HidesExaminationsQuestion(shown, n)),
                  BoxButtons::YesNo) != BoxResult::Yes)
    return;
  db_.LastNum().SetNum(n);
  // The expected number is passed along because the disk can still change while the question above
  // is open.
  if (const int st = db_.SaveLastNum(shown); st != 0) {  // the number on disk is read back into memory
    if (st == status::kLastNumChanged) return LastNumChanged(db_.LastNum().Num());
    boxes_.Show(BoxKind::Error, QString::fromStdString(StoreFailureText(st, db_.StoreFailedFile())));
    return;
  }
  // Makes the list colour the new last row; FillList repaints it without reading the archive.
  Cat.SetDBLastNum(n);
  FillList();
}

void TFKatalog::LastNumChanged(std::int32_t onDisk) {
  db_.LastNum().Load();
  boxes_.Show(BoxKind::Warning, QString::fromStdString(LastNumChangedText(onDisk)));
  FPacientNum = onDisk;
  // Set before the reload, so the list built there already marks the new last number.
  Cat.SetDBLastNum(FPacientNum);
  ReloadDB();
}

void TFKatalog::EditData() {
  const int row = SelectedRow();
  if (row < 0 || !PacientDialog) return;
  // Loads into Pacient, so the edited examination becomes the current one even if the dialog is
  // then cancelled.
  if (!ReadChosen(db_.Pacient(), RowNumber(row))) return;
  const int r = PacientDialog->ShowModalForPacient();
  if (r == QDialog::Accepted || r == kReadAgainResult) SetPacientNum(db_.Pacient().PacientNum());
}

bool TFKatalog::ReadList() {
  // The list, its title and the last number as the archive holds them now: other programs store while
  // this one runs. A list that cannot be read now (the archive busy) stays as it was read before.
  const std::int32_t chosen = FPacientNum;
  const std::int32_t last = db_.LastNumOnDisk();
  const bool newLast = last != Cat.DBLastNum();
  Cat.SetDBLastNum(last);
  const bool read = ReadCatalogue();
  // The menu and the name lists offer what the archive holds now.
  BuildResultsMenu();
  FillNameLists();
  // When the last number has moved, say from 120 to 121, the window goes to the new examination.
  // When it is still 120, the user's own choice, say 87, is put back after the reading.
  if (newLast) {
    FPacientNum = last;
    FillList();
  } else {
    SetPacientNum(chosen);
  }
  return read;
}

// Its first read makes the catalogue active.
bool TFKatalog::ReadCatalogue() {
  // An active catalogue is read again by Load, which returns whether that worked. For an inactive
  // one SetActive does the reading, and DBLoaded has to be asked for the outcome.
  if (Cat.Active()) return Cat.Load();
  Cat.SetActive(true);
  return Cat.DBLoaded();
}

void TFKatalog::FormShow() {
  ApplyColors();
  ePacientNum->setFocus();
  ePacientNum->selectAll();
  raise();
  activateWindow();
}

void TFKatalog::ShowAt(const TPlacement& p) {
  // The window has no frame, so the placement describes its whole outer size.
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  FormShow();
  ShowNonModal();
}

int TFKatalog::ShowModalAt(const TPlacement& p) {
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  FormShow();
  // Accepted means that Choose has loaded the examination to compare into Pacient4Di; Rejected
  // comes from Esc in comparison mode.
  return ShowModal();
}

}  // namespace veltrum::ui
