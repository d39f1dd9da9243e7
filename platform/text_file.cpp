#include "platform/text_file.h"

#include "platform/status.h"

namespace veltrum {

void TextFile::Rewrite() {
  Close();
  f_ = std::fopen(path_.c_str(), "wb");
  if (!f_) pending_ = status::kFileNotFound;
}

void TextFile::WriteLine(std::string_view text) {
  if (!f_) {
    pending_ = status::kNotOpen;
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fwrite("\r\n", 1, 2, f_) != 2)
    pending_ = status::kWriteError;
}

void TextFile::Write(std::string_view text) {
  if (!f_) {
    pending_ = status::kNotOpen;
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size()) pending_ = status::kWriteError;
}

void TextFile::Close() {
  if (!f_) return;
  if (std::fclose(f_) != 0) pending_ = status::kWriteError;
  f_ = nullptr;
}

int TextFile::IOResult() {
  const int s = pending_;
  pending_ = 0;
  return s;
}

}  // namespace veltrum
