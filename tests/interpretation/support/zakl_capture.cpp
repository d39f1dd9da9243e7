/*
 * Redirects the global ZaklFile to a temporary file and reads the bytes back, whole or split into
 * lines. Reading closes ZaklFile first, so it belongs after the last write. The process number and
 * a counter in the file name keep captures of parallel test processes and of one process apart.
 */
#include "tests/interpretation/support/zakl_capture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "archive/analysis_globals.h"

namespace veltrum::testing {

ZaklCapture::ZaklCapture() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("veltrum_zakl_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".txt");
  Glob().ZaklFile.Assign(path_);
  Glob().ZaklFile.Rewrite();
}

ZaklCapture::~ZaklCapture() {
  Glob().ZaklFile.Close();
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

std::string ZaklCapture::Text() {
  Glob().ZaklFile.Close();
  std::ifstream in(path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ZaklCapture::Lines() {
  const std::string text = Text();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A text that ends with CR LF adds no empty last line, because start then equals the size; an
  // empty line in between is kept.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace veltrum::testing
