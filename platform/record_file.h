#pragma once
// Files of fixed-size records with status codes instead of exceptions (platform/status.h).
// Every operation opens, positions, reads or writes, and closes; no file stays open.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace veltrum {

/// Number of whole records of recordSize bytes in an existing file; status 0 or an I/O status.
int RecordCount(const std::filesystem::path& file, std::size_t recordSize, std::int64_t& count);

/// Reads record index (0-based) of an existing file into buf (recordSize = buf.size()).
/// A record missing from a short file gives status::kReadError and leaves buf unchanged.
int ReadRecord(const std::filesystem::path& file, std::int64_t index, std::span<std::uint8_t> buf);

/// Writes record index of an existing file (never creates it); a write past the end extends the file.
int WriteRecord(const std::filesystem::path& file, std::int64_t index, std::span<const std::uint8_t> rec);

/// Creates (or truncates) a file and writes the given bytes (a Pascal "rewrite" of a record file).
int RewriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

/// Creates a file of count zero-filled records.
int CreateZeroFilled(const std::filesystem::path& file, std::size_t recordSize, std::int64_t count);

/// Creates a file of count records of recordSize bytes, record i (0-based) filled by fill(i, record)
/// (zeros when fill is empty) just before it is written. The records go into a TTempFile, which
/// replaces the file only when complete, so a failure leaves no half-written file behind.
int CreateRecordFileAtomic(const std::filesystem::path& file, std::size_t recordSize, std::int64_t count,
                           const std::function<void(std::int64_t, std::span<std::uint8_t>)>& fill);

/// What a region read that meets the end of the file means.
enum class ShortRead {
  kFileEnds,  ///< nothing wrong: the region is cut where the file ends (fewer bytes, or none)
  kFailure,   ///< the region must be there whole: status::kReadError
};

/// Reads `size` bytes at `offset` of an open file into `out`, again after an interrupted call; a failed
/// read gives status::kReadError, a short one what `shortRead` says.
int ReadRegion(int fd, std::int64_t offset, std::size_t size, ShortRead shortRead, std::vector<std::uint8_t>& out);
/// The same of a file: never through a link (O_NOFOLLOW), and anything but a regular file is refused
/// (status::kAccessDenied); `fileSize`, when given, gets the file's size.
int ReadRegion(const std::filesystem::path& file, std::int64_t offset, std::size_t size, ShortRead shortRead,
               std::vector<std::uint8_t>& out, std::int64_t* fileSize = nullptr);

/// Reads a whole file as bytes; status 0 or an I/O status (bytes emptied on failure).
int ReadWholeFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);

/// Writes a whole file through a temporary file in the same folder (a TTempFile) and a rename over the
/// old one, so that a failure never loses the previous content.
int WriteWholeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

/// The temporary file of a whole-file rewrite: made new beside `target` under a name of its own,
/// "<target>.XXXXXX.tmp~" (O_CREAT | O_EXCL | O_NOFOLLOW, so never a file or a link already there).
/// Commit forces it to the disk, renames it over the target and forces the folder's entry too; one
/// that is not committed is deleted when it goes.
class TTempFile {
 public:
  explicit TTempFile(const std::filesystem::path& target);
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  /// 0, or the status of the first failure (making the file or a write); Commit returns it.
  int Status() const { return status_; }
  /// Where the content goes; others may write it by this name before Commit.
  const std::filesystem::path& Path() const { return path_; }
  /// Appends bytes.
  int Write(std::span<const std::uint8_t> bytes);
  int Commit();
  /// Renames the file over the target at once and hands its open descriptor over, for a file written in
  /// place as it goes (the conclusion file, read while the analysis writes it): a link planted at the
  /// target is replaced, never written through. Not forced to the disk. -1 on failure (Status says why).
  int ReleaseInPlace();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  int status_ = 0;
  bool made_ = false;
  bool committed_ = false;
};

/// Writes bytes as a new file: file must not exist, not even as a link (O_CREAT | O_EXCL | O_NOFOLLOW);
/// forced to the disk. 0 or an I/O status; on failure nothing is left under the name.
int WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

/// Writes all of bytes to an open descriptor, again after an interrupted call; 0 or an I/O status.
int WriteAll(int fd, std::span<const std::uint8_t> bytes);
/// Forces a file (O_NOFOLLOW: never through a link), or a folder's entries (a rename into it; an empty
/// path is the current folder), to the disk. One that does not open is left.
void SyncToDisk(const std::filesystem::path& p, bool folder);

/// Renames a file; 0 or an I/O status.
int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);
/// Deletes a file if it exists; 0 or an I/O status.
int DeleteFileIfExists(const std::filesystem::path& file);

}  // namespace veltrum
