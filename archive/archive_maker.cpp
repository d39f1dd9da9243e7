/*
 * Builds an empty archive in four steps that MakeArchive runs in order, stopping at the first
 * nonzero result. The target is checked before anything is written, then the missing folders are
 * made, then the zero-filled record files, then the last-number files. Each created path is
 * registered in one CreatedSet, whose destructor removes them again unless Commit was reached.
 * That removal relies on the check having refused a folder where one of the file names was already
 * taken.
 */
#include "archive/archive_maker.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/records.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

struct FileSpec {
  std::string_view name;
  std::size_t recordSize;
  bool perExamination;  ///< size records; otherwise one record
};

// This table drives both the refusal in CheckTarget and the writing in WriteRecordFiles, so an
// entry added here is also looked for beforehand. The array length has to be raised with it.
constexpr std::array<FileSpec, 12> kZeroFilled = {{
    {files::kDan, Ishod::kSize, true},
    {files::kDan2, ishod_d::kSize, true},
    {files::kKat, katal::kSize, true},
    {files::kOtv, Otved::kSize, true},
    {files::kDgnCodes, Zaklu::kSize, true},
    {files::kEkg2, kTarr3Size, true},
    {files::kEkgd, kTarrdSize, true},
    {files::kEkgp, kTarrpSize, true},
    {files::kNast, Nas::kSize, false},
    {files::kUca, NameList60::kSize, false},
    {files::kWra, NameList60::kSize, false},
    {files::kDgn, Tdia::kSize, false},
}};

constexpr std::array<std::string_view, 3> kPosFiles = {files::kPos, files::kPos1, files::kPos2};

// The files that make a folder an archive.
constexpr std::array<std::string_view, 3> kArchiveMarks = {files::kKat, files::kEkg2, files::kDan};

std::string PathText(const fs::path& p) { return p.string(); }

// Everything written so far, removed again when a later step fails.
class CreatedSet {
 public:
  void AddFile(const fs::path& p) { files_.push_back(p); }
  void AddFolder(const fs::path& p) { folders_.push_back(p); }
  void Commit() {
    files_.clear();
    folders_.clear();
  }
  // Runs on every early return of MakeArchive once the set exists; after Commit both lists are
  // empty and nothing is removed. Files go first because fs::remove fails on a folder that still
  // has content, and the reverse walk takes inner folders before their parents. The error_code
  // overload reports a failed removal without throwing out of the destructor.
  ~CreatedSet() {
    std::error_code ec;
    for (const fs::path& f : files_) fs::remove(f, ec);
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) fs::remove(*it, ec);  // only when empty
  }

 private:
  std::vector<fs::path> files_;
  std::vector<fs::path> folders_;  ///< outermost first
};

// Step 1: the refusals that need no writing.
int CheckTarget(const fs::path& dir, int size, std::string& errorText) {
  if (size < 1 || size > kMaxArchiveSize) {
    errorText = "Размер архива должен быть от 1 до 65535 записей, задано " + std::to_string(size);
    return kMakeArchiveBadSize;
  }
  std::error_code ec;
  // With no folder there is nothing to collide with; CreateFolder makes it later.
  if (!fs::exists(dir, ec)) return kMakeArchiveOk;
  if (!fs::is_directory(dir, ec)) {
    errorText = "Не удалось создать архив: " + PathText(dir) + " не является папкой";
    return kMakeArchiveWriteFailed;
  }
  for (std::string_view mark : kArchiveMarks) {
    if (FileExistsInFolder(dir, mark)) {
      errorText = "В папке " + PathText(dir) + " уже есть архив (" + std::string(mark) + ")";
      return kMakeArchiveExists;
    }
  }
  // Any other file of an archive is kept as it is: a new archive never overwrites it.
  std::vector<std::string_view> names;
  for (const FileSpec& f : kZeroFilled) names.push_back(f.name);
  names.insert(names.end(), kPosFiles.begin(), kPosFiles.end());
  for (std::string_view name : names) {
    if (fs::exists(ResolveInFolder(dir, name), ec)) {
      errorText = "В папке " + PathText(dir) + " уже есть файл архива " + std::string(name);
      return kMakeArchiveExists;
    }
  }
  return kMakeArchiveOk;
}

// Step 2: the folder and the missing folders above it.
int CreateFolder(const fs::path& dir, CreatedSet& created, std::string& errorText) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Walks up from the absolute path to the first existing ancestor, putting each missing level in
  // front: with only /a present, /a/b/c gives /a/b, then /a/b/c, the order in which they can be
  // created. A root is its own parent, so the equality test ends the loop when even the root does
  // not exist.
  for (fs::path p = fs::absolute(dir, ec); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.insert(missing.begin(), p);
    if (p == p.parent_path()) break;
  }
  for (const fs::path& p : missing) {
    if (!fs::create_directory(p, ec) || ec) {
      errorText = "Не удалось создать папку " + PathText(p) + ": " + ec.message();
      return kMakeArchiveWriteFailed;
    }
    created.AddFolder(p);
  }
  return kMakeArchiveOk;
}

int WriteFailed(const fs::path& file, int s, std::string& errorText) {
  errorText = "Не удалось записать файл " + PathText(file) + ": " + status::Text(s, status::Operation::File);
  return kMakeArchiveWriteFailed;
}

// Step 3: the zero-filled record files.
int WriteRecordFiles(const fs::path& dir, int size, CreatedSet& created, std::string& errorText) {
  for (const FileSpec& f : kZeroFilled) {
    const fs::path file = dir / std::string(f.name);
    // With size 500, dan.dta gets 500 records and nast.nsi gets one.
    const int s = CreateZeroFilled(file, f.recordSize, f.perExamination ? size : 1);
    created.AddFile(file);  // also after a failure: a partly written file is removed too
    if (s != status::kOk) return WriteFailed(file, s, errorText);
  }
  return kMakeArchiveOk;
}

// Step 4: the last-number file and its backups: number 0, today's date.
int WritePosFiles(const fs::path& dir, CreatedSet& created, std::string& errorText) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Today(), y, m, d);
  Tpos pos;
  pos.DEN_p = static_cast<std::uint16_t>(d);
  pos.MES_p = static_cast<std::uint16_t>(m);
  pos.GOD_p = static_cast<std::uint16_t>(y);
  pos.Posnom = 0;
  // One encoded buffer serves all three files, so the backups start out byte for byte equal to the
  // main file.
  std::array<std::uint8_t, Tpos::kSize> buf{};
  pos.Encode(buf.data());
  for (std::string_view name : kPosFiles) {
    const fs::path file = dir / std::string(name);
    const int s = RewriteFile(file, buf);
    created.AddFile(file);
    if (s != status::kOk) return WriteFailed(file, s, errorText);
  }
  return kMakeArchiveOk;
}

}  // namespace

int MakeArchive(const fs::path& dir, int size, std::string& errorText) {
  errorText.clear();
  if (int r = CheckTarget(dir, size, errorText)) return r;
  CreatedSet created;
  if (int r = CreateFolder(dir, created, errorText)) return r;
  if (int r = WriteRecordFiles(dir, size, created, errorText)) return r;
  if (int r = WritePosFiles(dir, created, errorText)) return r;
  created.Commit();
  return kMakeArchiveOk;
}

}  // namespace veltrum
