/*
 * Edits the passport of an examination in a column of fixed-height rows, some of which are shown
 * only when their setting key is on. GetInfoFromPacient fills the fields, the hosts' checks judge
 * them and SaveInfoToPacient writes them back; medicament and diagnoses travel as codes kept
 * beside their read-only texts. An event filter on the fields drives the keyboard flow: Enter
 * moves on, Esc goes back, and entering a field with a list opens its picker. The flags picking_
 * and noPick_ keep focus changes from opening a list twice. The entries can also be taken as a
 * list of strings, which lets typed values be merged over a record that was read again.
 */
#include "ui/windows/archive/pacient_info_frame.h"

#include <QEvent>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "archive/glob.h"
#include "archive/new_examination.h"
#include "archive/pos_obj.h"
#include "archive/setup_keys.h"
#include "platform/codepage.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/qt_russian.h"

namespace veltrum::ui {

namespace {

// Geometry of the rows (pixels).
constexpr int kFrameWidth = 440;
constexpr int kRowHeight = 24;
constexpr int kCaptionWidth = 128;
// The edits start at 128 + 6 = 134 and are 440 - 134 - 8 = 298 pixels wide, which leaves a margin
// of 8 on the right.
constexpr int kEditLeft = kCaptionWidth + 6;
constexpr int kEditWidth = kFrameWidth - kEditLeft - 8;
constexpr int kPickButtonWidth = 24;

// Setting keys of the rows (archive/setup_keys.h).
constexpr int kAlways = -1;
constexpr int kKeyPressure = 1, kKeyMedicament = 2, kKeyAddress = 3, kKeyPolicy = 4, kKeyAreaMenu = 5,
              kKeyDoctorMenu = 6;

std::string ToAnsi(const QString& s) { return codepage::Utf8ToAnsi1251(s.toStdString()); }

std::string Trimmed(const std::string& s) { return std::string(codepage::Trim(s)); }

// An edit that shows its text in upper case (Cyrillic too), keeping the cursor where it was.
void UpperCase(QLineEdit* edit) {
  // setText emits textChanged again from inside this handler; the nested call finds the text
  // already in upper case and returns, which ends the recursion. Since setText moves the cursor to
  // the end, its place is read before and put back after, so typing in the middle of a word goes
  // on there.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
  });
}

// Blank text or text that is not a number gives 0, which the callers treat as no pressure.
int IntValue(const QLineEdit* edit) { return edit->text().trimmed().toInt(); }

QDate ToQDate(TDateTime d) {
  int y = 0, m = 0, day = 0;
  DecodeDate(d, y, m, day);
  return {y, m, day};
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

}  // namespace

// Sorts the typed text by its length in digits. "57" is TwoDigits with yy 57; "1957" also gives yy
// 57, but is FourDigits only when it lies within first..last for the input date, else NotStorable;
// "195" is Invalid. Blank text returns early with the kind the entry starts with. The limits are
// filled in before any return, so the message text can use them.
TBirthYearEntry ReadBirthYearEntry(const QString& text, TDateTime inputDate) {
  TBirthYearEntry e;
  StorableBirthYears(inputDate, e.first, e.last);
  const QString t = text.trimmed();
  if (t.isEmpty()) return e;
  bool ok = false;
  e.year = t.toInt(&ok);
  // toInt accepts a sign, so "+5" would otherwise pass as a two-digit year.
  const bool digits = ok && !t.startsWith(QLatin1Char('+')) && !t.startsWith(QLatin1Char('-'));
  if (digits && t.size() <= 2) {
    e.kind = TBirthYearEntry::TwoDigits;
    e.yy = e.year;
  } else if (digits && t.size() == 4) {
    e.kind = e.year >= e.first && e.year <= e.last ? TBirthYearEntry::FourDigits : TBirthYearEntry::NotStorable;
    e.yy = e.year % 100;
  } else {
    e.kind = TBirthYearEntry::Invalid;
  }
  return e;
}

// An earlier year is best kept as the earliest one the field holds: its last two digits alone would come
// back as a year of this century, a child's age.
QString NotStorableYearText(const TBirthYearEntry& e) {
  // The first arg replaces both "%1" marks, so the next one fills "%2". With limits 1925 and 2024,
  // for example, the user is told to enter 1925 and that the age will be taken as 99.
  const QString what = e.year < e.first
                           ? QStringLiteral("Для пациента, родившегося раньше %1 года, введите %1 (возраст будет "
                                            "принят равным %2 годам).")
                                 .arg(e.first)
                                 .arg(e.last - e.first)
                           : QStringLiteral("Введите год рождения из этого промежутка.");
  return QStringLiteral("Год рождения %1 не может быть записан: в архиве хранятся 2 последние цифры года, "
                        "допустимы годы с %2 по %3. %4")
      .arg(e.year)
      .arg(e.first)
      .arg(e.last)
      .arg(what);
}

