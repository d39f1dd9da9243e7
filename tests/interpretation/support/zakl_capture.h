#pragma once
// Test support: the conclusion file ZaklFile written into a temporary file and read back as bytes
// (code page 1251, CR LF line ends).
#include <filesystem>
#include <string>
#include <vector>

namespace veltrum::testing {

class ZaklCapture {
 public:
  /// Points ZaklFile at a new empty temporary file, open for writing.
  ZaklCapture();
  /// Closes ZaklFile and removes the file.
  ~ZaklCapture();
  ZaklCapture(const ZaklCapture&) = delete;
  ZaklCapture& operator=(const ZaklCapture&) = delete;

  /// Closes ZaklFile and returns everything written.
  std::string Text();
  /// The same, split into lines at CR LF (a last line without a line end is kept).
  std::vector<std::string> Lines();

 private:
  std::filesystem::path path_;
};

}  // namespace veltrum::testing
