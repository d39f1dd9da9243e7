#include "acquisition/cardio_module/simulator/sim_script.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

namespace veltrum::cm::sim {

namespace {

constexpr std::size_t kMaxScript = 64 * 1024;

int Int(const nlohmann::json& j, const char* key, int def, int lo, int hi) {
  if (!j.contains(key) || !j[key].is_number()) return def;
  return static_cast<int>(std::clamp<double>(j[key].get<double>(), lo, hi));
}

bool Flag(const nlohmann::json& f, const char* key) { return f.contains(key) && f[key].is_boolean() && f[key].get<bool>(); }

void ReadFaults(const nlohmann::json& f, TSimScript& s) {
  if (!f.is_object()) return;
  s.Unplugged = Flag(f, "unplugged");
  s.Timeout = Flag(f, "timeout");
  s.NoData = Flag(f, "nodata");
  s.Saturate = Flag(f, "saturate");
  if (f.contains("short") && f["short"].is_object()) {
    const nlohmann::json& sh = f["short"];
    s.ShortCount = Int(sh, "count", -1, 0, 45000);
    s.ShortLead = Int(sh, "lead", 0, 0, 12);
    s.ShortLeadCount = Int(sh, "lead_count", 0, 0, 45000);
    s.NullLead = Int(sh, "null_lead", 0, 0, 12);
  }
  if (f.contains("checksum") && f["checksum"].is_object()) s.BadFrames = Int(f["checksum"], "bad_frames", 0, 0, 1800);
}

}  // namespace

std::optional<TSimScript> ReadSimScript(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxScript + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.gcount() > static_cast<std::streamsize>(kMaxScript)) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  TSimScript s;
  if (j.contains("result") && j["result"].is_string()) s.Ok = j["result"].get<std::string>() != "cancel";
  if (j.contains("result_by_mode") && j["result_by_mode"].is_object())
    for (const auto& [mode, r] : j["result_by_mode"].items())
      if (r.is_string() && !mode.empty() && mode.size() <= 3 && std::all_of(mode.begin(), mode.end(), ::isdigit))
        s.OkByMode[std::stoi(mode)] = r.get<std::string>() != "cancel";
  s.Verification = j.contains("signal") && j["signal"].is_string() && j["signal"].get<std::string>() == "verification";
  s.Rate = Int(j, "rate", 75, 30, 250);
  if (j.contains("rate") && j["rate"].is_number()) s.Rate = std::clamp(j["rate"].get<double>(), 30.0, 250.0);
  s.Seed = static_cast<std::uint64_t>(Int(j, "seed", 1, 0, 1 << 30));
  s.WaitMs = Int(j, "wait_ms", 100, 0, 5000);
  if (j.contains("faults")) ReadFaults(j["faults"], s);
  if (j.contains("picture") && j["picture"].is_string()) s.Picture = j["picture"].get<std::string>();
  return s;
}

}  // namespace veltrum::cm::sim
