#pragma once
// The script of the simulated cardio module (the file named by VELTRUM_CM_SIM), which makes it run
// without its window. JSON, at most 64 KB; a key left out takes its default, a file that does not read
// makes the module answer as an unplugged one.
//
//   "result"   "ok" (default) or "cancel"; "result_by_mode": {"2": "cancel"} for one mode
//   "signal"   "rhythm" (default) or "verification";  "rate" 30..250 (default 75);  "seed" (default 1)
//   "faults"   any of:
//     "unplugged": true               no monitor (the module is not there)
//     "timeout": true                 no data; the monitor ends with 2 after "wait_ms" (default 100, at most 5000)
//     "short": {"count": N, "lead": L, "lead_count": M, "null_lead": K}
//                                     N samples per lead, lead L (1..12) only M, lead K delivered as null
//     "checksum": {"bad_frames": N}   N frames of 25 samples fail their check and are dropped; more than
//                                     a tenth of the frames ends the monitor with 2
//     "nodata": true                  the monitor ends with OK without a delivery
//     "saturate": true                every 50th sample of every lead beyond +-1000 (1500, -1500, -32768)
//   "picture"  a PNG file: the monitor is drawn into it first (when a Qt application runs). Only a new
//              file, never one already there (nor a link), and never in a data folder (one holding the
//              archive's files or its lock) or in the program's folder or below it: otherwise the script
//              is refused (PictureRefusal) and the module answers as an unplugged one.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrum::cm::sim {

struct TSimScript {
  bool Ok = true;
  std::map<int, bool> OkByMode;
  bool Verification = false;
  double Rate = 75;
  std::uint64_t Seed = 1;
  bool Unplugged = false;
  bool Timeout = false;
  int WaitMs = 100;
  int ShortCount = -1;  ///< -1: the mode's length
  int ShortLead = 0;
  int ShortLeadCount = 0;
  int NullLead = 0;
  int BadFrames = 0;
  bool NoData = false;
  bool Saturate = false;
  std::string Picture;

  bool OkIn(int mode) const {
    const auto it = OkByMode.find(mode);
    return it == OkByMode.end() ? Ok : it->second;
  }
};

/// The script of a file; none when it does not read.
std::optional<TSimScript> ReadSimScript(const std::string& file);

/// Why a script's picture may not be written (Russian, UTF-8), none when it may: the file exists (a link
/// included), its folder is missing, is a data folder, or lies in one of the program folders.
std::optional<std::string> PictureRefusal(const std::string& picture,
                                          const std::vector<std::filesystem::path>& programFolders);

}  // namespace veltrum::cm::sim