// The rows must exist before Connect and Clear, which use their widgets. The timer is only
// prepared here; it runs once SetFollowsNewNumber(true) is called.
TFrPacientInfoEdit::TFrPacientInfoEdit(TVeltrumECG_DB& db, QWidget* parent)
    : QFrame(parent), db_(db), numberTimer_(new QTimer(this)) {
  setFrameStyle(QFrame::NoFrame);
  BuildRows();
  Connect();
  numberTimer_->setInterval(500);
  connect(numberTimer_, &QTimer::timeout, this, &TFrPacientInfoEdit::FollowNewNumber);
  resize(kFrameWidth, kRowHeight * static_cast<int>(rows_.size()));
  Clear();
}

// Rows are kept in the order they are added, which is their order from top to bottom. The key
// stored with the panel decides in FieldsRealign whether the row is shown.
QWidget* TFrPacientInfoEdit::AddRow(const QString& caption, int key) {
  auto* panel = new QWidget(this);
  panel->resize(kFrameWidth, kRowHeight);
  if (!caption.isEmpty()) {
    auto* label = new QLabel(caption, panel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(0, 0, kCaptionWidth, kRowHeight);
  }
  rows_.push_back({panel, key});
  return panel;
}

QToolButton* TFrPacientInfoEdit::AddButton(QWidget* row, const QString& text, int x, int width) {
  auto* b = new QToolButton(row);
  b->setText(text);
  // A click leaves the focus in the field being edited, and FocusNext passes the button over
  // because it lacks the tab focus policy.
  b->setFocusPolicy(Qt::NoFocus);
  b->setGeometry(x, 2, width, kRowHeight - 4);
  return b;
}

// The order of creation matters twice: it sets the vertical order of the rows and Qt's default tab
// order, which FocusNext follows.
void TFrPacientInfoEdit::BuildRows() {
  const auto place = [](QWidget* w, int x, int width) { w->setGeometry(x, 2, width, kRowHeight - 4); };
  QWidget* r = AddRow({}, kAlways);
  LblOwner = new QLabel(r);
  LblOwner->setAlignment(Qt::AlignCenter);
  LblOwner->setGeometry(0, 0, kFrameWidth, kRowHeight);
  r = AddRow({}, kAlways);
  LblNum = new QLabel(r);
  LblNum->setAlignment(Qt::AlignCenter);
  LblNum->setGeometry(0, 0, kFrameWidth, kRowHeight);

  EditDate = new QDateEdit(AddRow(QStringLiteral("Дата ввода "), kAlways));
  EditDate->setCalendarPopup(true);
  EditDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  UseRussianCalendar(*EditDate);
  place(EditDate, kEditLeft, 120);
  EditFIO = new QLineEdit(AddRow(QStringLiteral("Фамилия "), kAlways));
  place(EditFIO, kEditLeft, kEditWidth);
  UpperCase(EditFIO);
  // The birth year may be left blank, which the check of the entries finds; four digits are taken too
  // (ReadBirthYearEntry), never cut to the first two.
  EditBirthYear = new QLineEdit(AddRow(QStringLiteral("Год рожд."), kAlways));
  EditBirthYear->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), EditBirthYear));
  EditBirthYear->setMaxLength(4);
  place(EditBirthYear, kEditLeft, 48);

  r = AddRow(QStringLiteral("Пол "), kAlways);
  EditGender = new QComboBox(r);
  // Being editable, the box can hold a text that is neither item. That is why the gender is read
  // through its current text, and checked with GenderItem, rather than through the current index.
  EditGender->setEditable(true);
  EditGender->setInsertPolicy(QComboBox::NoInsert);
  EditGender->addItems({QStringLiteral("М"), QStringLiteral("Ж")});
  place(EditGender, kEditLeft, 56);
  BtnGender0 = AddButton(r, {}, kEditLeft + 62, 32);
  BtnGender1 = AddButton(r, {}, kEditLeft + 98, 32);

  EditAddress = new QLineEdit(AddRow(QStringLiteral("Адрес "), kKeyAddress));
  place(EditAddress, kEditLeft, kEditWidth);
  EditPolicyNum = new QLineEdit(AddRow(QStringLiteral("№ полиса "), kKeyPolicy));
  place(EditPolicyNum, kEditLeft, kEditWidth);
  r = AddRow(QStringLiteral("Участок "), kKeyAreaMenu);
  EditArea = new QLineEdit(r);
  place(EditArea, kEditLeft, kEditWidth - kPickButtonWidth - 2);
  UpperCase(EditArea);
  BtnArea = AddButton(r, QStringLiteral("..."), kEditLeft + kEditWidth - kPickButtonWidth, kPickButtonWidth);
  r = AddRow(QStringLiteral("Направил "), kKeyDoctorMenu);
  EditDoctor = new QLineEdit(r);
  place(EditDoctor, kEditLeft, kEditWidth - kPickButtonWidth - 2);
  UpperCase(EditDoctor);
  BtnDoctor = AddButton(r, QStringLiteral("..."), kEditLeft + kEditWidth - kPickButtonWidth, kPickButtonWidth);

  EditADS = new QLineEdit(AddRow(QStringLiteral("АД систол."), kKeyPressure));
  EditADS->setValidator(new QIntValidator(0, 999, EditADS));
  place(EditADS, kEditLeft, 56);
  EditADD = new QLineEdit(AddRow(QStringLiteral("АД диаст."), kKeyPressure));
  EditADD->setValidator(new QIntValidator(0, 999, EditADD));
  place(EditADD, kEditLeft, 56);

  r = AddRow(QStringLiteral("Конституция "), kAlways);
  EditConstitution = new QComboBox(r);
  EditConstitution->addItems({QStringLiteral("Нормостеник"), QStringLiteral("Гиперстеник"), QStringLiteral("Астеник")});
  place(EditConstitution, kEditLeft, 130);
  BtnConstitution0 = AddButton(r, QStringLiteral("Норм"), kEditLeft + 136, 46);
  BtnConstitution1 = AddButton(r, QStringLiteral("Гип"), kEditLeft + 184, 46);
  BtnConstitution2 = AddButton(r, QStringLiteral("Аст"), kEditLeft + 232, 46);
  BtnConstitution0->setToolTip(QStringLiteral("Нормостеник"));
  BtnConstitution1->setToolTip(QStringLiteral("Гиперстеник"));
  BtnConstitution2->setToolTip(QStringLiteral("Астеник"));

  // Edit and button are references to the member pointers, so the helper sets the members
  // themselves. The edit is read-only because its text is derived from a code; typing into it
  // would leave the code unchanged.
  const auto pickRow = [&](const QString& caption, int key, QLineEdit*& edit, QToolButton*& button) {
    QWidget* row = AddRow(caption, key);
    edit = new QLineEdit(row);
    edit->setReadOnly(true);
    place(edit, kEditLeft, kEditWidth - kPickButtonWidth - 2);
    button = AddButton(row, QStringLiteral("..."), kEditLeft + kEditWidth - kPickButtonWidth, kPickButtonWidth);
  };
  pickRow(QStringLiteral("Медикаменты "), kKeyMedicament, EditMedic, BtnMedic);
  pickRow(QStringLiteral("Диагноз 1 "), kAlways, EditDiagn1, BtnDiagn1);
  pickRow(QStringLiteral("Диагноз 2 "), kAlways, EditDiagn2, BtnDiagn2);
}

