#include "archive/pos_obj.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

using Buffer = std::array<std::uint8_t, Tpos::kSize>;

constexpr std::string_view kLoadOrder[] = {files::kPos, files::kPos1, files::kPos2};

}  // namespace

TPosObj::TPosObj() { Clear(); }

void TPosObj::Clear() { pos_ = Tpos{}; }

int TPosObj::Load() {
  loaded_ = lsNotLoaded;
  int result = status::kOk;
  for (int i = 0; i < 3 && loaded_ == lsNotLoaded; ++i) {
    if (!FileExistsInFolder(path_, kLoadOrder[i])) continue;
    Buffer buf{};
    if (int s = ReadRecord(ResolveInFolder(path_, kLoadOrder[i]), 0, buf)) {
      result = s;
      continue;
    }
    pos_ = Tpos::Decode(buf.data());  // taken unchanged, without a range check
    loaded_ = i == 0 ? lsLoaded : lsOldLoaded;
  }
  return result;
}

int TPosObj::Save() {
  saved_ = false;
  int result = CheckWritable();
  if (result == status::kOk) {
    failedFile_ = files::kPosTmp;
    result = WriteTemp();
  }
  if (result == status::kOk) result = VerifyTemp();
  if (result == status::kOk) {
    failedFile_ = files::kPos;
    RotateBackups();
    result = MoveTempToMain();
  }
  if (result == status::kOk) failedFile_.clear();
  if (saved_) loaded_ = lsLoaded;
  // A failed save leaves no pos.tmp behind (an empty one is what a full disk leaves).
  if (result != status::kOk) DeleteFileIfExists(ResolveInFolder(path_, files::kPosTmp));
  return result;
}

// Step 0: each last-number file there is one the save may write (the rotation replaces them by renames,
// which a read-only or immutable file would not stop), so that a file the user made read-only is never
// replaced, as a read-only record file is never written.
int TPosObj::CheckWritable() {
  for (const std::string_view name : kLoadOrder) {
    const std::filesystem::path file = ResolveInFolder(path_, name);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;  // a folder or a link too
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      failedFile_ = name;
      return errno == ELOOP ? status::kAccessDenied : status::FromErrno(errno);
    }
    ::close(fd);
  }
  return status::kOk;
}

// Step 1: pos.tmp made anew with the record. One left behind, or a link planted under its name, is
// removed first and never written through.
int TPosObj::WriteTemp() const {
  Buffer buf{};
  pos_.Encode(buf.data());
  const std::filesystem::path tmp = ResolveInFolder(path_, files::kPosTmp);
  if (const int s = DeleteFileIfExists(tmp)) return s;
  return WriteNewFile(tmp, buf);
}

// Step 2: read pos.tmp back. A read that fails counts as a mismatch, so an unreadable
// temporary file never replaces pos.dta.
int TPosObj::VerifyTemp() const {
  Buffer buf{};
  if (ReadRecord(ResolveInFolder(path_, files::kPosTmp), 0, buf) != status::kOk) return status::kPosVerifyFailed;
  return Tpos::Decode(buf.data()).Posnom == pos_.Posnom ? status::kOk : status::kPosVerifyFailed;
}

// Step 3: pos_2 is dropped, pos_1 becomes pos_2, pos becomes pos_1; each move only into a free name.
// Failures show as names still present and are judged by the next step.
void TPosObj::RotateBackups() const {
  if (FileExistsInFolder(path_, files::kPos2)) DeleteFileIfExists(ResolveInFolder(path_, files::kPos2));
  if (!FileExistsInFolder(path_, files::kPos2) && FileExistsInFolder(path_, files::kPos1)) {
    RenameFile(ResolveInFolder(path_, files::kPos1), ResolveInFolder(path_, files::kPos2));
  }
  if (!FileExistsInFolder(path_, files::kPos1) && FileExistsInFolder(path_, files::kPos)) {
    RenameFile(ResolveInFolder(path_, files::kPos), ResolveInFolder(path_, files::kPos1));
  }
}

// Step 4: pos.tmp becomes pos.dta, only when the old pos.dta has been moved away.
int TPosObj::MoveTempToMain() {
  if (FileExistsInFolder(path_, files::kPos)) return status::kPosRotateFailed;
  if (RenameFile(ResolveInFolder(path_, files::kPosTmp), ResolveInFolder(path_, files::kPos)) != status::kOk) {
    return status::kPosRenameFailed;
  }
  saved_ = true;
  return status::kOk;
}

void TPosObj::IncLastNum() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Date(), y, m, d);
  pos_.GOD_p = static_cast<std::uint16_t>(y);
  pos_.MES_p = static_cast<std::uint16_t>(m);
  pos_.DEN_p = static_cast<std::uint16_t>(d);
  // 64-bit so that the largest int32 number wraps to 1 instead of overflowing.
  std::int64_t next = pos_.Posnom < 0 ? 1 : std::int64_t{pos_.Posnom} + 1;
  if (next > maxLastNum_) next = 1;
  pos_.Posnom = static_cast<std::int32_t>(next);
  saved_ = false;
}

void TPosObj::SetPath(const std::string& folder) {
  if (folder == path_) return;
  path_ = folder;
  Load();
}

TDateTime TPosObj::Date() const {
  if (!IsValidDate(pos_.GOD_p, pos_.MES_p, pos_.DEN_p)) return Today();
  return EncodeDate(pos_.GOD_p, pos_.MES_p, pos_.DEN_p);
}

void TPosObj::SetDay(std::uint16_t v) {
  if (v == pos_.DEN_p) return;
  pos_.DEN_p = v;
  saved_ = false;
}

void TPosObj::SetMonth(std::uint16_t v) {
  if (v == pos_.MES_p) return;
  pos_.MES_p = v;
  saved_ = false;
}

void TPosObj::SetYear(std::uint16_t v) {
  if (v == pos_.GOD_p) return;
  pos_.GOD_p = v;
  saved_ = false;
}

void TPosObj::SetNum(std::int32_t v) {
  if (v == pos_.Posnom) return;
  pos_.Posnom = v;
  saved_ = false;
}

}  // namespace veltrum
