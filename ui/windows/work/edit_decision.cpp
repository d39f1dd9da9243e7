/*
 * Lets the doctor edit a conclusion beside the computer's one and writes it back to the current
 * examination. FormShow fills the editor from the record's RTF stream; BtnSaveClick turns the
 * editor's document back into RTF, swaps it into the stream and stores it, putting the old stream
 * back when that fails. The document's modified flag is the shared state: it drives the save
 * button and the question on closing. A save refused because the slot changed also sets
 * readAgain_, which makes the hide event read the examination again.
 */
#include "ui/windows/work/edit_decision.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QHideEvent>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include <string>
#include <string_view>

#include "archive/exam_store.h"
#include "archive/store_conflicts.h"
#include "platform/status.h"
#include "ui/document/font_table.h"
#include "ui/document/qt_document.h"
#include "ui/document/rtf_reader.h"
#include "ui/document/rtf_writer.h"
#include "ui/report/compile_decision.h"

namespace veltrum::ui {

namespace {

const QString kSample = QStringLiteral("Абв");

QFont StyleFont(const TextStyle& s) { return MakeFont(s.fontName, s.size, s.bold, s.italic); }

}  // namespace

QPixmap StyleButtonPicture(const StyleSheet& sheet, int textStyle) {
  const TextStyle& s = sheet.Text(textStyle);
  const QFont font = StyleFont(s);
  const QFontMetrics fm(font);
  // The text starts at x = 4, so 7 extra pixels leave 3 to its right, the frame included. The
  // height is 2 less than the font's, as the text is drawn one pixel up: a height of 20 with an
  // ascent of 16 gives a picture 18 high and a baseline at y = 15.
  QPixmap pic(fm.horizontalAdvance(kSample) + 7, fm.height() - 2);
  pic.fill(sheet.background);
  QPainter p(&pic);
  p.setPen(QColor(Qt::magenta));
  p.drawRect(0, 0, pic.width() - 1, pic.height() - 1);
  p.setFont(font);
  p.setPen(s.color);
  p.drawText(4, -1 + fm.ascent(), kSample);  // the text's top-left at (4, -1)
  return pic;
}

int StyleButtonFor(int textStyle) { return textStyle >= 1 && textStyle <= 3 ? textStyle : 0; }

TFEditDecision::TFEditDecision(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent)
    : Form(parent), db_(db), boxes_(boxes), sheet_(WorkStyleSheet()) {
  setObjectName(QStringLiteral("FEditDecision"));
  setWindowTitle(QStringLiteral("Редактор врачебного заключения"));
  setMinimumSize(600, 500);
  setSizeGripEnabled(true);

  GroupDoctor = new QGroupBox(QStringLiteral("Врачебное заключение"), this);
  RzBitBtnAlign2 = new QPushButton(QStringLiteral("Сброс"), GroupDoctor);
  RzBitBtnAlign2->setToolTip(QStringLiteral("Сбросить все изменения и вернуться\nк тексту компьютерного заключения"));
  StyleGroup = new QButtonGroup(this);
  StyleGroup->setExclusive(true);
  for (int i = 0; i < 4; ++i) {
    BtnTextStyle[i] = new QToolButton(GroupDoctor);
    BtnTextStyle[i]->setObjectName(QStringLiteral("BtnTextStyle%1").arg(i));
    BtnTextStyle[i]->setCheckable(true);
    StyleGroup->addButton(BtnTextStyle[i], i);  // the id is the button's tag
  }
  BtnTextStyle[0]->setChecked(true);
  BtnSave = new QPushButton(QStringLiteral("Сохранить"), GroupDoctor);
  BtnClose = new QPushButton(QStringLiteral("Закрыть"), GroupDoctor);
  rvDoctorDecision = new QTextEdit(GroupDoctor);
  rvDoctorDecision->setObjectName(QStringLiteral("rvDoctorDecision"));
  // Pasted text comes in as plain text, so foreign fonts and colours don't enter the document;
  // formatting is applied through the style buttons.
  rvDoctorDecision->setAcceptRichText(false);

  auto* tools = new QHBoxLayout;
  tools->addWidget(RzBitBtnAlign2);
  for (QToolButton* b : BtnTextStyle) tools->addWidget(b);
  tools->addStretch(1);
  tools->addWidget(BtnSave);
  tools->addWidget(BtnClose);
  auto* top = new QVBoxLayout(GroupDoctor);
  top->addLayout(tools);
  top->addWidget(rvDoctorDecision, 1);

  GroupProtocol = new QGroupBox(QStringLiteral("Компьютерное заключение"), this);
  rvProtocol = new QTextEdit(GroupProtocol);
  rvProtocol->setObjectName(QStringLiteral("rvProtocol"));
  rvProtocol->setReadOnly(true);
  auto* bottom = new QVBoxLayout(GroupProtocol);
  bottom->addWidget(rvProtocol);

  GroupStored = new QGroupBox(QStringLiteral("Заключение врача, записанное другой программой"), this);
  rvStoredDecision = new QTextEdit(GroupStored);
  rvStoredDecision->setObjectName(QStringLiteral("rvStoredDecision"));
  rvStoredDecision->setReadOnly(true);
  rvStoredDecision->setPlaceholderText(QStringLiteral("Другая программа удалила заключение врача."));
  auto* stored = new QVBoxLayout(GroupStored);
  stored->addWidget(rvStoredDecision);
  GroupStored->hide();

  auto* all = new QVBoxLayout(this);
  all->addWidget(GroupDoctor, 3);
  all->addWidget(GroupStored, 2);
  all->addWidget(GroupProtocol, 2);

  connect(RzBitBtnAlign2, &QPushButton::clicked, this, [this] { RzBitBtnAlign2Click(); });
  // idClicked comes from a user's click and not from setChecked, so the caret handler can move the
  // check mark without restyling the text.
  connect(StyleGroup, &QButtonGroup::idClicked, this, [this](int tag) { ApplyTextStyle(tag); });
  connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Accepted); });
  // These connections belong to this QTextDocument object. Loading therefore fills the existing
  // document; replacing it with setDocument would leave the save button without updates. Both
  // signals are needed, since the modified flag can change without an edit, as setModified does.
  connect(rvDoctorDecision->document(), &QTextDocument::contentsChanged, this, [this] { rvDoctorDecisionChange(); });
  connect(rvDoctorDecision->document(), &QTextDocument::modificationChanged, this,
          [this] { rvDoctorDecisionChange(); });
  connect(rvDoctorDecision, &QTextEdit::cursorPositionChanged, this, [this] { rvDoctorDecisionCaretMove(); });
  FormCreate();
  BtnSave->setEnabled(false);
}