void TFrPacientInfoEdit::Connect() {
  connect(BtnGender0, &QToolButton::clicked, this, [this] { EditGender->setCurrentIndex(0); });
  connect(BtnGender1, &QToolButton::clicked, this, [this] { EditGender->setCurrentIndex(1); });
  connect(BtnConstitution0, &QToolButton::clicked, this, [this] { EditConstitution->setCurrentIndex(0); });
  connect(BtnConstitution1, &QToolButton::clicked, this, [this] { EditConstitution->setCurrentIndex(1); });
  connect(BtnConstitution2, &QToolButton::clicked, this, [this] { EditConstitution->setCurrentIndex(2); });
  connect(BtnArea, &QToolButton::clicked, this, &TFrPacientInfoEdit::PickArea);
  connect(BtnDoctor, &QToolButton::clicked, this, &TFrPacientInfoEdit::PickDoctor);
  connect(BtnMedic, &QToolButton::clicked, this, &TFrPacientInfoEdit::PickMedicament);
  connect(BtnDiagn1, &QToolButton::clicked, this, &TFrPacientInfoEdit::PickDiagnosis1);
  connect(BtnDiagn2, &QToolButton::clicked, this, &TFrPacientInfoEdit::PickDiagnosis2);
  // The gender box's inner edit is watched as well, since an editable combo box receives its
  // typing there. It exists only after setEditable(true) in BuildRows.
  for (QWidget* w : std::initializer_list<QWidget*>{EditDate, EditFIO, EditBirthYear, EditGender, EditGender->lineEdit(),
                                                    EditAddress, EditPolicyNum, EditArea, EditDoctor, EditADS, EditADD,
                                                    EditConstitution, EditMedic, EditDiagn1, EditDiagn2})
    w->installEventFilter(this);
}

