/*
 * Lays out counted statistics as a rich-text document. StatReportDocument writes the text lines in
 * reading order, then appends the area, doctor and findings tables, so the order of its calls is
 * the order on paper. Style numbers stored in the document mean nothing by themselves: they are
 * positions in the sheet from StatReportStyleSheet, and screen, page count and printer must all
 * get that sheet. StatNameList turns header slots into sorted pairs, and StatNamesTable uses the
 * slot numbers in them to find the counts.
 */
#include "ui/windows/statistics/stat_report.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/date_time.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

namespace {

// Positions in textStyles of the sheet below. Renumbering one here without moving the style there
// changes the look of the report without any error.
constexpr int kNormal = 0, kBold = 1, kCaption = 5, kTblResCaption = 7;
// Positions in paraStyles. Position 2, the wrapping style, is written as a plain 2 in the findings
// table.
constexpr int kParaNoWrap = 0, kParaCentre = 1, kParaRight = 4;
const QColor kSilver(192, 192, 192);
const QColor kLightGrey(224, 224, 224);

QString Num(int v) { return QString::number(v); }

/// Borders only on the sides asked for.
CellBorders Sides(bool left, bool top, bool right, bool bottom) { return {left, top, right, bottom}; }

/// Row 0: one cell over every column, the heading in bold on silver.
void HeadingRow(Table& t, const QString& text) {
  t.Merge(0, 0, 1, t.cols);
  t.SetCell(0, 0, text, kBold, kParaNoWrap);
  t.Cell(0, 0).background = kSilver;
}

// With both genders, the split appears only for a total above 0, and a gender with no patients
// gets no line: a total of 5 with 5 men prints the total and the men. With one gender chosen, the
// number comes from that gender's own count, and a 0 is printed.
void AddGenderLines(RichDocument& doc, const TStatFilter& f, const TStatCount& c) {
  switch (f.Gender) {
    case TStatGender::Any:
      doc.NewLine("Всего проведено обследований: ", kNormal);
      doc.Then(Num(c.Total), kBold);
      doc.NewLine("", kNormal);
      if (c.Total > 0) {
        doc.NewLine("Из них по полу пациента: ", kNormal);
        if (c.Male > 0) {
          doc.NewLine(" • Пациентов мужского пола: ", kNormal);
          doc.Then(Num(c.Male), kBold);
        }
        if (c.Female > 0) {
          doc.NewLine(" • Пациентов женского пола: ", kNormal);
          doc.Then(Num(c.Female), kBold);
        }
      }
      break;
    case TStatGender::MaleOnly:
      doc.NewLine(" Обследовано пациентов мужского пола: ", kNormal);
      doc.Then(Num(c.Male), kBold);
      break;
    case TStatGender::FemaleOnly:
      doc.NewLine(" Обследовано пациентов женского пола: ", kNormal);
      doc.Then(Num(c.Female), kBold);
      break;
  }
  doc.NewLine("", kNormal);
}

// An unknown code or missing rules gives an empty text, so the finding still gets its row with
// number and counts. Has is asked before the lookup. A phrase "A" with the qualifier "B" becomes "
// A (B)".
QString StatementText(const RuleBase* rules, int code) {
  if (rules == nullptr || !rules->Statements.Has(code)) return {};
  const StatementRec& s = rules->Statements[code];
  QString text = " " + FromAnsi(s.PhraseRu.Str());
  // The qualifier, not the short name, goes in brackets, and only a statement that has one gets them.
  const std::string q = s.Qualifier.Str();
  // Trimming is for the test alone: a qualifier of blanks gets no brackets, while a real one is
  // appended untrimmed.
  if (!std::string(codepage::Trim(q)).empty()) text += " (" + FromAnsi(q) + ")";
  return text;
}

// Group names are numbered from 1 up to and including GroupCapacity; a number outside that range
// gives an empty name instead of a read past the array.
QString GroupText(const RuleBase* rules, int g) {
  if (rules == nullptr || g < 1 || g > GroupCapacity) return {};
  return FromAnsi(std::string(codepage::Trim(rules->StatementGroups.GroupNames[g].Str())));
}

}  // namespace

StyleSheet StatReportStyleSheet() {
  StyleSheet s;
  TextStyle normal;
  normal.name = "Normal text";
  normal.fontName = "Courier New";
  normal.size = 11;
  // Eight copies of the normal style make position 7 exist. Positions not changed below stay
  // usable and look like normal text.
  s.textStyles.assign(8, normal);
  s.textStyles[1].name = "Bold";
  s.textStyles[1].bold = true;
  s.textStyles[5].name = "Caption";
  s.textStyles[5].fontName = "Arial";
  s.textStyles[5].size = 6;
  s.textStyles[7].name = "TblResCaption";
  s.textStyles[7].size = 8;
  ParaStyle p;
  p.name = "NoWrap";
  p.noWrap = true;
  // The copies start without wrapping, and position 2 alone turns it on, so that a long statement
  // can run over several lines in its cell.
  s.paraStyles.assign(5, p);
  s.paraStyles[1].name = "Centered";
  s.paraStyles[1].alignment = ParaAlignment::Center;
  s.paraStyles[2].name = "Indented";
  s.paraStyles[2].noWrap = false;
  s.paraStyles[3].name = "Paragraph 3";
  s.paraStyles[4].name = "Right";
  s.paraStyles[4].alignment = ParaAlignment::Right;
  return s;
}

