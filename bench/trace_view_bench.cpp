// The trace view on the offscreen platform: a whole redraw of twelve leads of 10 s at 1600 × 900
// (grid, caption bars, traces, beat-less), and one hover step (a pointer move onto or off the gain plus
// button: the button layers redrawn and the image composed as the screen shows it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <array>
#include <cmath>
#include <vector>

#include "ui/trace/ecg_view.h"

namespace veltrum::ui {
namespace {

constexpr int kWidth = 1600, kHeight = 900;

std::array<std::vector<std::int16_t>, 12> Samples() {
  std::array<std::vector<std::int16_t>, 12> p;
  for (std::size_t n = 0; n < 12; ++n) {
    p[n].resize(2501);
    for (std::size_t k = 0; k < p[n].size(); ++k)
      p[n][k] = static_cast<std::int16_t>(std::lround(50 * std::sin(double(k) * 2 * M_PI / 250.0 + double(n)) +
                                                      20 * std::sin(double(k) * 0.9)));
  }
  return p;
}

struct ShownView {
  TFrECGView view;
  ShownView() {
    view.resize(kWidth, kHeight + TFrECGView::kScrollStripHeight);
    view.show();
    view.Init();
    view.GetNeedDataArray(Samples(), static_cast<std::int16_t>(kAllLeadsMask));
    view.SetActive(true);
  }
};

void BM_Repaint12Leads(benchmark::State& state) {
  ShownView v;
  for (auto _ : state) {
    v.view._Repaint();
    benchmark::DoNotOptimize(v.view.ECG_Image()->Bitmap().constBits());
  }
}
BENCHMARK(BM_Repaint12Leads)->Unit(benchmark::kMillisecond);

void BM_HoverStep(benchmark::State& state) {
  ShownView v;
  QWidget* image = v.view.ECG_Image();
  const QPoint on(26, 6), off(800, 450);  // the gain plus button, the middle of the traces
  bool onButton = false;
  for (auto _ : state) {
    onButton = !onButton;
    const QPoint p = onButton ? on : off;
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(image->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(image, &e);
    const QImage shown = v.view.Snapshot();
    benchmark::DoNotOptimize(shown.constBits());
  }
}
BENCHMARK(BM_HoverStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum::ui

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