void TFrPacientInfoEdit::SetNumberLine() {
  LblNum->setText(QStringLiteral("№ обследования ") + QString::number(db_.Pacient().PacientNum()));
}

// Hiding the frame stops the timer and showing it does not start it again, so a host that wants
// the number followed must call this for each showing.
void TFrPacientInfoEdit::SetFollowsNewNumber(bool on) {
  if (on) numberTimer_->start();
  else numberTimer_->stop();
}

void TFrPacientInfoEdit::hideEvent(QHideEvent* event) {
  numberTimer_->stop();
  QFrame::hideEvent(event);
}

// Only pos.dta itself is taken: while another program rewrites it, a backup may still hold the number
// before, which the next look corrects.
void TFrPacientInfoEdit::FollowNewNumber() {
  // Works out, from a fresh reading of the number file, which number the next examination would
  // get. If it still equals the current one nothing is touched; otherwise a new record is begun
  // and only the number line is redrawn, so what the user has typed stays in the fields.
  TPosObj onDisk;
  onDisk.SetPath(db_.DBPath());
  if (onDisk.Loaded() != lsLoaded) return;
  onDisk.SetMaxNum(db_.DBSize());
  onDisk.IncLastNum();
  if (onDisk.Num() == db_.Pacient().PacientNum()) return;
  db_.NewRecord();
  SetNumberLine();
}

// Leaves the first gender and constitution selected rather than blank, and the code 0 in the three
// coded fields. For the diagnoses that still shows a text, the one DiagnosisText returns for codes
// outside its tables.
void TFrPacientInfoEdit::Clear() {
  SetNumberLine();
  EditDate->setDate(ToQDate(Today()));
  for (QLineEdit* e : {EditFIO, EditBirthYear, EditAddress, EditPolicyNum, EditArea, EditDoctor, EditADS, EditADD})
    e->clear();
  EditGender->setCurrentIndex(0);
  EditConstitution->setCurrentIndex(0);
  SetMedCode(0);
  SetDgnCode1(0);
  SetDgnCode2(0);
}

// The allowed years depend on the date in EditDate, so changing that date can turn an accepted
// year into a refused one without the year being touched.
TBirthYearEntry TFrPacientInfoEdit::BirthYearEntry() const {
  return ReadBirthYearEntry(EditBirthYear->text(), FromQDate(EditDate->date()));
}

bool TFrPacientInfoEdit::CheckYear() const { return BirthYearEntry().Storable(); }

// Stacks the shown rows without gaps and returns the height they take, so a host can place its own
// controls below. All 16 rows take 16 * 24 = 384 pixels; with the pressure key off two rows go and
// 336 remain. It has to be called again after a setting key changes.
int TFrPacientInfoEdit::FieldsRealign() {
  LblOwner->setText(FromAnsi(db_.OwnerOrganization()));
  SetRussianKeyboard();
  int top = 0;
  for (const Row& row : rows_) {
    const bool shown = row.key == kAlways || GetSetupKey(row.key);
    row.panel->setVisible(shown);
    if (!shown) continue;
    row.panel->setGeometry(0, top, kFrameWidth, kRowHeight);
    top += kRowHeight;
  }
  resize(kFrameWidth, top);
  // The gender buttons are built without text and get the captions of the two items here.
  BtnGender0->setText(EditGender->itemText(0));
  BtnGender1->setText(EditGender->itemText(1));
  return top;
}

