// The simulated cardio module behind the module library's interface (cardio_module_abi.h), which says
// so (cm_simulated). With VELTRUM_CM_SIM=FILE it follows the script without a window (sim_script.h);
// without it, it shows its monitor, which needs a running Qt application.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "acquisition/cardio_module/cardio_module_abi.h"
#include "acquisition/cardio_module/simulator/sim_monitor.h"
#include "acquisition/cardio_module/simulator/sim_script.h"
#include "acquisition/cardio_module/simulator/sim_signal.h"
#include "acquisition/cardio_module/store_delivery.h"
#include "platform/record_file.h"

#define CM_EXPORT extern "C" __attribute__((visibility("default")))

struct cm_monitor {
  int mode = 0;
  int leadSet = 0;
  int flag = 0;
  cm_data_callback callback = nullptr;
  void* user = nullptr;
  std::optional<veltrum::cm::sim::TSimScript> script;
  veltrum::cm::sim::TSignal signal;
};

namespace veltrum::cm::sim {

namespace {

constexpr int kFrame = 25;

// The mode's length of the signal, with the script's faults applied, handed to the callback: the leads
// of the lead set only, the others empty, as a module delivers what it was asked for.
void Deliver(cm_monitor& m, const TSimScript* s) {
  const int len = DeliveryLength(static_cast<std::uint8_t>(m.mode));
  TSignal d;
  for (int l = 0; l < 12; ++l) d[l].assign(m.signal[l].begin(), m.signal[l].begin() + len);
  if (s != nullptr) {
    if (s->Saturate)
      for (auto& lead : d)
        for (std::size_t i = 0; i < lead.size(); i += 50) lead[i] = (i / 50) % 3 == 0 ? 1500 : (i / 50) % 3 == 1 ? -1500 : -32768;
    if (s->BadFrames > 0)
      for (auto& lead : d) lead.resize(std::max<std::size_t>(0, lead.size() - std::min<std::size_t>(lead.size(), s->BadFrames * kFrame)));
    if (s->ShortCount >= 0)
      for (auto& lead : d) lead.resize(std::min<std::size_t>(lead.size(), s->ShortCount));
    if (s->ShortLead >= 1) d[s->ShortLead - 1].resize(std::min<std::size_t>(d[s->ShortLead - 1].size(), s->ShortLeadCount));
  }
  cm_lead leads[12];
  for (int l = 0; l < 12; ++l) {
    leads[l].samples = d[l].empty() ? nullptr : d[l].data();
    leads[l].count = static_cast<std::int32_t>(d[l].size());
  }
  for (int l = 0; l < 12; ++l)
    if ((m.leadSet & (1 << (l + 1))) == 0) leads[l] = {nullptr, 0};
  if (s != nullptr && s->NullLead >= 1) leads[s->NullLead - 1] = {nullptr, 0};
  m.callback(m.user, leads);
}

// The folders a picture may never go into: the program's (where this library was loaded from, CommDll's
// parent) and the running executable's.
std::vector<std::filesystem::path> ProgramFolders() {
  std::vector<std::filesystem::path> folders;
  Dl_info self{};
  if (dladdr(reinterpret_cast<const void*>(&ProgramFolders), &self) != 0 && self.dli_fname != nullptr)
    folders.push_back(std::filesystem::absolute(self.dli_fname).parent_path().parent_path());
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(exe.parent_path());
  return folders;
}

// Told on stderr: the module has no window of its own when it follows a script.
void Tell(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The monitor drawn into a new file; false when the file could not be made (it appeared meanwhile).
bool DrawPicture(cm_monitor& m, const std::string& file) {
  if (QApplication::instance() == nullptr) return true;
  TSimMonitor w(m.signal, m.mode, m.leadSet, m.flag);
  w.resize(900, 700);
  w.Advance(300);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  w.grab().save(&buffer, "PNG");
  if (WriteNewFile(file, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                   static_cast<std::size_t>(png.size()))) == 0)
    return true;
  Tell("Рисунок имитатора кардиомодуля не записан: файл \"" + file + "\" не удалось создать новым");
  return false;
}

int RunScript(cm_monitor& m, const TSimScript& s) {
  if (!s.Picture.empty() && !DrawPicture(m, s.Picture)) return 2;
  if (s.Timeout) {
    std::this_thread::sleep_for(std::chrono::milliseconds(s.WaitMs));
    return 2;
  }
  if (!s.OkIn(m.mode)) return 2;
  if (s.NoData) return 1;
  const int frames = DeliveryLength(static_cast<std::uint8_t>(m.mode)) / kFrame;
  if (s.BadFrames * 10 > frames) return 2;
  Deliver(m, &s);
  return 1;
}

int RunMonitor(cm_monitor& m) {
  if (QApplication::instance() == nullptr) return 2;
  TSimMonitor w(m.signal, m.mode, m.leadSet, m.flag);
  w.OnRecord = [&m] { Deliver(m, nullptr); };
  return w.exec() == 1 ? 1 : 2;
}

}  // namespace

}  // namespace veltrum::cm::sim

CM_EXPORT int32_t cm_abi_version(void) { return CM_ABI_VERSION; }

CM_EXPORT int32_t cm_simulated(void) { return 1; }

CM_EXPORT cm_monitor* TfmCGTL6Monitor_Create(int32_t mode, int32_t lead_set, int32_t flag, cm_data_callback callback,
                                             void* user) {
  using namespace veltrum::cm::sim;
  try {
    auto m = std::make_unique<cm_monitor>();
    m->mode = mode;
    m->leadSet = lead_set;
    m->flag = flag;
    m->callback = callback;
    m->user = user;
    if (const char* file = std::getenv("VELTRUM_CM_SIM"); file != nullptr && *file != 0) {
      m->script = ReadSimScript(file);
      if (!m->script || m->script->Unplugged) return nullptr;
      if (!m->script->Picture.empty())
        if (const auto refusal = PictureRefusal(m->script->Picture, ProgramFolders())) {
          Tell(*refusal);
          return nullptr;
        }
    }
    const TSimScript* s = m->script ? &*m->script : nullptr;
    m->signal = s != nullptr && s->Verification ? MakeVerification(kSignalLength)
                                                : MakeRhythm(s ? s->Rate : 75, s ? s->Seed : 1, kSignalLength);
    return m.release();
  } catch (...) {
    return nullptr;
  }
}

CM_EXPORT int32_t cm_monitor_exec(cm_monitor* monitor) {
  if (monitor == nullptr || monitor->callback == nullptr) return 2;
  try {
    return monitor->script ? veltrum::cm::sim::RunScript(*monitor, *monitor->script)
                           : veltrum::cm::sim::RunMonitor(*monitor);
  } catch (...) {
    return 2;
  }
}

CM_EXPORT void cm_monitor_destroy(cm_monitor* monitor) { delete monitor; }
