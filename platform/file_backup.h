#pragma once
// The files a save of several files is about to rewrite: each one checked before anything is written and
// its bytes kept, so that a save failing part way can put every file back as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace veltrum {

class FileBackup {
 public:
  /// Checks that `file` can be rewritten (no folder or other entry in its place, an existing file
  /// readable, its folder writable when it exists) and keeps its content. 0, or the status of what
  /// stands in the way.
  int Add(const std::filesystem::path& file);
  /// Every kept file as it was: written back through a temporary file where it changed, or removed when
  /// there was none. 0, or the status of the first file that could not be put back (the others are
  /// still put back); `failedFile`, when given, names it.
  int Restore(std::filesystem::path* failedFile = nullptr) const;

 private:
  struct Kept {
    std::filesystem::path file;
    std::optional<std::vector<std::uint8_t>> bytes;  ///< none: the file did not exist
  };
  std::vector<Kept> kept_;
};

}  // namespace veltrum