void TFrPacientInfoEdit::GetInfoFromPacient(const TPacientInfo& p) {
  SetNumberLine();
  EditDate->setDate(ToQDate(p.InputDate()));
  EditFIO->setText(FromAnsi(p.FIO()));
  // The number has no leading zero: a stored 5 shows as "5", which reads back as a two-digit year
  // with yy 5.
  EditBirthYear->setText(QString::number(p.BirthYear2Digit()));
  // A sex other than sFemale selects the first item.
  EditGender->setCurrentIndex(p.Sex() == sFemale ? 1 : 0);
  EditAddress->setText(FromAnsi(p.Address()));
  EditPolicyNum->setText(FromAnsi(p.PolicyNum()));
  EditArea->setText(FromAnsi(p.Area()));
  EditDoctor->setText(FromAnsi(p.Doctor()));
  // No pressure entered is stored as 0, which is no pressure: the edits stay empty.
  EditADS->setText(p.ADS() > 0 ? QString::number(p.ADS()) : QString());
  EditADD->setText(p.ADD() > 0 ? QString::number(p.ADD()) : QString());
  EditConstitution->setCurrentIndex(p.Constitution());
  SetMedCode(static_cast<std::uint8_t>(p.MedicamentCode()));
  SetDgnCode1(static_cast<std::uint8_t>(p.DiagnosCode1()));
  SetDgnCode2(static_cast<std::uint8_t>(p.DiagnosCode2()));
}

// The code is kept even when it is outside 1..9 and has no name to show, so saving the passport
// writes back the same code instead of losing it.
void TFrPacientInfoEdit::SetMedCode(std::uint8_t code) {
  EditMedic->setText(code >= 1 && code <= 9 ? FromAnsi(MedicamentNames()[code].Str()) : QString());
  MedCode = code;
}

namespace {

// How each entry of TEntries is read from the frame and put back, in their order.
struct EntryField {
  // The two functions must undo each other: what get returns, given to set, has to produce the
  // same get again. KeepTypedOver compares these strings to tell typed entries from untouched
  // ones. The lambdas below capture nothing, which lets them convert to plain function pointers.
  QString (*get)(const TFrPacientInfoEdit&);
  void (*set)(TFrPacientInfoEdit&, const QString&);
};

// Text that is not a number becomes code 0.
std::uint8_t Code(const QString& s) { return static_cast<std::uint8_t>(s.toUInt()); }

// An entry is known only by its position here, and lists taken at different times are compared
// position by position. A new field of the passport needs a pair in this table, or its typed value
// is overwritten when a changed record is read again.
const EntryField kEntryFields[] = {
    {[](const TFrPacientInfoEdit& f) { return f.EditDate->date().toString(Qt::ISODate); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.EditDate->setDate(QDate::fromString(v, Qt::ISODate)); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditFIO->text(); }, [](TFrPacientInfoEdit& f, const QString& v) { f.EditFIO->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditBirthYear->text(); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.EditBirthYear->setText(v); }},
    // Typed, the gender may be neither item: the text is the entry.
    {[](const TFrPacientInfoEdit& f) { return f.EditGender->currentText(); },
     [](TFrPacientInfoEdit& f, const QString& v) {
       // findText compares exactly by default, so a typed lower-case letter matches no item and is
       // put back as plain text.
       if (const int i = f.EditGender->findText(v); i >= 0) f.EditGender->setCurrentIndex(i);
       else f.EditGender->setEditText(v);
     }},
    {[](const TFrPacientInfoEdit& f) { return f.EditAddress->text(); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.EditAddress->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditPolicyNum->text(); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.EditPolicyNum->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditArea->text(); }, [](TFrPacientInfoEdit& f, const QString& v) { f.EditArea->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditDoctor->text(); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.EditDoctor->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditADS->text(); }, [](TFrPacientInfoEdit& f, const QString& v) { f.EditADS->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return f.EditADD->text(); }, [](TFrPacientInfoEdit& f, const QString& v) { f.EditADD->setText(v); }},
    {[](const TFrPacientInfoEdit& f) { return QString::number(f.EditConstitution->currentIndex()); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.EditConstitution->setCurrentIndex(v.toInt()); }},
    {[](const TFrPacientInfoEdit& f) { return QString::number(f.MedCode); }, [](TFrPacientInfoEdit& f, const QString& v) { f.SetMedCode(Code(v)); }},
    {[](const TFrPacientInfoEdit& f) { return QString::number(f.DgnCode1()); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.SetDgnCode1(Code(v)); }},
    {[](const TFrPacientInfoEdit& f) { return QString::number(f.DgnCode2()); },
     [](TFrPacientInfoEdit& f, const QString& v) { f.SetDgnCode2(Code(v)); }},
};

}  // namespace

