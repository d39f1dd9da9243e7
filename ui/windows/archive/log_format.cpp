/*
 * Turns a date range of the archive catalogue into the text lines of the registration journal.
 * PrepareJournal narrows the caller's catalogue to the dates, walks the resulting list and formats
 * one line per record, while a guard holds the filter found on entry and restores it on exit.
 * Heading and row formatters share the same column widths, so a width changed in one must be
 * changed in the other. Text is converted to code page 1251 before it is formatted, because printf
 * widths count bytes.
 */
#include "ui/windows/archive/log_format.h"

#include <cstdio>

#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "ui/windows/archive/katalog_logic.h"

namespace veltrum::ui {

namespace {

std::string Ansi(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }

template <class... A>
std::string Format(const char* fmt, A... a) {
  // snprintf cuts a longer result at 511 characters and still ends it with a zero, so an overlong
  // field shortens the line instead of overrunning the buffer.
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a...);
  return buf;
}

}  // namespace

std::string JournalRule() { return std::string(70, '\x97'); }

std::string JournalHeading(bool withPolicy) {
  const std::string num = Ansi("№"), pol = Ansi("№ полиса"), fio = Ansi("Фамилия"), date = Ansi("Дата  "),
                    by = Ansi("г.р."), sex = Ansi("Пол"), com = Ansi("Коментаpий");
  if (withPolicy)
    return Format("%6s %-15s %-20s %8s %4s %3s %-24s", num.c_str(), pol.c_str(), fio.c_str(), date.c_str(),
                  by.c_str(), sex.c_str(), com.c_str());
  // These widths and the blanks between them add up to 70, the length of JournalRule; the policy
  // column adds 16, giving 86.
  return Format("%6s %-20s %8s %4s %3s %-24s", num.c_str(), fio.c_str(), date.c_str(), by.c_str(), sex.c_str(),
                com.c_str());
}

// The widths are minimums: a name longer than 20 characters is printed whole and pushes the later
// columns to the right.
std::string JournalRowLine(const TJournalRow& r, bool withPolicy) {
  const std::string date = FormatShortDateYY(r.Date);
  // The leading blank centres the letter: padded by "%-3s" it takes up three characters, under the
  // three letters of the heading.
  const std::string sex = Ansi(r.Male ? " М" : " Ж");
  // The year as "%4u" would write it, or four blanks.
  const std::string year = r.YearGiven ? Format("%4u", r.BirthYear) : std::string(4, ' ');
  if (withPolicy)
    return Format("%6u %-15s %-20s %8s %4s %-3s %-24s", r.Num, r.Policy.c_str(), r.FIO.c_str(), date.c_str(),
                  year.c_str(), sex.c_str(), r.Comment.c_str());
  return Format("%6u %-20s %8s %4s %-3s %-24s", r.Num, r.FIO.c_str(), date.c_str(), year.c_str(), sex.c_str(),
                r.Comment.c_str());
}

namespace {

/// Puts the filter saved before the journal back when it goes out of scope.
class TFilterGuard {
 public:
  explicit TFilterGuard(TCatalogArr& cat) : cat_(cat), saved_(StoreCatalogFilter(cat, 0)) {}
  ~TFilterGuard() { RestoreCatalogFilter(cat_, saved_); }
  TFilterGuard(const TFilterGuard&) = delete;
  TFilterGuard& operator=(const TFilterGuard&) = delete;

 private:
  TCatalogArr& cat_;
  TStoreFilter saved_;
};

void SetDateFilter(TCatalogArr& cat, TDateTime from, TDateTime to, std::uint8_t budget) {
  // The filter is switched off while its fields change and on again only when they are all set.
  cat.SetActive(false);
  cat.SetFIO("");
  cat.SetBirthYear(0);
  cat.SetGender(fgAny);
  cat.SetDates(from, to);
  cat.SetExcludePacienNum(-1);
  cat.SetMaxErrors(budget);
  cat.SetActive(true);
}

}  // namespace

TJournal PrepareJournal(TCatalogArr& cat, TDateTime from, TDateTime to, const TJournalHeader& h) {
  // Must precede the first SetDateFilter, which overwrites the filter being saved.
  TFilterGuard guard(cat);
  TJournal j;
  SetDateFilter(cat, from, to, 0);
  j.Header = {"\"" + h.ShortCaption + "\"", h.Organisation,
              Ansi("Журнал регистрации ЭКГ с ") + FormatShortDateYY(from) + Ansi(" по ") + FormatShortDateYY(to),
              JournalHeading(h.WithPolicy), JournalRule()};
  for (int i = 0; i < cat.ActualListSize(); ++i) {
    const std::int32_t index = cat.GetRecIndex(i);
    const TShortInfoRec e = cat.GetShortInfo(index);
    // The printed number is the record's place in the catalogue, not in the filtered list: record
    // index 4 prints as 5 even on the first line.
    const TJournalRow r{static_cast<std::uint32_t>(index + 1), e.Policy.Str(), e.FIO.Str(), static_cast<TDateTime>(e.Date),
                        e.BirthYear, e.Gender, e.Comment.Str(), BirthYearGiven(e.FIO.Str(), e.BirthYear)};
    j.List.push_back(JournalRowLine(r, h.WithPolicy));
  }
  // Counted before the closing rule is added, so Rows is one less than the size of List.
  j.Rows = static_cast<int>(j.List.size());
  j.List.push_back(JournalRule());
  SetDateFilter(cat, 0, 0, 1);
  return j;
}

}  // namespace veltrum::ui
