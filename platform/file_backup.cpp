/*
 * Keeps the content of files about to be rewritten, so that a failed save can be undone. Add must
 * run for a file before its first write, and records its bytes or its absence. Restore compares
 * the disk with those records and writes or deletes only where needed.
 */
#include "platform/file_backup.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {

namespace fs = std::filesystem;

int FileBackup::Add(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  Kept k{file, std::nullopt};
  if (fs::exists(st)) {
    if (!fs::is_regular_file(st)) return status::FromErrno(EISDIR);
    std::vector<std::uint8_t> bytes;
    if (const int s = ReadWholeFile(file, bytes)) return s;
    k.bytes = std::move(bytes);
  }
  // A bare file name has an empty parent, which stands for the current folder.
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (fs::exists(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) != 0) return status::FromErrno(errno);
  kept_.push_back(std::move(k));
  return status::kOk;
}

int FileBackup::Restore(fs::path* failedFile) const {
  int first = 0;
  // Runs backwards so that, for a file added twice, the content kept first is put back last and
  // stays.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    std::error_code ec;
    int s = 0;
    std::vector<std::uint8_t> now;
    if (!it->bytes) s = DeleteFileIfExists(it->file);
    else if (!fs::is_regular_file(it->file, ec) || ReadWholeFile(it->file, now) != 0 || now != *it->bytes)
      s = WriteWholeFileAtomic(it->file, *it->bytes);
    if (s != 0 && first == 0) {
      first = s;
      if (failedFile != nullptr) *failedFile = it->file;
    }
  }
  return first;
}

}  // namespace veltrum
