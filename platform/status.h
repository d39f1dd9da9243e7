#pragma once
// The one error vocabulary of the system: status codes of file operations and their Russian texts.
#include <string>
#include <string_view>

namespace veltrum::status {

constexpr int kOk = 0;
constexpr int kNoValidNumber = 1;     ///< a save without a valid examination number
constexpr int kFileNotFound = 2;      ///< I/O status: file not found
constexpr int kPathNotFound = 3;      ///< I/O status: path not found
constexpr int kAccessDenied = 5;      ///< I/O status: access denied
constexpr int kReadError = 100;       ///< I/O status: read past the end or read failure
constexpr int kWriteError = 101;      ///< I/O status: write failure
constexpr int kNotOpen = 103;         ///< I/O status "file not open"; also: number outside the archive
constexpr int kOutsideArchive = 103;  ///< examination number outside 1..DBSize
constexpr int kPosVerifyFailed = 1000;  ///< pos.tmp read back with another number
constexpr int kPosRotateFailed = 1001;  ///< pos.dta could not be moved to pos_1.dta
constexpr int kPosRenameFailed = 1002;  ///< pos.tmp could not become pos.dta
constexpr int kFolderBusy = 1003;       ///< the folder's lock stayed with another program (or the wait was cancelled)
constexpr int kSlotChanged = 1004;      ///< the examination's slot no longer holds what its caller read
constexpr int kLastNumChanged = 1005;   ///< pos.dta holds another number than its writer read
constexpr int kRuleFileTooLong = 1100;  ///< a rule file holds more records than its table
constexpr int kRuleFileDamaged = 1101;  ///< a rule file's records do not fit it or the other rule files
constexpr int kRuleFileChanged = 1102;  ///< a rule file is not the one its compile wrote (size, checksum)

/// What a status came from. 103 is both the I/O status "file not open" and the examination object's
/// "number outside the archive", so the text follows the operation, not the bare code.
enum class Operation { Examination, File };

/// Russian text of a status for the user (UTF-8, for the user interface and the tools).
std::string Text(int status, Operation op = Operation::Examination);

/// The text of a file's I/O status naming the file: "Нет доступа к файлу ekgd.dta", "Файл не найден: kat.dta".
std::string TextAboutFile(int status, std::string_view file);

/// The I/O status of a failed system call's errno.
int FromErrno(int e);

}  // namespace veltrum::status