// Redraws the buttons and backgrounds only. Text already in the views keeps its formatting until
// it is rendered again, for example by the next FormShow.
void TFEditDecision::SetRVStyle(const StyleSheet& sheet) {
  sheet_ = sheet;
  FormCreate();
}

// Runs from the constructor and again for each new sheet, so it sets only what depends on the
// sheet. The widgets must exist before it is called.
void TFEditDecision::FormCreate() {
  for (int i = 0; i < 4; ++i) {
    const QPixmap pic = StyleButtonPicture(sheet_, i);
    BtnTextStyle[i]->setIcon(QIcon(pic));
    BtnTextStyle[i]->setIconSize(pic.size());
    BtnTextStyle[i]->setFixedWidth(pic.width() + 14);
    QPalette pal = BtnTextStyle[i]->palette();
    pal.setColor(QPalette::Button, sheet_.background);
    BtnTextStyle[i]->setPalette(pal);
  }
  ApplyBackground(rvDoctorDecision);
  ApplyBackground(rvStoredDecision);
  ApplyBackground(rvProtocol);
}

void TFEditDecision::ApplyBackground(QTextEdit* view) {
  QPalette pal = view->palette();
  pal.setColor(QPalette::Base, sheet_.background);
  pal.setColor(QPalette::PlaceholderText, sheet_.Text(0).color);  // readable on the sheet's background
  view->setPalette(pal);
}

void TFEditDecision::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  // A spontaneous show comes from the window system, such as restoring a minimised window. Loading
  // then would overwrite text the doctor has not saved.
  if (!e->spontaneous()) FormShow();
}

void TFEditDecision::FormShow() {
  RichDocument protocol;
  ReportSources src;
  src.mainConclusion = &db_.DMain;
  WriteMainConclusion(protocol, src);
  RenderToQTextDocument(protocol, sheet_, *rvProtocol->document());

  {
    // Loading is not an edit: with the document's signals blocked, rvDoctorDecisionChange does not
    // run, which is why the save button is set by hand after the block. The modified flag is
    // cleared after rendering, so that Modified() counts changes from the loaded text.
    const QSignalBlocker block(rvDoctorDecision->document());
    ShowStream(db_.Pacient().DoctorDecision(), rvDoctorDecision);
    rvDoctorDecision->moveCursor(QTextCursor::End);
    rvDoctorDecision->document()->setModified(false);
  }
  GroupStored->hide();
  BtnSave->setEnabled(false);
  rvDoctorDecisionCaretMove();
  // The doctor goes on writing where the text ends: the first keys land there, not on "Сброс".
  rvDoctorDecision->setFocus(Qt::OtherFocusReason);
}

void TFEditDecision::ShowStream(const std::vector<std::uint8_t>& stream, QTextEdit* view) {
  RichDocument decision;
  // An empty stream skips the RTF reader and renders an empty document, which clears the view; in
  // rvStoredDecision this brings up the placeholder about a deleted conclusion. The length is
  // passed explicitly, so the bytes need no terminating zero.
  if (!stream.empty())
    decision = ReadRtf(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()), sheet_).document;
  RenderToQTextDocument(decision, sheet_, *view->document());
}

bool TFEditDecision::Modified() const { return rvDoctorDecision->document()->isModified(); }