// Slot 0 is passed over. Slots {"", "B", "A"} give "<все>" with 3, then A with 2 and B with 1.
TStatNameList StatNameList(const std::vector<std::string>& slotNames) {
  TStatNameList list;
  for (std::size_t i = 1; i < slotNames.size(); ++i) list.emplace_back(slotNames[i], static_cast<int>(i));
  // Compares the bytes of the 1251 text, so capitals sort before small letters. The sort is
  // stable: equal names stay in slot order.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  list.insert(list.begin(), {Ansi("<все>"), static_cast<int>(slotNames.size())});
  return list;
}

// Counts are indexed by slot number, not by place in the sorted list. counts[0] holds the
// examinations with no name given.
Table StatNamesTable(const QString& heading, const QString& nameHeading, const TStatNameList& names,
                     const std::array<int, 256>& counts) {
  struct Entry {
    QString number, name;
    int count;
  };
  std::vector<Entry> entries;
  // Starts at 1 because entry 0 is "<все>", which is a choice and not a name.
  for (std::size_t i = 1; i < names.size(); ++i) {
    const int slot = names[i].second;
    // The range test must come before the array access. Slots without a count are dropped, and
    // numbering by entries.size() leaves no gaps after them.
    if (slot < 1 || slot > 255 || counts[static_cast<std::size_t>(slot)] == 0) continue;
    entries.push_back({Num(static_cast<int>(entries.size()) + 1), " " + FromAnsi(names[i].first),
                       counts[static_cast<std::size_t>(slot)]});
  }
  // Examinations without a name come last and carry no number.
  if (counts[0] > 0) entries.push_back({QString(), " <не задан>", counts[0]});
  const int e = static_cast<int>(entries.size());
  // A third of the entries, rounded up: 7 entries give q = 3, and the groups hold 3, 3 and 1. With
  // no entries q is 0 and only the two heading rows remain; the filling loop, which divides by q,
  // then does not run.
  const int q = e / 3 + (e % 3 > 0 ? 1 : 0);
  Table t(q + 2, 9);
  t.borderColor = StatReportStyleSheet().Text(kNormal).color;
  t.borderWidth = 1;
  t.columnWidths = {5, 0, 8, 5, 0, 8, 5, 0, 8};
  HeadingRow(t, heading);
  for (int g = 0; g < 3; ++g) {
    t.SetCell(1, 3 * g, "№", kNormal, kParaCentre);
    t.SetCell(1, 3 * g + 1, nameHeading, kNormal, kParaNoWrap);
    t.SetCell(1, 3 * g + 2, "Кол-во", kNormal, kParaCentre);
  }
  // Entry k fills the first column group top to bottom, then the next.
  for (int row = 2; row < t.rows; ++row) {
    for (int col = 0; col < 9; ++col) {
      t.Cell(row, col).borders = Sides(true, false, col % 3 == 2, row == t.rows - 1);
    }
  }
  for (int k = 0; k < e; ++k) {
    // With q = 3, entry 4 lands in row 4 % 3 + 2 = 3 and column 3 * (4 / 3) = 3, the second line
    // of the second group.
    const int row = k % q + 2, col = 3 * (k / q);
    t.SetCell(row, col, entries[static_cast<std::size_t>(k)].number, kNormal, kParaRight);
    t.SetCell(row, col + 1, entries[static_cast<std::size_t>(k)].name, kNormal, kParaNoWrap);
    t.SetCell(row, col + 2, Num(entries[static_cast<std::size_t>(k)].count), kBold, kParaRight);
    // Shading follows the entry, not the row. With q = 3 the first line holds entries 0, 3 and 6,
    // so its outer groups are shaded and its middle one is not.
    if (k % 2 == 0) {
      for (int c = col; c < col + 3; ++c) t.Cell(row, c).background = kLightGrey;
    }
  }
  return t;
}

