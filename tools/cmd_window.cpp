// veltrum-tool window NAME DIR [--num N] [--rules DIR] [--size WxH] [--png FILE] [--tab K] [--compare M]
//                    [--process-mode 1|3] [--layout 0..7] [--program-dir D]
//                    [--kind K and the report's options of `report`, for print-preview]
// Opens DIR as the program does (the rule base from --rules, else US beside the tool), makes
// examination N current (default the last), builds and shows the named window on the offscreen
// platform, answers every message box with its default button, saves the picture when asked and
// prints one JSON line: {"window", "width", "height" (client area), "boxes": [texts], ...its state}.
// The windows are listed in tools/window_builders.cpp. Bad options exit 2, a failure 1, a data folder's
// lock not held (a window that analyses first) 3.
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "archive/services.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/status.h"
#include "tools/offscreen_qt.h"
#include "tools/commands.h"
#include "tools/window_builders.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/qt_russian.h"

namespace veltrum::tool {
namespace {

struct WindowArgs {
  std::string Name, Dir, Rules, Size, Png, ProgramDir;
  std::optional<int> Num;
  std::optional<int> Tab;
  std::optional<int> Compare;
  std::optional<int> ProcessMode;
  std::optional<int> Kind;
  std::optional<int> Layout;
  ReportOptionArgs Report;
};

// Every box is answered with its default button (OK, Yes) and its text kept.
class DefaultAnswerBoxes : public ui::MessageBoxes {
 public:
  using MessageBoxes::Show;
  ui::BoxResult Show(ui::BoxKind, const QString&, const QString& text, ui::BoxButtons buttons) override {
    texts.push_back(text.toStdString());
    return buttons == ui::BoxButtons::Ok || buttons == ui::BoxButtons::OkCancel ? ui::BoxResult::Ok : ui::BoxResult::Yes;
  }
  std::optional<QString> InputBox(const QString&, const QString& prompt, const QString& value) override {
    texts.push_back(prompt.toStdString());
    return value;
  }
  std::vector<std::string> texts;
};

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int Fail(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
}

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

std::optional<QSize> ParseSize(const std::string& text) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(std::string_view(text).substr(0, x), w) ||
      !ParseInt(std::string_view(text).substr(x + 1), h) || w < 50 || h < 50 || w > 8000 || h > 8000)
    return std::nullopt;
  return QSize(w, h);
}

std::string WindowNames() {
  std::string names;
  for (const WindowBuilder& b : WindowBuilders()) names += (names.empty() ? "" : ", ") + b.name;
  return names;
}

// Opens the archive as the program's start-up does and makes the examination current.
int OpenArchive(TVeltrumECG_DB& db, const WindowArgs& args) {
  const std::string rules =
      args.Rules.empty() ? (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "US").string()
                         : args.Rules;
  if (!services::StartUpDatabase(db, args.Dir, rules, false)) return Fail("В папке " + args.Dir + " нет архива ЭКГ");
  const int n = args.Num.value_or(db.LastNum().Num());
  if (args.Num && (n < 1 || n > db.DBSize())) return Refuse(status::Text(status::kOutsideArchive) + ": " + std::to_string(n));
  db.Pacient().SetPacientNum(n);
  return 0;
}


int RunWindow(const WindowArgs& args) {
  const WindowBuilder* builder = FindWindowBuilder(args.Name);
  if (!builder) return Refuse("Нет окна " + args.Name + "; окна: " + WindowNames());
  std::optional<QSize> size;
  if (!args.Size.empty() && !(size = ParseSize(args.Size)))
    return Refuse("Размер - ШИРИНАxВЫСОТА от 50 до 8000, задано: " + args.Size);
  if (!args.Rules.empty() && !std::filesystem::is_directory(args.Rules)) return Refuse("Нет папки базы правил " + args.Rules);
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) return Refuse("В папке " + args.Dir + " нет архива ЭКГ");
  PrepareOffscreenQt(true);
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // Qt's own parts of the windows in Russian, as the program shows them.
  ui::InstallQtRussian(app);

  DefaultAnswerBoxes boxes;
  ui::MessageBoxSink sink(boxes);
  MessageSink* before = SetMessages(&sink);
  auto db = std::make_unique<TVeltrumECG_DB>();
  int result = OpenArchive(*db, args);
  if (result == 0) {
    WindowContext context{*db,
                          boxes,
                          args.Tab,
                          args.Compare,
                          args.ProcessMode,
                          args.ProgramDir.empty() ? ToolFolder().string() : args.ProgramDir,
                          args.Kind,
                          args.Report,
                          args.Rules,
                          args.Layout};
    BuiltWindow built = builder->build(context);
    if (!built.refusal.empty()) {
      SetMainDB(nullptr);
      SetMessages(before);
      std::cerr << built.refusal << "\n";
      return built.refusalCode;
    }
    if (size) built.window->resize(*size);
    QApplication::processEvents();
    if (!args.Png.empty() && !SavePng(built.window->grab().toImage(), args.Png)) {
      result = Fail("Не удалось записать файл " + args.Png);
    } else {
      nlohmann::ordered_json out = {{"window", args.Name},
                                    {"width", built.window->width()},
                                    {"height", built.window->height()},
                                    {"boxes", boxes.texts}};
      const nlohmann::ordered_json state = built.state();
      for (const auto& [key, value] : state.items()) out[key] = value;
      std::cout << out.dump() << "\n";
    }
    built.window->close();
  }
  SetMainDB(nullptr);
  SetMessages(before);
  return result;
}

}  // namespace

void AddWindowCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<WindowArgs>();
  CLI::App* cmd = app.add_subcommand("window", "show one window of the workstation offscreen, as JSON (and PNG)");
  cmd->add_option("NAME", args->Name, "the window: " + WindowNames())->required();
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("--num", args->Num, "examination number (default the last)");
  cmd->add_option("--rules", args->Rules, "rule-base folder (default US beside the tool)");
  cmd->add_option("--size", args->Size, "client size WxH after showing");
  cmd->add_option("--png", args->Png, "save the picture of the window");
  cmd->add_option("--program-dir", args->ProgramDir, "the program's folder, where CommDll is looked for (default the tool's)");
  cmd->add_option("--tab", args->Tab, "the tab a window with tabs shows (setup: 0..5, default 0; ecg-work: 0..3)");
  cmd->add_option("--compare", args->Compare, "ecg-work: the earlier examination M the archive window chooses");
  cmd->add_option("--process-mode", args->ProcessMode, "ecg-work: 1 a fresh recording, 3 archive work (default)");
  cmd->add_option("--layout", args->Layout, "ecg-work: the layout 0..7 (0 the layout page, 1 twelve leads, ...)");
  cmd->add_option("--kind", args->Kind, "print-preview: the report kind 0..6 (default 1)");
  AddReportOptionFlags(*cmd, args->Report);
  cmd->callback([args, &exitCode] { exitCode = RunWindow(*args); });
}

}  // namespace veltrum::tool
