#include "platform/text_file.h"

#include <cerrno>

#include "platform/status.h"

namespace veltrum {

void TextFile::Rewrite() {
  Close();
  f_ = std::fopen(path_.c_str(), "wb");
  if (!f_) Fail(status::FromErrno(errno));
}

void TextFile::WriteLine(std::string_view text) {
  if (!f_) {
    Fail(status::kNotOpen);
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fwrite("\r\n", 1, 2, f_) != 2)
    Fail(status::kWriteError);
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
  if (std::fclose(f_) != 0) Fail(status::kWriteError);
  f_ = nullptr;
}

void TextFile::Fail(int s) {
  if (pending_ == 0) pending_ = s;
}

int TextFile::IOResult() {
  const int s = pending_;
  pending_ = 0;
  return s;
}

}  // namespace veltrum
