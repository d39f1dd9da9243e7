/*
 * Turns a JSON script into a TSimScript and decides whether the picture it names may be written.
 * Reading is strict about the file as a whole but lenient about its keys: a value of the wrong
 * type leaves the default, and a number out of range is clamped. ReadSimScript only carries the
 * picture's name along, so the caller has to ask PictureRefusal before anything is drawn.
 */
#include "acquisition/cardio_module/simulator/sim_script.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "archive/records.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"

namespace veltrum::cm::sim {

namespace {

constexpr std::size_t kMaxScript = 64 * 1024;

// Clamps as a double before converting, so a huge number cannot overflow the int; a fraction is
// cut off. The default may lie outside lo..hi: for "count" the -1 means a missing key, while a -1
// written in the script becomes 0.
int Int(const nlohmann::json& j, const char* key, int def, int lo, int hi) {
  if (!j.contains(key) || !j[key].is_number()) return def;
  return static_cast<int>(std::clamp<double>(j[key].get<double>(), lo, hi));
}

// Only a JSON true counts; 1 or "true" reads as false.
bool Flag(const nlohmann::json& f, const char* key) { return f.contains(key) && f[key].is_boolean() && f[key].get<bool>(); }

void ReadFaults(const nlohmann::json& f, TSimScript& s) {
  if (!f.is_object()) return;
  s.Unplugged = Flag(f, "unplugged");
  s.Timeout = Flag(f, "timeout");
  s.NoData = Flag(f, "nodata");
  s.Saturate = Flag(f, "saturate");
  // Leads are numbered from 1 here, so V1 is 7 and 0 means no lead. Giving "lead" without
  // "lead_count" leaves that lead empty, as the count defaults to 0.
  if (f.contains("short") && f["short"].is_object()) {
    const nlohmann::json& sh = f["short"];
    s.ShortCount = Int(sh, "count", -1, 0, 45000);
    s.ShortLead = Int(sh, "lead", 0, 0, 12);
    s.ShortLeadCount = Int(sh, "lead_count", 0, 0, 45000);
    s.NullLead = Int(sh, "null_lead", 0, 0, 12);
  }
  // 1800 frames of 25 samples are 45000 samples, the longest signal.
  if (f.contains("checksum") && f["checksum"].is_object()) s.BadFrames = Int(f["checksum"], "bad_frames", 0, 0, 1800);
}

namespace fs = std::filesystem;

// A folder the workstation keeps an archive in: any of its main files, or the lock its runs take.
bool IsDataFolder(const fs::path& dir) {
  for (const std::string_view name : {files::kDan, files::kKat, files::kEkg2, files::kPos, std::string_view(kFolderLockName)})
    if (FileExistsInFolder(dir, name)) return true;
  return false;
}

// Compares whole path components, so /opt/app2 is not inside /opt/app, while /opt/app itself and
// /opt/app/x are. `dir` must already be canonical, because only `folder` is resolved here.
bool IsInside(const fs::path& dir, const fs::path& folder) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec || f.empty()) return false;
  const auto [end, at] = std::mismatch(f.begin(), f.end(), dir.begin(), dir.end());
  return end == f.end();
}

}  // namespace

std::optional<std::string> PictureRefusal(const std::string& picture, const std::vector<fs::path>& programFolders) {
  const std::string head = "Сценарий имитатора кардиомодуля отклонён: ";
  const std::string named = "\"" + picture + "\"";
  std::error_code ec;
  const fs::path file = fs::absolute(picture, ec);
  if (ec || picture.empty() || file.filename().empty() || file.filename() == "." || file.filename() == "..")
    return head + "рисунок " + named + " не назван файлом";
  // symlink_status does not follow the link, so a link whose target is missing counts as an
  // existing file too.
  if (fs::exists(fs::symlink_status(file, ec))) return head + "файл рисунка " + named + " уже есть (рисунок пишется только в новый файл)";
  // The folder as it really is, links followed, so that no other name of a data folder gets through.
  const fs::path dir = fs::canonical(file.parent_path(), ec);
  if (ec || !fs::is_directory(dir, ec)) return head + "нет папки для рисунка " + named;
  if (IsDataFolder(dir)) return head + "рисунок " + named + " нельзя записывать в папку данных";
  for (const fs::path& program : programFolders)
    if (IsInside(dir, program)) return head + "рисунок " + named + " нельзя записывать в папку программы";
  return std::nullopt;
}

std::optional<TSimScript> ReadSimScript(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is asked for, so that a file that is too long shows itself: 65536
  // bytes pass, 65537 are refused.
  std::string text(kMaxScript + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.gcount() > static_cast<std::streamsize>(kMaxScript)) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  // With exceptions turned off, bad JSON gives a discarded value, which is tested next.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  TSimScript s;
  if (j.contains("result") && j["result"].is_string()) s.Ok = j["result"].get<std::string>() != "cancel";
  // Keys must be one to three digits, so stoi can neither throw nor overflow; other keys are
  // skipped. As with "result", every string but "cancel" means OK.
  if (j.contains("result_by_mode") && j["result_by_mode"].is_object())
    for (const auto& [mode, r] : j["result_by_mode"].items())
      if (r.is_string() && !mode.empty() && mode.size() <= 3 && std::all_of(mode.begin(), mode.end(), ::isdigit))
        s.OkByMode[std::stoi(mode)] = r.get<std::string>() != "cancel";
  s.Verification = j.contains("signal") && j["signal"].is_string() && j["signal"].get<std::string>() == "verification";
  s.Rate = Int(j, "rate", 75, 30, 250);
  // Int cuts the fraction off, so the number is read again as a double: 72.5 stays 72.5 instead of
  // 72.
  if (j.contains("rate") && j["rate"].is_number()) s.Rate = std::clamp(j["rate"].get<double>(), 30.0, 250.0);
  s.Seed = static_cast<std::uint64_t>(Int(j, "seed", 1, 0, 1 << 30));
  s.WaitMs = Int(j, "wait_ms", 100, 0, 5000);
  if (j.contains("faults")) ReadFaults(j["faults"], s);
  if (j.contains("picture") && j["picture"].is_string()) s.Picture = j["picture"].get<std::string>();
  return s;
}

}  // namespace veltrum::cm::sim