void TFEditDecision::rvDoctorDecisionChange() { BtnSave->setEnabled(Modified()); }

void TFEditDecision::rvDoctorDecisionCaretMove() {
  // Text without the style property, as in an empty document, counts as style 0. Only the check
  // mark moves here; the text is left alone.
  const QVariant style = rvDoctorDecision->textCursor().charFormat().property(kPropTextStyle);
  const int button = StyleButtonFor(style.isValid() ? style.toInt() : 0);
  BtnTextStyle[button]->setChecked(true);
}

void TFEditDecision::ApplyTextStyle(int tag) {
  QTextCursor cursor = rvDoctorDecision->textCursor();
  // A word selected here is selected on a copy of the caret, so the editor shows no selection afterwards.
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  // With the caret on no word there is still no selection and the text stays as it was. The click
  // has already checked the pressed button by then, so the closing call to
  // rvDoctorDecisionCaretMove puts the check mark back on the style found at the caret.
  if (cursor.hasSelection()) cursor.setCharFormat(CharFormatFor(sheet_, tag));
  rvDoctorDecision->viewport()->update();
  rvDoctorDecisionCaretMove();
}

void TFEditDecision::RzBitBtnAlign2Click() {
  const BoxResult answer = boxes_.Show(BoxKind::Confirmation,
                                       QStringLiteral("Очистить все внесенные изменения и вернуться\n"
                                                      "к исходному тексту компьютерного заключения?"),
                                       BoxButtons::YesNo);
  if (answer != BoxResult::Yes) return;
  // The source is the computer conclusion as displayed, read back from its view. The record's
  // stream is untouched until BtnSaveClick, so closing without saving still keeps the doctor's
  // earlier text.
  const RichDocument copy = FromQTextDocument(*rvProtocol->document(), sheet_);
  RenderToQTextDocument(copy, sheet_, *rvDoctorDecision->document());
  // Rendered text must count as an unsaved change, otherwise CloseQuery would let the editor close
  // without asking.
  rvDoctorDecision->document()->setModified(true);
  BtnSave->setEnabled(true);
  rvDoctorDecisionCaretMove();
}

bool TFEditDecision::BtnSaveClick() {
  const std::string rtf = WriteRtf(FromQTextDocument(*rvDoctorDecision->document(), sheet_), sheet_);
  TPacientInfo& p = db_.Pacient();
  std::vector<std::uint8_t>& stream = p.DoctorDecision();
  std::vector<std::uint8_t> before(rtf.begin(), rtf.end());
  // After the swap the record holds the new RTF and `before` the old one, so a second swap undoes
  // the replacement without copying.
  stream.swap(before);
  p.DoctorDecisionReplaced();
  const int s = p.SaveDoctorDecision();
  // kNoValidNumber is handled like success: the new text stays in the stream and the editor counts
  // as unmodified. Other failures leave the modified flag set, so the save button stays enabled
  // for another try.
  if (s != status::kOk && s != status::kNoValidNumber) {
    stream.swap(before);  // the stream keeps the conclusion that d<N>.dta still holds
    // Another program stored into the slot since it was read: the text stays in the editor, marked as
    // changed, and the conclusion that program stored is shown under it, read before the box, so that a
    // second "Сохранить" replaces only what the doctor has seen. Another examination in the slot is
    // never written: it is read when the editor closes, and the work window shows it then.
    const auto showRead = [this, &p] {
      ShowStream(p.DoctorDecision(), rvStoredDecision);
      GroupStored->show();
    };
    if (MessageBoxSink sink(boxes_); KeepTypedAfterSlotChanged(sink, p, s, showRead)) {
      // Stays set even if a later save succeeds, because only hideEvent clears it; the examination
      // is then read again on closing all the same.
      readAgain_ = true;
      return false;
    }
    boxes_.Show(BoxKind::Error, QString::fromStdString(StoreFailureText(s, p.SaveFailedFile())));
    return false;
  }
  rvDoctorDecision->document()->setModified(false);
  BtnSave->setEnabled(false);
  GroupStored->hide();
  return true;
}

void TFEditDecision::hideEvent(QHideEvent* e) {
  Form::hideEvent(e);
  // Minimising also hides the window, but spontaneously, and must not trigger the reading while
  // the doctor is still editing. The flag is cleared first, so one closing reads the examination
  // once.
  if (e->spontaneous() || !readAgain_) return;
  readAgain_ = false;
  db_.Pacient().LoadInfo(true);
  setResult(kReadAgainResult);
}

bool TFEditDecision::CloseQuery() {
  if (!Modified()) return true;
  switch (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Текст заключения был изменен"),
                      QStringLiteral("Сохранить текст врачебного заключения?"), BoxButtons::YesNoCancel)) {
    // The answer is the save's own result: a failed save gives false, and the typed text is not
    // given up. "No" leaves the stream as last stored, and any other answer, such as Cancel, also
    // gives false.
    case BoxResult::Yes: return BtnSaveClick();
    case BoxResult::No: return true;
    default: return false;
  }
}

}  // namespace veltrum::ui