// The table is sized before it is filled, so FoundEntries must equal the number of findings with a
// count above 0; more of them would write past the last row.
Table StatFindingsTable(const TStatCount& c, const RuleBase* rules) {
  Table t(c.FoundEntries + 2, 5);
  t.borderColor = StatReportStyleSheet().Text(kNormal).color;
  t.borderWidth = 1;
  t.columnWidths = {3, 64, 11, 9, 13};
  HeadingRow(t, "У больных зафиксированы следующие нарушения:");
  t.SetCell(1, 0, "№", kNormal, kParaRight);
  t.SetCell(1, 1, "  Нарушение", kNormal, kParaNoWrap);
  auto twoLines = [&t](int col, const QString& a, const QString& b) {
    Paragraph p1, p2;
    p1.paraStyle = p2.paraStyle = kParaCentre;
    p1.Append(a, kTblResCaption);
    p2.Append(b, kTblResCaption);
    t.Cell(1, col).paragraphs = {p1, p2};
  };
  twoLines(2, "Пациентов", "с нарушением");
  t.SetCell(1, 3, "% в группе", kTblResCaption, kParaCentre);
  twoLines(4, "% от общего", "числа пациентов");
  int row = 2, number = 1, part = 0;
  for (const TRes& r : c.Findings) {
    if (r.Count <= 0) continue;
    const int partPatients = r.Part >= 1 && r.Part <= kStatPartCount ? c.PartPatients[r.Part] : 0;
    // Group and code both 0 mark the heading of a part, code 0 alone marks a group, and any other
    // entry is a statement. Statement numbers restart at a part heading but run on across the
    // groups within it.
    if (r.Groupe == 0 && r.Code == 0) {
      part = r.Part;
      number = 1;
      const QString name =
          part >= 1 && part <= kStatPartCount ? QString::fromUtf8(FindingPartNames[part - 1]) : QString();
      t.SetCell(row, 1, name, kBold, kParaNoWrap);
      t.SetCell(row, 2, Num(partPatients), kBold, kParaRight);
      t.SetCell(row, 3, "-", kBold, kParaRight);
      t.SetCell(row, 4, QString::fromStdString(StatPercentText(partPatients, c.Total)), kBold, kParaRight);
      for (int col = 0; col < 5; ++col) {
        t.Cell(row, col).background = kLightGrey;
        t.Cell(row, col).borders.bottom = false;
      }
    } else if (r.Code == 0) {
      const int g = r.Groupe <= kStatGroupCount ? c.GroupPatients[r.Groupe] : 0;
      t.SetCell(row, 0, "+", kNormal, kParaRight);
      t.SetCell(row, 1, GroupText(rules, r.Groupe), kNormal, kParaNoWrap);
      t.SetCell(row, 2, Num(g), kBold, kParaRight);
      // Column 3 relates the patients to those of the part, column 4 to the whole total: 5
      // patients of 20 in the part and 100 in all are a quarter and a twentieth.
      t.SetCell(row, 3, QString::fromStdString(StatPercentText(g, partPatients)), kBold, kParaRight);
      t.SetCell(row, 4, QString::fromStdString(StatPercentText(g, c.Total)), kBold, kParaRight);
    } else {
      t.SetCell(row, 0, Num(number++), kNormal, kParaRight);
      t.SetCell(row, 1, StatementText(rules, r.Code), kNormal, 2);
      t.SetCell(row, 2, Num(r.Count), kBold, kParaRight);
      t.SetCell(row, 3, QString::fromStdString(StatPercentText(r.Count, partPatients)), kBold, kParaRight);
      t.SetCell(row, 4, QString::fromStdString(StatPercentText(r.Count, c.Total)), kBold, kParaRight);
    }
    ++row;
  }
  return t;
}

RichDocument StatReportDocument(const TStatReportInput& in) {
  RichDocument doc;
  const TStatFilter& f = in.Filter;
  const TStatCount& c = in.Count;
  doc.NewLine("\"" + FromAnsi(in.LongCaption) + "\"" + QString(16, u' '), kCaption, kParaRight);
  doc.NewLine("Статистика за ", kNormal);
  doc.Then(QString::fromStdString(in.YearText), kBold);
  doc.Then(" год (c " + QString::fromStdString(FormatShortDate(f.D1)) + " по " +
               QString::fromStdString(FormatShortDate(f.D2)) + ").",
           kNormal);
  doc.NewLine("", kNormal);
  // An age of 0 means no bound. Ages 0 and 40 print just the upper bound, and 0 and 0 leave the
  // paragraph out.
  if (f.MinAge > 0 || f.MaxAge > 0) {
    doc.NewLine("Возростная группа :", kNormal);
    if (f.MinAge > 0) {
      doc.Then(" от ", kNormal);
      doc.Then(Num(f.MinAge), kBold);
    }
    if (f.MaxAge > 0) {
      doc.Then(" до ", kNormal);
      doc.Then(Num(f.MaxAge), kBold);
    }
    doc.NewLine("", kNormal);
  }
  AddGenderLines(doc, f, c);
  if (c.AreaSlots > 1 && in.AreaTable) {
    doc.AddTable(StatNamesTable("Из них по участкам:", "Участок", in.Areas, c.Areas));
    doc.NewLine("", kNormal);
  }
  if (c.DoctorSlots > 1 && in.DoctorTable) {
    doc.AddTable(StatNamesTable("Из них направили врачи:", "Фамилия", in.Doctors, c.Doctors));
    doc.NewLine("", kNormal);
  }
  if (c.FoundEntries > 0) doc.AddTable(StatFindingsTable(c, in.Rules));
  return doc;
}

// StatReportPageCount takes orientation and margins from this same job, so the pages named in the
// question follow any change made here.
PrintJob StatPrintJob() {
  PrintJob job;
  job.title = "Велтрум-12. Статистика";
  job.copies = 1;
  job.grayScale = true;
  job.orientation = PageOrientation::Portrait;
  job.margins = kPrintableMargins;
  return job;
}

QString StatPrintQuestion(int pages) { return "Напечатать статистический отчет? (" + Num(pages) + ")"; }

}  // namespace veltrum::ui
