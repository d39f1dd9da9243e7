// veltrum-tool trace DIR N --png FILE [--width PX] [--height PX] [--speed 6.25|12.5|25|50|100]
//                    [--gain 4|2|1|0.5|0.25] [--leads MASK] [--mode full|left|right] [--labels rr|hr]
//                    [--meter amplitude|length] [--colors alt]
// Shows the main ECG of examination N in the trace view on the offscreen platform, as the work window
// shows it (analysed first for --labels, the way analyze runs the analysis), saves the image of WIDTH ×
// HEIGHT pixels as PNG and prints the view's geometry as one JSON object.
#include <QApplication>
#include <QImage>
#include <QLayout>

#include <charconv>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "archive/setup_colors.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/file_names.h"
#include "platform/ini_profile.h"
#include "platform/status.h"
#include "tools/analysis_run.h"
#include "tools/commands.h"
#include "tools/offscreen_qt.h"
#include "tools/tool_lock.h"
#include "ui/trace/ecg_view.h"

namespace veltrum::tool {
namespace {

struct TraceArgs {
  std::string Dir;
  int Num = 0;
  std::string Png;
  // Parsed here, so that bad values are refused in Russian with exit code 2.
  std::string Width = "1041", Height = "700", Speed = "25", Gain = "2", Leads = "8190", Mode = "full";
  std::string Labels, Meter, Colors;
};

struct TraceOptions {
  int width = 0, height = 0;
  TScale scale = hs25;
  TScanning gain = vs2;
  int leads = kAllLeadsMask;
  TECGGraphMode mode = gmFull;
  ui::TShowCSS_RR labels = ui::sNone;
  TShowMeter meter = smNone;
  bool alternativeColors = false;
};

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// The value of `text` among the names, in the order of the enumeration; nullopt for none.
template <typename E, std::size_t K>
std::optional<E> Choice(const std::string& text, const char* const (&names)[K]) {
  for (std::size_t i = 0; i < K; ++i)
    if (text == names[i]) return static_cast<E>(i);
  return std::nullopt;
}

std::optional<std::string> CheckOptions(const TraceArgs& a, TraceOptions& o) {
  constexpr int kMaxSide = 8000;
  if (!ParseInt(a.Width, o.width) || o.width < 100 || o.width > kMaxSide)
    return "Ширина изображения - целое число от 100 до 8000, задано: " + a.Width;
  if (!ParseInt(a.Height, o.height) || o.height < 50 || o.height > kMaxSide)
    return "Высота изображения - целое число от 50 до 8000, задано: " + a.Height;
  static const char* const kSpeeds[] = {"6.25", "12.5", "25", "50", "100"};
  static const char* const kGains[] = {"4", "2", "1", "0.5", "0.25"};
  static const char* const kModes[] = {"full", "left", "right"};
  static const char* const kLabels[] = {"", "rr", "hr"};
  static const char* const kMeters[] = {"", "amplitude", "length"};
  const auto scale = Choice<TScale>(a.Speed, kSpeeds);
  if (!scale) return "Скорость - одно из 6.25, 12.5, 25, 50, 100 мм/сек, задано: " + a.Speed;
  const auto gain = Choice<TScanning>(a.Gain, kGains);
  if (!gain) return "Усиление - одно из 4, 2, 1, 0.5, 0.25 мВ/см, задано: " + a.Gain;
  if (!ParseInt(a.Leads, o.leads) || o.leads < 0 || o.leads > 65535)
    return "Маска отведений - целое число от 0 до 65535, задано: " + a.Leads;
  const auto mode = Choice<TECGGraphMode>(a.Mode, kModes);
  if (!mode) return "Режим - full, left или right, задано: " + a.Mode;
  const auto labels = Choice<ui::TShowCSS_RR>(a.Labels, kLabels);
  if (!labels) return "Метки - rr или hr, задано: " + a.Labels;
  const auto meter = Choice<TShowMeter>(a.Meter, kMeters);
  if (!meter) return "Измерительные линейки - amplitude или length, задано: " + a.Meter;
  if (!a.Colors.empty() && a.Colors != "alt") return "Цвета - только alt, задано: " + a.Colors;
  o.scale = *scale;
  o.gain = *gain;
  o.mode = *mode;
  o.labels = *labels;
  o.meter = *meter;
  o.alternativeColors = !a.Colors.empty();
  return std::nullopt;
}

// Shows the examination as the work window does: the settings of the view, then activation.
void ShowExamination(ui::TFrECGView& view, TPacientInfo& pat, const TraceOptions& o) {
  view.Init();
  view.SetActive(false);
  view.SetECGGraphMode(o.mode);
  view.GetNeedDataFromPacient(pat, 1);
  view.SetScale(o.scale);
  view.SetVisibleLeadsSet(static_cast<std::uint16_t>(o.leads));
  view.SetScanning(o.gain);  // after the leads: the gain limits depend on how many are shown
  view.SetECGTwoColumns(pat.OO().Strok1 == 6);
  view.SetShowCSS_RR(o.labels);
  view.SetShowComment(true);
  view.SetShowMeter(o.meter);
  view.SetActive(true);
}

nlohmann::ordered_json Geometry(ui::TFrECGView& view) {
  return {{"dots_per_cm", view.DotsPerCentimeter()},
          {"samples_per_row", view.SamplesPerRow()},
          {"first_sample", view.FirstSample()},
          {"scroll_max", view.ScrollMax()},
          {"baselines", view.Baselines()},
          {"scale", view.ScaleF()},
          {"scanning", view.ScanningF()}};
}

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int RunTrace(const TraceArgs& args) {
  TraceOptions o;
  if (const auto refusal = CheckOptions(args, o)) return Refuse(*refusal);
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) return Refuse("В папке " + args.Dir + " нет архива ЭКГ");
  PrepareOffscreenQt(true);
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(args.Dir);
  TPacientInfo& pat = db->Pacient();
  if (args.Num < 1 || args.Num > pat.DBSize()) return Refuse(status::Text(status::kOutsideArchive) + ": " + std::to_string(args.Num));
  pat.SetAutoLoadInfo(false);
  pat.SetPacientNum(args.Num);
  if (const int s = pat.LoadInfo(true); s != 0) {
    std::cerr << status::Text(s) << "\n";
    return 1;
  }
  SetMainDB(db.get());
  if (o.labels != ui::sNone) {
    PrepareExamination(*db, args.Num);
    bool stage1Reached = false;
    if (const int io = RunStages(args.Dir, stage1Reached); io != 0) {
      SetMainDB(nullptr);
      std::cerr << "Ошибка записи файла " << files::kZakl << ": " << status::Text(io) << "\n";
      return 1;
    }
  }
  if (o.alternativeColors) SetupColors() = AlternativeColors();
  else LoadSetupColors(EcgIniPath());

