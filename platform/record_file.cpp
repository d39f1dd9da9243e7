/*
 * Reads and writes fixed-size records at index times record size, and replaces whole files through
 * a temporary file that takes the target's name once its bytes are written. Results are 0 or a
 * status code. The temporary file object remembers its first failure, so a caller can write
 * several times and look at the result of Commit alone. The stdio writers end with Close, because
 * buffered bytes may fail to reach the file as late as that.
 */
#include "platform/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "platform/status.h"

namespace veltrum {
namespace {

int ErrnoStatus(int e) { return status::FromErrno(e); }

// Six letters or digits of the system's random source.
std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // Six characters out of 62 make about 5.7e10 tags, more than one 32-bit draw can tell apart, so
  // two draws are joined.
  std::uint64_t r = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  std::string tag;
  for (int i = 0; i < 6; ++i, r /= sizeof kChars - 1) tag.push_back(kChars[r % (sizeof kChars - 1)]);
  return tag;
}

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
    // fclose ends the stream even when it fails; dropping the pointer keeps the destructor from
    // closing it again.
    f_ = nullptr;
    return r == 0 ? 0 : status::kWriteError;
  }

 private:
  std::FILE* f_;
  // Declared after f_, so it is initialised after fopen has run and picks up that call's errno.
  int err_;
};

}  // namespace

int RecordCount(const std::filesystem::path& file, std::size_t recordSize, std::int64_t& count) {
  count = 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return status::kFileNotFound;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return status::kReadError;
  // Whole division leaves out an incomplete tail: 25 bytes of 11-byte records count as 2.
  // recordSize must not be zero.
  count = static_cast<std::int64_t>(size / recordSize);
  return 0;
}

int ReadRecord(const std::filesystem::path& file, std::int64_t index, std::span<std::uint8_t> buf) {
  if (index < 0) return status::kReadError;
  File f(file, "rb");
  if (int s = f.OpenStatus()) return s;
  // Read into a copy first, so buf keeps its old contents when the record is cut short or lies
  // past the end.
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
  // "r+b" keeps the other records, where "wb" would empty the file. An index equal to the record
  // count appends.
  File f(file, "r+b");
  if (int s = f.OpenStatus()) return s;
  if (fseeko(f.get(), static_cast<off_t>(index) * static_cast<off_t>(rec.size()), SEEK_SET) != 0) return status::kWriteError;
  if (std::fwrite(rec.data(), 1, rec.size(), f.get()) != rec.size()) return status::kWriteError;
  return f.Close();
}

int RewriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // The target is emptied at the open, so a later failure leaves it incomplete;
  // WriteWholeFileAtomic keeps the old contents in that case.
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
    // A count of 150 goes out as 64, 64 and 22 records.
    const std::int64_t n = std::min<std::int64_t>(left, 64);
    const std::size_t bytes = static_cast<std::size_t>(n) * recordSize;
    if (std::fwrite(zeros.data(), 1, bytes, f.get()) != bytes) return status::kWriteError;
    left -= n;
  }
  return f.Close();
}

int CreateRecordFileAtomic(const std::filesystem::path& file, std::size_t recordSize, std::int64_t count,
                           const std::function<void(std::int64_t, std::span<std::uint8_t>)>& fill) {
  // The records go out 64 at a time: one write per record would be a system call per 11-byte record.
  constexpr std::int64_t kBlock = 64;
  TTempFile tmp(file);
  std::vector<std::uint8_t> block(recordSize * kBlock);
  for (std::int64_t first = 0; first < count && tmp.Status() == 0; first += kBlock) {
    const std::int64_t n = std::min(kBlock, count - first);
    const std::span<std::uint8_t> records(block.data(), static_cast<std::size_t>(n) * recordSize);
    // The block is reused, so it is cleared before each round: fill sees zeroed records, and
    // without a fill the file is all zeros. With 150 records the third round has first = 128 and n
    // = 22, and fill gets the indexes 128 to 149.
    std::fill(records.begin(), records.end(), std::uint8_t{0});
    if (fill)
      for (std::int64_t i = 0; i < n; ++i) fill(first + i, records.subspan(static_cast<std::size_t>(i) * recordSize, recordSize));
    tmp.Write(records);
  }
  return tmp.Commit();
}

// pread takes its own offset and leaves the descriptor's position alone. A partial read is
// continued until size bytes are in or the file ends, and out is then cut to what came. Asking for
// 100 bytes where 40 remain gives 40 bytes, with status 0 under kFileEnds and kReadError
// otherwise.
int ReadRegion(int fd, std::int64_t offset, std::size_t size, ShortRead shortRead, std::vector<std::uint8_t>& out) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return status::kReadError;
    if (n == 0) break;  // the file ends
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return done == size || shortRead == ShortRead::kFileEnds ? 0 : status::kReadError;
}

