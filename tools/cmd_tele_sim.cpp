// veltrum-tool tele-sim temp12 FILE | job ROOT [--fault F] [--seed N]: the simulated telephone receiver and
// tele-ECG system. `temp12` writes the receiver's file of a generator record; `job` writes a job tree under
// ROOT (the measurement's DATA.xml and Data.bin, the patient's DATA.xml) and prints the job folder.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "acquisition/tele/simulators/tele_sim.h"
#include "tools/commands.h"

namespace veltrum::tool {
namespace {

namespace sim = acquisition::sim;

struct TeleSimArgs {
  std::string Kind;
  std::string Target;
  std::string Fault = "none";
  std::uint64_t Seed = 1;
};

int Run(const TeleSimArgs& a) {
  const std::optional<sim::TTeleFault> fault = sim::TeleFaultByName(a.Fault);
  if (!fault) {
    std::cerr << "Неизвестная неисправность \"" << a.Fault << "\"; возможны: " << sim::TeleFaultNames() << "\n";
    return kExitRefused;
  }
  const auto ecg = std::make_unique<tarr>(sim::SimulatedEcg(a.Seed));
  if (a.Kind == "temp12") {
    const sim::Bytes b = sim::Temp12Bytes(*ecg, *fault);
    std::ofstream out(a.Target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    out.close();
    if (!out) {
      std::cerr << "Не удалось записать файл " << a.Target << "\n";
      return 1;
    }
    std::cout << a.Target << "\n";
    return 0;
  }
  std::string error;
  const std::filesystem::path job = sim::WriteTeleJob(a.Target, *ecg, *fault, error);
  if (job.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << job.string() << "\n";
  return 0;
}

}  // namespace

void AddTeleSimCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<TeleSimArgs>();
  CLI::App* cmd = app.add_subcommand("tele-sim", "the simulated telephone receiver (temp12 FILE) or tele-ECG system (job ROOT)");
  cmd->add_option("KIND", args->Kind, "temp12 or job")->required()->check(CLI::IsMember({"temp12", "job"}));
  cmd->add_option("TARGET", args->Target, "the file (temp12) or the root of the job tree (job)")->required();
  cmd->add_option("--fault", args->Fault, "the fault to write: " + sim::TeleFaultNames());
  cmd->add_option("--seed", args->Seed, "the generator's seed (default 1)");
  cmd->callback([args, &exitCode] { exitCode = Run(*args); });
}

}  // namespace veltrum::tool
