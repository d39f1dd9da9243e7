#include "platform/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/status.h"

namespace veltrum {
namespace {

int ErrnoStatus(int e) { return status::FromErrno(e); }

// A FILE* that is closed in every case.
class File {
 public:
  File(const std::filesystem::path& p, const char* mode) : f_(std::fopen(p.c_str(), mode)), err_(f_ ? 0 : errno) {}
  ~File() {
    if (f_) std::fclose(f_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  std::FILE* get() const { return f_; }
  int OpenStatus() const { return f_ ? 0 : ErrnoStatus(err_); }
  /// Closes and reports a failure of the final flush.
  int Close() {
    if (!f_) return 0;
    const int r = std::fclose(f_);
    f_ = nullptr;
    return r == 0 ? 0 : status::kWriteError;
  }

 private:
  std::FILE* f_;
  int err_;
};

}  // namespace

int RecordCount(const std::filesystem::path& file, std::size_t recordSize, std::int64_t& count) {
  count = 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return status::kFileNotFound;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return status::kReadError;
  count = static_cast<std::int64_t>(size / recordSize);
  return 0;
}

int ReadRecord(const std::filesystem::path& file, std::int64_t index, std::span<std::uint8_t> buf) {
  if (index < 0) return status::kReadError;
  File f(file, "rb");
  if (int s = f.OpenStatus()) return s;
  std::vector<std::uint8_t> tmp(buf.size());
  if (fseeko(f.get(), static_cast<off_t>(index) * static_cast<off_t>(buf.size()), SEEK_SET) != 0) return status::kReadError;
  if (std::fread(tmp.data(), 1, tmp.size(), f.get()) != tmp.size()) return status::kReadError;
  std::copy(tmp.begin(), tmp.end(), buf.begin());
  return 0;
}

int WriteRecord(const std::filesystem::path& file, std::int64_t index, std::span<const std::uint8_t> rec) {
  if (index < 0) return status::kWriteError;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return status::kFileNotFound;
  File f(file, "r+b");
  if (int s = f.OpenStatus()) return s;
  if (fseeko(f.get(), static_cast<off_t>(index) * static_cast<off_t>(rec.size()), SEEK_SET) != 0) return status::kWriteError;
  if (std::fwrite(rec.data(), 1, rec.size(), f.get()) != rec.size()) return status::kWriteError;
  return f.Close();
}

int RewriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  File f(file, "wb");
  if (int s = f.OpenStatus()) return s;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return status::kWriteError;
  return f.Close();
}

int CreateZeroFilled(const std::filesystem::path& file, std::size_t recordSize, std::int64_t count) {
  File f(file, "wb");
  if (int s = f.OpenStatus()) return s;
  const std::vector<std::uint8_t> zeros(recordSize * 64, 0);
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min<std::int64_t>(left, 64);
    const std::size_t bytes = static_cast<std::size_t>(n) * recordSize;
    if (std::fwrite(zeros.data(), 1, bytes, f.get()) != bytes) return status::kWriteError;
    left -= n;
  }
  return f.Close();
}

int CreateRecordFileAtomic(const std::filesystem::path& file, std::size_t recordSize, std::int64_t count,
                           const std::function<void(std::int64_t, std::span<std::uint8_t>)>& fill) {
  std::filesystem::path tmp = file;
  tmp += ".tmp~";
  int result = 0;
  {
    File f(tmp, "wb");
    if (int s = f.OpenStatus()) return s;
    std::vector<std::uint8_t> rec(recordSize);
    for (std::int64_t i = 0; i < count && result == 0; ++i) {
      std::fill(rec.begin(), rec.end(), std::uint8_t{0});
      if (fill) fill(i, rec);
      if (std::fwrite(rec.data(), 1, rec.size(), f.get()) != rec.size()) result = status::kWriteError;
    }
    if (result == 0 && (std::fflush(f.get()) != 0 || fsync(fileno(f.get())) != 0)) result = status::kWriteError;
    if (const int c = f.Close(); result == 0) result = c;
  }
  if (result == 0) result = RenameFile(tmp, file);
  if (result != 0) DeleteFileIfExists(tmp);
  return result;
}

int ReadWholeFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  File f(file, "rb");
  if (int s = f.OpenStatus()) return s;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.insert(bytes.end(), buf, buf + n);
  if (std::ferror(f.get())) {
    bytes.clear();
    return status::kReadError;
  }
  return 0;
}

int WriteWholeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::filesystem::path tmp = file;
  tmp += ".tmp~";
  {
    File f(tmp, "wb");
    if (int s = f.OpenStatus()) return s;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
      f.Close();
      DeleteFileIfExists(tmp);
      return status::kWriteError;
    }
    if (std::fflush(f.get()) != 0 || fsync(fileno(f.get())) != 0 || f.Close() != 0) {
      DeleteFileIfExists(tmp);
      return status::kWriteError;
    }
  }
  if (int s = RenameFile(tmp, file)) {
    DeleteFileIfExists(tmp);
    return s;
  }
  return 0;
}

int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec ? ErrnoStatus(ec.value()) : 0;
}

int DeleteFileIfExists(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return ec ? ErrnoStatus(ec.value()) : 0;
}

}  // namespace veltrum