int ReadRegion(const std::filesystem::path& file, std::int64_t offset, std::size_t size, ShortRead shortRead,
               std::vector<std::uint8_t>& out, std::int64_t* fileSize) {
  out.clear();
  // O_NONBLOCK: a FIFO planted under the name is refused below instead of waited on.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus(errno);
  struct stat st {};
  // The type is tested on the open descriptor, so the file tested is the file read even if the
  // name changes meanwhile.
  int s = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 0 : status::kAccessDenied;
  if (fileSize != nullptr) *fileSize = s == 0 ? st.st_size : 0;
  if (s == 0) s = ReadRegion(fd, offset, size, shortRead, out);
  ::close(fd);
  return s;
}

int ReadWholeFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  File f(file, "rb");
  if (int s = f.OpenStatus()) return s;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart, and a partial result
  // is dropped.
  if (std::ferror(f.get())) {
    bytes.clear();
    return status::kReadError;
  }
  return 0;
}

int WriteWholeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  TTempFile tmp(file);
  tmp.Write(bytes);
  return tmp.Commit();
}

// The temporary name is the target's plus a suffix, so both lie in one folder and the rename stays
// within one file system.
TTempFile::TTempFile(const std::filesystem::path& target) : target_(target) {
  // A random name, so that no link or file planted beforehand is met and two writers of one target
  // never share a temporary file; O_EXCL makes the rare clash a retry.
  for (int attempt = 0; attempt < 64; ++attempt) {
    path_ = target;
    path_ += ".";
    path_ += RandomTag();
    path_ += ".tmp~";
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  // Set when this object created the file; without it the destructor must not unlink path_, which
  // may be someone else's.
  made_ = fd_ >= 0;
  if (!made_) status_ = ErrnoStatus(errno == EEXIST ? EACCES : errno);
}

TTempFile::~TTempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (made_ && !committed_) ::unlink(path_.c_str());
}

int TTempFile::Write(std::span<const std::uint8_t> bytes) {
  // After a failure later writes are skipped, so the first status is the one kept.
  if (status_ == 0) status_ = WriteAll(fd_, bytes);
  return status_;
}

// The order matters: the data is synced before the rename, so that after a crash the target's name
// does not stand for unwritten contents, and the folder is synced last to make the rename itself
// last. If a step before that fails, the target stays as it was and the destructor removes the
// temporary file.
int TTempFile::Commit() {
  if (status_ == 0 && ::fsync(fd_) != 0) status_ = status::kWriteError;
  if (fd_ >= 0 && ::close(fd_) != 0 && status_ == 0) status_ = status::kWriteError;
  fd_ = -1;
  if (status_ == 0) status_ = RenameFile(path_, target_);
  if (status_ != 0) return status_;
  committed_ = true;
  SyncToDisk(target_.parent_path(), true);
  return 0;
}

// Renames without closing: the returned descriptor now refers to the file under the target's name,
// and the caller must close it. Nothing is synced here. On -1 the object still owns the descriptor
// and the temporary file.
int TTempFile::ReleaseInPlace() {
  if (status_ == 0) status_ = RenameFile(path_, target_);
  if (status_ != 0) return -1;
  committed_ = true;
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // O_EXCL makes an existing file an error and leaves it untouched, so the unlink below can hit
  // just the file created here.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoStatus(errno);
  int s = WriteAll(fd, bytes);
  if (s == 0 && ::fsync(fd) != 0) s = status::kWriteError;
  if (::close(fd) != 0 && s == 0) s = status::kWriteError;
  if (s != 0) ::unlink(file.c_str());
  return s;
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take fewer bytes than asked and the loop sends the rest; a result of 0 counts as
    // a failure, since retrying it could loop forever.
    if (n <= 0) return n < 0 ? ErrnoStatus(errno) : status::kWriteError;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void SyncToDisk(const std::filesystem::path& p, bool folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const char* name = p.empty() ? "." : p.c_str();
  const int fd = ::open(name, (folder ? O_DIRECTORY : O_NOFOLLOW) | O_RDONLY | O_CLOEXEC);
  // Best effort: a failed open or sync is not reported.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  // An existing target is replaced in one step, so a reader finds either the old file or the new
  // one.
  std::filesystem::rename(from, to, ec);
  return ec ? ErrnoStatus(ec.value()) : 0;
}

int DeleteFileIfExists(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing file sets no error, so it gives 0 as well.
  std::filesystem::remove(file, ec);
  return ec ? ErrnoStatus(ec.value()) : 0;
}

}  // namespace veltrum
