#pragma once
// What the fuzz targets share: a scratch folder of the process for the readers that take files, a small
// reader of the input's bytes, quiet message boxes, and the check that makes a broken rule a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/record_file.h"

namespace veltrum::fuzz {

/// A rule of the reader that no input may break: reported and aborted, so the fuzzer keeps the input.
inline void Check(bool ok, const char* rule) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", rule);
  std::abort();
}

/// A folder of this process under the temporary folder, emptied at its first use and removed at exit.
inline const std::filesystem::path& Scratch(const char* target) {
  struct Folder {
    std::filesystem::path path;
    explicit Folder(const char* t)
        : path(std::filesystem::temp_directory_path() / ("veltrum_fuzz_" + std::string(t) + "_" + std::to_string(::getpid()))) {
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder(target);
  return folder.path;
}

/// Writes bytes as the whole file.
inline void Put(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  Check(RewriteFile(file, bytes) == 0, "scratch file written");
}

/// Takes the input apart from the front: single bytes, runs of bytes, the rest.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}
  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const std::uint8_t b = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return b;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::span<const std::uint8_t> Take(std::size_t n) {
    const std::size_t k = std::min(n, bytes_.size());
    const auto r = bytes_.first(k);
    bytes_ = bytes_.subspan(k);
    return r;
  }
  std::string Text(std::size_t n) {
    const auto t = Take(n);
    return {t.begin(), t.end()};
  }
  std::span<const std::uint8_t> Rest() { return Take(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

/// Message boxes the readers show are kept, not printed, while a target runs.
inline void SilenceMessages() {
  static RecordingMessageSink sink;
  SetMessages(&sink);
  sink.shown.clear();
}

}  // namespace veltrum::fuzz
