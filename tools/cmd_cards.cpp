// veltrum-tool cards DIR --pages N --pdf FILE
// Prints the referral cards of the archive in DIR (its owner organisation heads every card) through the
// referral-card dialog and the print preview: N copies of the page of four cards into a PDF of 600 dpi.
// Prints {"copies": N, "cards_per_page": 4, "pdf": FILE}. A count outside 1..50 is refused as the
// dialog refuses it (its warning on stderr, exit 2); a failure exits 1.
#include <QApplication>

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/veltrum_ecg_db.h"
#include "tools/commands.h"
#include "tools/offscreen_qt.h"
#include "ui/windows/print/appointment_cards.h"
#include "ui/windows/print/print_appointment_cards.h"
#include "ui/windows/print/print_preview.h"

namespace veltrum::tool {
namespace {

struct CardsArgs {
  std::string Dir, Pdf;
  int Pages = 1;
};

// Every box is recorded and answered with OK.
class RecordedBoxes : public ui::MessageBoxes {
 public:
  using MessageBoxes::Show;
  ui::BoxResult Show(ui::BoxKind, const QString&, const QString& text, ui::BoxButtons) override {
    texts.push_back(text.toStdString());
    return ui::BoxResult::Ok;
  }
  std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
  std::vector<std::string> texts;
};

int RunCards(const CardsArgs& args) {
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) {
    std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n";
    return kExitRefused;
  }
  PrepareOffscreenQt(false);
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(args.Dir);
  RecordedBoxes boxes;
  ui::TFPrintPreview preview(*db, boxes, std::string());
  preview.SetPrintService(ui::QtPrintService::ToPdf(QString::fromStdString(args.Pdf)));
  ui::TFPrintAppointmentCards dialog(boxes, &preview);
  dialog.EditPagesCount->setValue(args.Pages);
  if (!dialog.BtnPrintClick()) {
    for (const std::string& t : boxes.texts) std::cerr << t << "\n";
    return boxes.texts.size() == 1 && boxes.texts[0] == ui::kBadPageCountText ? kExitRefused : 1;
  }
  const nlohmann::ordered_json out = {
      {"copies", args.Pages}, {"cards_per_page", ui::kAppointmentCardsPerPage}, {"pdf", args.Pdf}};
  std::cout << out.dump() << "\n";
  return 0;
}

}  // namespace

void AddCardsCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<CardsArgs>();
  CLI::App* cmd = app.add_subcommand("cards", "print referral cards (pages of four) to PDF");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("--pages", args->Pages, "pages to print, 1..50")->required();
  cmd->add_option("--pdf", args->Pdf, "the PDF file to write")->required();
  cmd->callback([args, &exitCode] { exitCode = RunCards(*args); });
}

}  // namespace veltrum::tool
