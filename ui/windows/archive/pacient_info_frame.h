#pragma once
// The one editor of a patient's passport data, embedded as PIEdit by every window that creates or
// changes an examination. It moves data between its edits and a TPacientInfo; the host checks the
// entries (CheckPacientEntries), saves and decides what follows OnOk.
//
// Rows, top to bottom (a row of a setting key that is off is hidden and takes no room):
//   owner, number, date, name, birth year, gender, address (key 3), policy (key 4), area (key 5),
//   doctor (key 6), systolic and diastolic pressure (key 1), constitution, medicaments (key 2),
//   diagnosis 1, diagnosis 2.
// Diagnosis codes: 0 and every code outside 1..44 "Обследование"; 1..22 standard diagnosis n, 23..44
// own diagnosis n − 22. Texts of the archive's lists are code page 866, shown converted and trimmed.
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/pacient_info.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/archive/pacient_pickers.h"

namespace veltrum::ui {

/// What the birth-year edit holds for an examination of `inputDate`. The passport keeps two digits, read
/// back as one of the hundred years up to the examination's year: two digits are stored as they are, a
/// four-digit year of that span by its last two digits; any other four-digit year cannot be stored (it
/// would come back as another year), and is refused rather than cut.
struct TBirthYearEntry {
  enum Kind { Blank, Invalid, TwoDigits, FourDigits, NotStorable };
  Kind kind = Blank;
  int year = -1;            ///< the number typed
  int yy = 0;               ///< the two digits stored (TwoDigits, FourDigits)
  int first = 0, last = 0;  ///< the years the field holds for that date
  bool Storable() const { return kind == TwoDigits || kind == FourDigits; }
};
TBirthYearEntry ReadBirthYearEntry(const QString& text, TDateTime inputDate);
/// The refusal of a four-digit year outside the span, with what to enter instead: for a year before it,
/// its first year; for a later one, a year of the span.
QString NotStorableYearText(const TBirthYearEntry& e);

class TFrPacientInfoEdit : public QFrame {
  Q_OBJECT

 public:
  explicit TFrPacientInfoEdit(TVeltrumECG_DB& db, QWidget* parent = nullptr);

  /// The pick lists the fields are filled from; none: the fields are not picked.
  void SetPickers(TPacientPickers* pickers) { pickers_ = pickers; }

  void Clear();
  /// True when the birth year is not blank and is two digits (0..99) or a four-digit year the passport can
  /// hold for the date of the examination.
  bool CheckYear() const;
  TBirthYearEntry BirthYearEntry() const;
  /// Owner line, keyboard, the shown rows stacked in order; the frame takes and returns their height.
  int FieldsRealign();
  void GetInfoFromPacient(const TPacientInfo& p);
  void SaveInfoToPacient(TPacientInfo& p) const;

  /// What the user can change in the frame, one text per field: date, name, birth year, gender,
  /// address, policy, area, doctor, both pressures, constitution, medicament and both diagnosis codes.
  using TEntries = std::vector<QString>;
  TEntries Entries() const;
  void SetEntries(const TEntries& entries);
  /// After a save refused because another program changed the examination, `p` read again: every field
  /// whose entry is still what the frame was filled with (`shown`) shows `p` as stored now, and a field
  /// the user changed keeps what they typed. Returns the entries `p` fills the frame with (the `shown`
  /// of the next refusal).
  TEntries KeepTypedOver(const TEntries& shown, const TPacientInfo& p);

  std::uint8_t DgnCode1() const { return FDgnCode1; }
  std::uint8_t DgnCode2() const { return FDgnCode2; }
  void SetDgnCode1(std::uint8_t code);
  void SetDgnCode2(std::uint8_t code);
  std::uint8_t MedCode = 0;
  /// Sets MedCode and shows its name (1..9; any other code an empty edit).
  void SetMedCode(std::uint8_t code);

  /// Fired after the diagnosis choice that ends the entry.
  std::function<void()> OnOk;
  /// Fired by Esc in the name edit.
  std::function<void()> OnCancel;

  /// The gender item: 0 "М", 1 "Ж", -1 for a typed text that is neither.
  int GenderItem() const;
  /// The diagnosis text of a code (code page 1251, trimmed).
  std::string DiagnosisText(int code) const;

  QLabel* LblOwner;
  QLabel* LblNum;
  QDateEdit* EditDate;
  QLineEdit* EditFIO;
  QLineEdit* EditBirthYear;
  QComboBox* EditGender;
  QToolButton* BtnGender0;
  QToolButton* BtnGender1;
  QLineEdit* EditAddress;
  QLineEdit* EditPolicyNum;
  QLineEdit* EditArea;
  QToolButton* BtnArea;
  QLineEdit* EditDoctor;
  QToolButton* BtnDoctor;
  QLineEdit* EditADS;
  QLineEdit* EditADD;
  QComboBox* EditConstitution;
  QToolButton* BtnConstitution0;
  QToolButton* BtnConstitution1;
  QToolButton* BtnConstitution2;
  QLineEdit* EditMedic;
  QToolButton* BtnMedic;
  QLineEdit* EditDiagn1;
  QToolButton* BtnDiagn1;
  QLineEdit* EditDiagn2;
  QToolButton* BtnDiagn2;

  /// While on, the frame holds a new examination not stored yet (NewRecord) and its number line follows
  /// pos.dta: when another program stores meanwhile and takes the number, the examination takes the next
  /// one again (NewRecord), which the store will take, and the line shows it. Looked at twice a second
  /// until the frame is hidden.
  void SetFollowsNewNumber(bool on);
  /// One look of the above.
  void FollowNewNumber();

  /// The row panels in the order of the table, and the setting key that shows each (-1: always).
  struct Row {
    QWidget* panel;
    int key;
  };
  const std::vector<Row>& Rows() const { return rows_; }

  /// The picks of the fields, as entering the field or its button runs them.
  void PickArea();
  void PickDoctor();
  void PickMedicament();
  void PickDiagnosis1();
  void PickDiagnosis2();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  /// A frame hidden (with its window) stops following the number.
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* AddRow(const QString& caption, int key);
  QToolButton* AddButton(QWidget* row, const QString& text, int x, int width);
  void BuildRows();
  void Connect();
  void SetNumberLine();
  bool KeyPressed(QObject* watched, int key);
  void EnterPressed(QObject* watched);
  void FocusNext(QWidget* from);
  void FocusWithoutPick(QWidget* w);
  void PickName(QLineEdit* edit, bool area);
  /// Runs a pick with its field painted grey.
  template <class F>
  void WithGreyField(QLineEdit* edit, F&& pick);

  TVeltrumECG_DB& db_;
  TPacientPickers* pickers_ = nullptr;
  QTimer* numberTimer_;
  std::vector<Row> rows_;
  std::uint8_t FDgnCode1 = 0;
  std::uint8_t FDgnCode2 = 0;
  bool picking_ = false;
  bool noPick_ = false;
};

}  // namespace veltrum::ui
