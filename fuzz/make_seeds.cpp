// Writes the seed inputs of every fuzz target into FOLDER/<target>/seed-<n> (scripts/fuzz.sh).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
    return 2;
  }
  for (std::string_view t : veltrum::fuzz::Targets()) {
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / std::string(t);
    std::filesystem::create_directories(dir);
    // Numbering starts again at 1 in each target's folder, and a rerun overwrites files by name.
    // When a target yields fewer seeds than before, the higher-numbered files of the earlier run
    // stay, so start with an empty FOLDER.
    int n = 0;
    for (const auto& s : veltrum::fuzz::Seeds(t)) {
      std::ofstream(dir / ("seed-" + std::to_string(++n)), std::ios::binary)
          .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
    }
  }
  return 0;
}