TFrPacientInfoEdit::TEntries TFrPacientInfoEdit::Entries() const {
  TEntries e;
  for (const EntryField& f : kEntryFields) e.push_back(f.get(*this));
  return e;
}

// A list shorter than the table leaves the remaining fields as they are; extra strings are
// ignored.
void TFrPacientInfoEdit::SetEntries(const TEntries& entries) {
  for (std::size_t i = 0; i < std::size(kEntryFields) && i < entries.size(); ++i) kEntryFields[i].set(*this, entries[i]);
}

// Merges three states of each field: shown, as last read from the record; typed, as it stands now;
// and stored, as p holds it. With shown A, typed B and stored C the field ends as B; with shown A,
// typed A and stored C it ends as C.
TFrPacientInfoEdit::TEntries TFrPacientInfoEdit::KeepTypedOver(const TEntries& shown, const TPacientInfo& p) {
  // Must be taken before GetInfoFromPacient, which overwrites every field.
  const TEntries typed = Entries();
  GetInfoFromPacient(p);
  // Read back from the widgets rather than from p, so that the strings have the same form as those
  // they are compared with.
  const TEntries stored = Entries();
  TEntries kept = stored;
  for (std::size_t i = 0; i < kept.size() && i < typed.size() && i < shown.size(); ++i)
    if (typed[i] != shown[i]) kept[i] = typed[i];
  SetEntries(kept);
  // The stored values are returned, not the merged ones: as the caller's next "shown" they make
  // the kept entries still count as typed if a further save is refused.
  return stored;
}

// Copies the fields into p without judging them, so the hosts' checks must have passed first. The
// record itself is saved by the caller.
void TFrPacientInfoEdit::SaveInfoToPacient(TPacientInfo& p) const {
  p.SetInputDate(FromQDate(EditDate->date()));
  p.SetFIO(ToAnsi(EditFIO->text()));
  // A year that cannot be stored is 0 here, as a blank one, and is refused by the hosts' checks.
  const TBirthYearEntry year = BirthYearEntry();
  p.SetBirthYear(static_cast<std::int16_t>(year.Storable() ? year.yy : 0));
  // Either case of the letter counts as male and any other text as female, so an unknown text is
  // not noticed here; GenderItem has to reject it beforehand.
  p.SetSex(EditGender->currentText().toUpper() == QStringLiteral("М") ? sMale : sFemale);
  p.SetAddress(ToAnsi(EditAddress->text()));
  p.SetPolicyNum(ToAnsi(EditPolicyNum->text()));
  p.SetArea(ToAnsi(EditArea->text()));
  p.SetDoctor(ToAnsi(EditDoctor->text()));
  p.SetADS(static_cast<std::int16_t>(IntValue(EditADS)));
  p.SetADD(static_cast<std::int16_t>(IntValue(EditADD)));
  p.SetConstitution(static_cast<std::int16_t>(EditConstitution->currentIndex()));
  // The codes come from the members, since the shown names cannot be turned back into codes here.
  p.SetMedicamentCode(MedCode);
  p.SetDiagnosCode1(FDgnCode1);
  p.SetDiagnosCode2(FDgnCode2);
}

// One code range covers two tables, both used from index 1: codes 1..22 are the standard
// diagnoses, and 23..44 map to 1..22 of the second table, so 23 reads entry 1 and 44 entry 22. The
// tables are in code page 866 and are converted to 1251. Other codes, 0 included, give the general
// text.
std::string TFrPacientInfoEdit::DiagnosisText(int code) const {
  if (code >= 1 && code <= 22) return Trimmed(codepage::Oem866ToAnsi1251(db_.StdDiagns().texdia[code].Str()));
  if (code >= 23 && code <= 44) return Trimmed(codepage::Oem866ToAnsi1251(db_.Diagns().texdia[code - 22].Str()));
  return codepage::Utf8ToAnsi1251("Обследование");
}

void TFrPacientInfoEdit::SetDgnCode1(std::uint8_t code) {
  FDgnCode1 = code;
  EditDiagn1->setText(FromAnsi(DiagnosisText(code)));
  EditDiagn1->setToolTip(EditDiagn1->text());
}

void TFrPacientInfoEdit::SetDgnCode2(std::uint8_t code) {
  FDgnCode2 = code;
  EditDiagn2->setText(FromAnsi(DiagnosisText(code)));
}

