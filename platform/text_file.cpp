#include "platform/text_file.h"

#include <cerrno>

#include <unistd.h>

#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {

void TextFile::Rewrite() {
  Close();
  // A new file renamed into place, not the old one emptied: a link planted under the name is replaced,
  // and the file it points to stays as it was.
  if (path_.empty()) return Fail(status::kFileNotFound);
  TTempFile tmp(path_);
  const int fd = tmp.ReleaseInPlace();
  if (fd < 0) return Fail(tmp.Status());
  f_ = ::fdopen(fd, "wb");
  if (!f_) {
    Fail(status::FromErrno(errno));
    ::close(fd);
  }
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
