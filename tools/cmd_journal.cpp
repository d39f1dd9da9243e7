// veltrum-tool journal DIR --from YYYY-MM-DD --to YYYY-MM-DD --pdf FILE
// The registration journal of the examinations between the two dates (inclusive), built from the
// catalogue as the journal window builds it and printed to a PDF on the offscreen platform with the
// window's print settings. Prints {"pages": P, "rows": R}. Bad options exit 2, a failure 1.
#include <QApplication>
#include <QPageSize>
#include <QPrinter>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/catalog_arr.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/date_time.h"
#include "platform/message_box.h"
#include "tools/offscreen_qt.h"
#include "tools/commands.h"
#include "ui/document/paginator.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::tool {
namespace {

// Parses and checks the options, opens the archive, builds one journal value and uses it for both
// the printed PDF and the JSON line. Dates and folder are checked before Qt starts, so a refusal
// there costs nothing. From then on the run changes process-wide state, the message sink and the
// main database pointer, and the branches after start-up meet at one clean-up at the end. CLI11
// fills the shared argument struct while parsing, and the callback turns the run's result into the
// exit code.
struct JournalArgs {
  std::string Dir, From, To, Pdf, Rules;
};

// Leaves date untouched on failure. The length test comes first, so the fixed offsets 0, 5 and 8
// stay inside the text.
bool ParseDate(const std::string& text, TDateTime& date) {
  int y = 0, m = 0, d = 0;
  auto num = [&](std::size_t at, std::size_t n, int& v) {
    const char* b = text.data() + at;
    const auto [p, ec] = std::from_chars(b, b + n, v);
    // from_chars stops at the first character that is no digit, so the end pointer must also be
    // checked: in "2024-1x-05" the month reads as 1 but stops one character short, and the date is
    // refused.
    return ec == std::errc() && p == b + n;
  };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d) ||
      !IsValidDate(y, m, d))
    return false;
  // Reached only by a real calendar day: "2023-02-30" passes the digit checks and is turned down
  // by IsValidDate.
  date = EncodeDate(y, m, d);
  return true;
}

// The pages the print service makes of the journal: the same paginator on a printer set up as its PDF.
int PageCount(const ui::TJournal& j) {
  // This printer only measures and gets no output file name. Its resolution, page size and
  // full-page mode decide how much fits on a page, so a change to the print service's set-up must
  // be repeated here or the reported count drifts from the PDF.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(ui::QtPrintService::kPdfDpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(true);
  // Kept in a named local because the job and the paginator both receive its address.
  const ui::RichDocument header = ui::JournalHeaderDocument(j);
  const ui::PrintJob job = ui::JournalPrintJob(&header);
  const ui::Paginator pages(ui::JournalListDocument(j), ui::JournalStyleSheet(), job.orientation, job.margins, printer,
                            &header);
  return pages.PageCount();
}

// Message boxes of the start-up go to stderr.
class StderrBoxes : public ui::MessageBoxes {
 public:
  using MessageBoxes::Show;
  // Answers OK at once, since offscreen nobody could press a button.
  ui::BoxResult Show(ui::BoxKind, const QString&, const QString& text, ui::BoxButtons) override {
    std::cerr << text.toStdString() << "\n";
    return ui::BoxResult::Ok;
  }
  // Returns the proposed value, as if the user had accepted it unchanged.
  std::optional<QString> InputBox(const QString&, const QString&, const QString& value) override { return value; }
};

int RunJournal(const JournalArgs& args) {
  TDateTime from = 0, to = 0;
  // The comma operator prints the message first and then yields kExitRefused as the returned
  // value.
  if (!ParseDate(args.From, from)) return std::cerr << "Неверная дата (нужно ГГГГ-ММ-ДД): " << args.From << "\n", kExitRefused;
  if (!ParseDate(args.To, to)) return std::cerr << "Неверная дата (нужно ГГГГ-ММ-ДД): " << args.To << "\n", kExitRefused;
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) return std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n", kExitRefused;
  PrepareOffscreenQt(true);
  // QApplication keeps references to argc and argv, so they must outlive it; static storage
  // guarantees that.
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  StderrBoxes boxes;
  ui::MessageBoxSink sink(boxes);
  MessageSink* before = SetMessages(&sink);
  // applicationDirPath needs the application object, so the default folder is worked out only
  // after app exists.
  const std::string rules =
      args.Rules.empty() ? (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "US").string()
                         : args.Rules;
  auto db = std::make_unique<TVeltrumECG_DB>();
  int result = 0;
  // A failed start-up sets result instead of returning, so that the clean-up below still runs.
  if (!services::StartUpDatabase(*db, args.Dir, rules, false)) {
    std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n";
    result = 1;
  } else {
    TCatalogArr cat;
    cat.SetDBPath(db->DBPath());
    cat.SetDBLastNum(db->LastNum().Num());
    cat.SetActive(true);
    const ui::TJournal j = ui::PrepareJournal(cat, from, to, ui::JournalHeaderOf(*db));
    const auto pdf = ui::QtPrintService::ToPdf(QString::fromStdString(args.Pdf));
    const ui::PrintStatus st = ui::PrintJournal(*pdf, j);
    if (st != ui::PrintStatus::Printed) {
      std::cerr << ui::PrintStatusText(st).toStdString() << "\n";
      result = 1;
    } else {
      // Printed only after a successful print, so standard output stays empty on failure.
      std::cout << nlohmann::ordered_json{{"pages", PageCount(j)}, {"rows", j.Rows}}.dump() << "\n";
    }
  }
  // Both global pointers are reset while db, sink and boxes still exist; otherwise they would be
  // left pointing at destroyed locals.
  SetMainDB(nullptr);
  SetMessages(before);
  return result;
}

}  // namespace

void AddJournalCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<JournalArgs>();
  CLI::App* cmd = app.add_subcommand("journal", "the registration journal of two dates to PDF, as {pages, rows}");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("--from", args->From, "first examination date, YYYY-MM-DD (inclusive)")->required();
  cmd->add_option("--to", args->To, "last examination date, YYYY-MM-DD (inclusive)")->required();
  cmd->add_option("--pdf", args->Pdf, "the PDF file to write")->required();
  cmd->add_option("--rules", args->Rules, "rule-base folder (default US beside the tool)");
  // The callback runs during parsing, after this function has returned: args is kept alive by the
  // captured shared_ptr, while exitCode is held by reference and must outlive the parse.
  cmd->callback([args, &exitCode] { exitCode = RunJournal(*args); });
}

}  // namespace veltrum::tool