// Case is ignored, so a typed "ж" is item 1. Blank or unknown text gives -1.
int TFrPacientInfoEdit::GenderItem() const {
  const QString text = EditGender->currentText();
  for (int i = 0; i < EditGender->count(); ++i)
    if (EditGender->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// ---- Keyboard flow.

bool TFrPacientInfoEdit::eventFilter(QObject* watched, QEvent* event) {
  // Events of the inner edit are treated as the box's own, so the code below compares with
  // EditGender alone.
  if (watched == EditGender->lineEdit()) watched = EditGender;
  if (event->type() == QEvent::KeyPress) {
    // Returning true keeps the key from the field itself and from its parents.
    if (KeyPressed(watched, static_cast<QKeyEvent*>(event)->key())) return true;
  } else if (event->type() == QEvent::FocusIn && !noPick_ && !picking_) {
    // Entering a picked field opens its list; the focus coming back from the list does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // These two reasons mean the focus returns from another window or a popup; reacting to them
    // would open the list again as soon as it was closed.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      void (TFrPacientInfoEdit::*pick)() = nullptr;
      if (watched == EditArea) pick = &TFrPacientInfoEdit::PickArea;
      if (watched == EditDoctor) pick = &TFrPacientInfoEdit::PickDoctor;
      if (watched == EditMedic) pick = &TFrPacientInfoEdit::PickMedicament;
      if (watched == EditDiagn1) pick = &TFrPacientInfoEdit::PickDiagnosis1;
      if (watched == EditDiagn2) pick = &TFrPacientInfoEdit::PickDiagnosis2;
      // Put off until the event loop runs again, so the focus change is complete before the list
      // opens.
      if (pick) QTimer::singleShot(0, this, pick);
    }
  }
  return QFrame::eventFilter(watched, event);
}

// Returns true when the key was used up. Esc in the name calls the host's OnCancel and is used up
// even when none is set; in the fields listed below it goes back to the name, and elsewhere it is
// passed on.
bool TFrPacientInfoEdit::KeyPressed(QObject* watched, int key) {
  if (key == Qt::Key_Escape) {
    if (watched == EditFIO) {
      if (OnCancel) OnCancel();
      return true;
    }
    for (QObject* w : std::initializer_list<QObject*>{EditBirthYear, EditGender, EditAddress, EditPolicyNum, EditArea,
                                                      EditDoctor, EditADS, EditADD, EditConstitution, EditDiagn1,
                                                      EditDiagn2})
      if (watched == w) {
        EditFIO->setFocus(Qt::OtherFocusReason);
        return true;
      }
    return false;
  }
  // Enter is used up in every watched field, even one where EnterPressed moves nowhere, so it does
  // not reach the host from there.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  EnterPressed(watched);
  return true;
}

void TFrPacientInfoEdit::EnterPressed(QObject* watched) {
  if (watched == EditFIO) return EditBirthYear->setFocus(Qt::TabFocusReason);
  if (watched == EditBirthYear) return EditGender->setFocus(Qt::TabFocusReason);
  if (watched == EditADS) {
    // Without a systolic pressure there is no diastolic one to enter, so that field is skipped.
    QWidget* next = IntValue(EditADS) > 0 ? static_cast<QWidget*>(EditADD) : EditConstitution;
    return next->setFocus(Qt::TabFocusReason);
  }
  if (watched == EditADD) {
    // The diastolic pressure may not exceed the systolic one, nor be 0 when the systolic one is given.
    const int ads = IntValue(EditADS), add = IntValue(EditADD);
    // 120 with 80 moves on, as does 0 with 0; 120 with 130 or with 0 keeps the focus here until
    // the value is corrected.
    if (add <= ads && !(add == 0 && ads > 0)) EditConstitution->setFocus(Qt::TabFocusReason);
    return;
  }
  for (QObject* w : std::initializer_list<QObject*>{EditGender, EditAddress, EditPolicyNum, EditArea, EditDoctor,
                                                    EditConstitution, EditMedic})
    if (watched == w) return FocusNext(static_cast<QWidget*>(w));
}

// The next control in tab order that can take the focus (hidden rows are passed over).
void TFrPacientInfoEdit::FocusNext(QWidget* from) {
  // The focus chain is a ring through the whole window, so the search can leave the frame and
  // reach a host's button, and it ends when it comes back to its start. Visibility is asked
  // relative to the window, which also rules out fields in a hidden row.
  QWidget* top = window();
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
    if (w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(top)) continue;
    if (w->parentWidget() == EditGender || w->parentWidget() == EditDate) continue;  // the inner edits
    w->setFocus(Qt::TabFocusReason);
    return;
  }
}

