#pragma once
// The developer windows of the ECG work window's debug menu over the dumps of analysis_dumps.h:
//   TForm2 "Отладочные данные"   one analysis table (tags 1..6 of the menu)
//   TForm8 "Таблица параметров"  the parameter table, with its chooser TForm7 "Табл.парам."
//   TForm5 "ЭКГ"                 the listing of one lead, with the chooser Tform_vibor "ЭКГ по точкам" and
//                                TForm9 "На печать" (the lines from a chosen sample to 110 later)
// TDeveloperDumpWindows holds them and is what the work window's menu calls.
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "archive/veltrum_ecg_db.h"
#include "ui/document/print_service.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/service/analysis_dumps.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// The examination the captions name: number, name, birth year and sex letter.
struct TDumpExam {
  std::int32_t number = 0;
  QString name;
  int birthYear = 0;
  QString sex;
  /// number + "  " + name + "  " + birth year + "  " + sex
  QString Caption() const;
};
TDumpExam DumpExamOf(const TPacientInfo& p);

/// Titles of the developer menu's items with tags 1..6 (the captions of "Отладочные данные"); empty outside.
QString AnalysisTableTitle(int tag);
/// The dump of tag 1..6; null outside.
void (*AnalysisTableDump(int tag))(TDumpLines&);

/// An integer entry, trimmed; none when the text is not a number.
std::optional<int> IntEntry(const QString& text);
/// " не число " + the text.
QString NotNumberText(const QString& text);
/// " диапазон ".
QString RangeText();

/// The print of the lead listing from sample `start` (1..2700): the header line "\t\t\t" + exam caption +
/// "    отв " + lead name, then the listing's lines of samples start .. start + 110 (at most 2700).
/// `listing` holds one line per sample from sample 1.
QStringList LeadPrintLines(const TDumpExam& exam, const QString& leadName, const QStringList& listing, int start);

/// Lines as a document for the print service, in the font of a memo (one paragraph per line).
RichDocument LinesDocument(const QStringList& lines);
StyleSheet MemoSheet(const QString& fontName, double size);

/// A read-only text memo with both scroll bars, no wrapping.
class TDumpMemo : public QPlainTextEdit {
 public:
  TDumpMemo(const QString& fontName, double size, QWidget* parent);
  void SetLines(const TDumpLines& lines);
  QStringList Lines() const;
};

/// "Отладочные данные".
class TForm2 : public Form {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  /// Caption := title, memo cleared, the dump appended.
  void Fill(const QString& title, void (*dump)(TDumpLines&));
  TDumpMemo* mm2 = nullptr;
};

/// "Табл.парам.": which view of the parameter table and of which cycle or lead.
class TForm7 : public Form {
  Q_OBJECT
 public:
  explicit TForm7(QWidget* parent = nullptr);
  enum By { ByCycles = 0, ByLeads = 1 };
  QComboBox* CbBy = nullptr;    ///< "По": " циклам" / " отведениям"
  QLineEdit* EditCycle = nullptr;  ///< "Цикл"
  QComboBox* CbLead = nullptr;  ///< "Отв.": " 1.  I" .. "12. V6"
  QPushButton* BtnGo = nullptr;  ///< "Продолжить"
};

/// "Таблица параметров".
class TForm8 : public Form {
  Q_OBJECT
 public:
  TForm8(MessageBoxes& boxes, QWidget* parent = nullptr);
  /// Caption of the examination, memo cleared, the averaged view, scrolled to the top.
  void Fill(const TDumpExam& exam);
  /// The chosen view of the chooser (its "Продолжить"); false when the cycle is not a number.
  bool RunChosen();
  /// " Следующий ": the next cycle (up to 30) or lead (after 12 the first) of the last view.
  void Next();
  void Print(PrintService* printer = nullptr);

  TDumpMemo* mm8 = nullptr;
  QMenuBar* Menu = nullptr;
  TForm7* Chooser = nullptr;
  /// The menu's actions: " Усредненно ", " По циклам ", " По отв.", " Выбрать ", " Следующий ", " Печать ", " Выход ".
  QList<QAction*> Items;

 private:
  void ShowView(int byLead, int lead, int cycle);
  void OpenChooser(std::optional<TForm7::By> by);
  MessageBoxes& boxes_;
  TDumpExam exam_;
  int lastBy_ = -1;  ///< the last view chosen: ByCycles, ByLeads, or -1 (the averaged)
  int lastValue_ = 0;
};

/// "ЭКГ по точкам".
class Tform_vibor : public Form {
  Q_OBJECT
 public:
  explicit Tform_vibor(QWidget* parent = nullptr);
  QComboBox* ComboBox1 = nullptr;  ///< "ЭКГ": исходная, фильтрованная, вырезанная
  QComboBox* Comb_otv = nullptr;   ///< "Отведение"
  QLineEdit* Edit_m = nullptr;     ///< "Масштаб"
  QLineEdit* Edit_sdv = nullptr;   ///< "Сдвиг"
  QPushButton* Button_enter = nullptr;  ///< "Продолжить"
};

/// "На печать".
class TForm9 : public Form {
  Q_OBJECT
 public:
  explicit TForm9(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;     ///< "С какой точки"
  QPushButton* Button1 = nullptr;  ///< "Enter"
};

/// "ЭКГ".
class TForm5 : public Form {
  Q_OBJECT
 public:
  /// The choosers are made after it (in the program's order of windows): Bind joins them.
  explicit TForm5(MessageBoxes& boxes, QWidget* parent = nullptr);
  void Bind(Tform_vibor& vibor, TForm9& print) {
    vibor_ = &vibor;
    print_ = &print;
  }
  void SetExam(const TDumpExam& exam) { exam_ = exam; }
  /// `N1`: "Продолжить" of "ЭКГ по точкам" runs ViborClick; the chooser shown modally.
  void N1Click();
  /// `N2`: "Enter" of "На печать" runs PrinClick; shown modally.
  void N2Click();
  /// The chooser's values: the listing, or the message and the focus back on the edit; false then.
  bool ViborClick();
  /// The print from "На печать"'s sample; false on a refused entry.
  bool PrinClick(PrintService* printer = nullptr);
  TDumpMemo* mm5 = nullptr;
  QMenuBar* Menu = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  /// Where PrinClick prints; null: the default printer.
  PrintService* Printer = nullptr;

 private:
  MessageBoxes& boxes_;
  Tform_vibor* vibor_ = nullptr;
  TForm9* print_ = nullptr;
  TDumpExam exam_;
  QString leadName_;
};

/// The developer windows (made once by the program, each on its own) behind the entry of the work window's
/// debug menu; binds TForm5 to its choosers.
class TDeveloperDumpWindows : public TDeveloperDumps {
 public:
  TDeveloperDumpWindows(TVeltrumECG_DB& db, TForm2& form2, TForm8& form8, TForm5& form5, Tform_vibor& vibor,
                        TForm9& form9);
  void ShowAnalysisTable(int tag) override;
  void ShowParameterTable() override;
  void ShowLeadListing() override;

 private:
  TVeltrumECG_DB& db_;
  TForm2& form2_;
  TForm8& form8_;
  TForm5& form5_;
};

}  // namespace veltrum::ui