  ui::TFrECGView view;
  // Laid out at its size without being shown: the offscreen platform has no window to size.
  view.resize(o.width, o.height + ui::TFrECGView::kScrollStripHeight);
  view.layout()->activate();
  ShowExamination(view, pat, o);
  SetMainDB(nullptr);
  if (!SavePng(view.Snapshot(), args.Png)) {
    std::cerr << "Не удалось записать файл " << args.Png << "\n";
    return 1;
  }
  std::cout << Geometry(view).dump() << "\n";
  return 0;
}

}  // namespace

void AddTraceCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<TraceArgs>();
  CLI::App* cmd = app.add_subcommand("trace", "show examination N in the trace view, save the image as PNG, print its geometry");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("N", args->Num, "examination number")->required();
  cmd->add_option("--png", args->Png, "the PNG file to write")->required();
  cmd->add_option("--width", args->Width, "image width in pixels (1041: 40 pixels per cm in full mode)");
  cmd->add_option("--height", args->Height, "image height in pixels");
  cmd->add_option("--speed", args->Speed, "paper speed: 6.25, 12.5, 25, 50 or 100 mm/s");
  cmd->add_option("--gain", args->Gain, "gain: 4, 2, 1, 0.5 or 0.25 mV/cm");
  cmd->add_option("--leads", args->Leads, "leads shown, bit n = lead n (8190: all twelve)");
  cmd->add_option("--mode", args->Mode, "full, left (caption bar on the left) or right");
  cmd->add_option("--labels", args->Labels, "beat labels: rr (ms) or hr (per minute); analyses the ECG first");
  cmd->add_option("--meter", args->Meter, "measuring lines: amplitude or length");
  cmd->add_option("--colors", args->Colors, "alt: the alternative colours instead of ecg.ini's");
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    RunUnderFolderLock(args->Dir, exitCode, [&] { exitCode = RunTrace(*args); });
  });
}

}  // namespace veltrum::tool