void TFrPacientInfoEdit::FocusWithoutPick(QWidget* w) {
  // setFocus delivers the FocusIn event before it returns in an active window, so the flag needs
  // to be up only around this call.
  noPick_ = true;
  w->setFocus(Qt::OtherFocusReason);
  noPick_ = false;
}

// ---- Pickers.

template <class F>
void TFrPacientInfoEdit::WithGreyField(QLineEdit* edit, F&& pick) {
  // When no pickers are set or a list is already open, pick is not run at all. Callers that act
  // afterwards learn this from a flag they set inside pick.
  if (!pickers_ || picking_) return;
  // While this is set, eventFilter opens no list on focus changes and a second pick is refused. It
  // is cleared after the list closes, so follow-up picks belong after this call, not inside pick.
  picking_ = true;
  QPalette grey = edit->palette();
  const QPalette before = grey;
  grey.setColor(QPalette::Base, Qt::lightGray);
  edit->setPalette(grey);
  pick();
  edit->setPalette(before);
  picking_ = false;
}

// Areas and doctors share this path: the name in the field is looked up among the 60 names to
// preselect it, and the chosen number is turned back into a name. A name typed by hand that is not
// in the list gives current 0.
void TFrPacientInfoEdit::PickName(QLineEdit* edit, bool area) {
  const NameList60& list = area ? db_.Areas() : db_.Doctors();
  const auto nameAt = [&list](int i) { return Trimmed(codepage::Oem866ToAnsi1251(list.names[i].Str())); };
  std::optional<int> chosen;
  WithGreyField(edit, [&] {
    const std::string text = Trimmed(ToAnsi(edit->text()));
    int current = 0;
    // Blank text is not looked up, since it would match the first unused name in the list.
    for (int i = 1; i <= 60 && !text.empty(); ++i)
      if (nameAt(i) == text) {
        current = i;
        break;
      }
    chosen = area ? pickers_->PickArea(*this, current) : pickers_->PickDoctor(*this, current);
  });
  // Empty when the list was cancelled or could not be opened; text and focus then stay.
  if (!chosen) return;
  if (*chosen >= 1 && *chosen <= 60) {
    edit->setText(FromAnsi(nameAt(*chosen)));
    FocusNext(edit);
  } else if (*chosen == 0 && area) {
    // The choice 0 clears an area; for a doctor it changes nothing.
    edit->clear();
  }
}

void TFrPacientInfoEdit::PickArea() { PickName(EditArea, true); }

void TFrPacientInfoEdit::PickDoctor() { PickName(EditDoctor, false); }

void TFrPacientInfoEdit::PickMedicament() {
  // Stays false when WithGreyField refuses to run, so the focus does not jump away while another
  // list is open.
  bool asked = false;
  WithGreyField(EditMedic, [&] {
    asked = true;
    if (const std::optional<int> chosen = pickers_->PickMedicament(*this, MedCode)) {
      const int m = *chosen;
      SetMedCode(static_cast<std::uint8_t>(m));
    }
  });
  if (asked) FocusNext(EditMedic);  // after Cancel too
}

void TFrPacientInfoEdit::PickDiagnosis1() {
  bool asked = false, second = false;
  WithGreyField(EditDiagn1, [&] {
    asked = true;
    if (const std::optional<int> chosen = pickers_->PickDiagnosis(*this, QStringLiteral("Выбор первого диагноза"), FDgnCode1)) {
      SetDgnCode1(static_cast<std::uint8_t>(*chosen));
      // A second diagnosis is asked for only after a first one other than 0 was chosen; Cancel and
      // 0 both end the input through OnOk.
      second = *chosen != 0;
    }
  });
  if (!asked) return;
  if (second) {
    // The plain focus change would schedule the second list through eventFilter, and the direct
    // call below would then open it once more.
    FocusWithoutPick(EditDiagn2);
    return PickDiagnosis2();
  }
  if (OnOk) OnOk();
}

void TFrPacientInfoEdit::PickDiagnosis2() {
  bool asked = false;
  WithGreyField(EditDiagn2, [&] {
    asked = true;
    if (const std::optional<int> chosen = pickers_->PickDiagnosis(*this, QStringLiteral("Выбор второго диагноза"), FDgnCode2))
      SetDgnCode2(static_cast<std::uint8_t>(*chosen));
  });
  // Called after Cancel too: the second diagnosis is the last entry, and the host takes over from
  // here.
  if (asked && OnOk) OnOk();
}

}  // namespace veltrum::ui
