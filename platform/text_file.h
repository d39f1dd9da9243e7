#pragma once
// A text file variable in the manner the analysis writes its conclusion: assigned to a path,
// rewritten, written line by line with CR LF, closed; a failed write leaves a pending I/O status.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrum {

class TextFile {
 public:
  TextFile() = default;
  ~TextFile() { Close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(const std::filesystem::path& p) { path_ = p; }
  const std::filesystem::path& Path() const { return path_; }
  /// Makes the file anew (a new file renamed over the old one or over a link in its place) and opens it
  /// for writing.
  void Rewrite();
  bool IsOpen() const { return f_ != nullptr; }
  /// Writes text and a CR LF line end (bytes as given, working code page 1251).
  void WriteLine(std::string_view text);
  /// Writes text without a line end (a line written in pieces).
  void Write(std::string_view text);
  void Close();
  /// The pending I/O status (0 = none): the first failure since the last call, so a write to a file that
  /// could not be created reports why it could not. Reading it clears it, as IOResult does.
  int IOResult();

 private:
  void Fail(int s);

  std::filesystem::path path_;
  std::FILE* f_ = nullptr;
  int pending_ = 0;
};

}  // namespace veltrum
