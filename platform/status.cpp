/*
 * Maps errno values to status codes and status codes to Russian texts. TextAboutFile builds on
 * Text with Operation::File and joins the file name to the sentence.
 */
#include "platform/status.h"

#include <cerrno>

namespace veltrum::status {

std::string Text(int s, Operation op) {
  // Must come before the switch, whose text for 103 speaks of the examination number.
  if (s == kNotOpen && op == Operation::File) return "Файл не открыт (код 103)";
  switch (s) {
    case kOk: return "Успешно";
    case kNoValidNumber: return "Не задан номер исследования";
    case kFileNotFound: return "Файл не найден";
    case kPathNotFound: return "Папка не найдена";
    case kAccessDenied: return "Нет доступа к файлу";
    case kReadError: return "Ошибка чтения файла";
    case kWriteError: return "Ошибка записи файла";
    case kNotOpen: return "Номер исследования вне архива (код 103)";
    case kPosVerifyFailed: return "Номер последнего исследования не подтвердился при проверке записи";
    case kPosRotateFailed: return "Не удалось сохранить резервную копию номера последнего исследования";
    case kPosRenameFailed: return "Не удалось записать номер последнего исследования";
    case kFolderBusy: return "Архив занят другой программой";
    case kSlotChanged: return "Исследование изменено другой программой";
    case kLastNumChanged: return "Номер последнего исследования изменён другой программой";
    case kRuleFileTooLong: return "Файл базы правил длиннее своей таблицы";
    case kRuleFileDamaged: return "Файл базы правил повреждён";
    case kRuleFileChanged: return "Файл базы правил не совпадает с записанным при компиляции";
    default: return "Ошибка ввода-вывода, код " + std::to_string(s);
  }
}

std::string TextAboutFile(int s, std::string_view file) {
  const std::string text = Text(s, Operation::File);
  if (file.empty()) return text;
  // "... файла" / "... файлу" take the name straight after; the other texts before a colon.
  const auto endsWith = [&text](std::string_view tail) {
    // The size test comes first, or the unsigned subtraction would wrap for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  };
  // kWriteError with pos.dta gives "Ошибка записи файла pos.dta"; an unlisted code 7 gives "Ошибка
  // ввода-вывода, код 7: pos.dta".
  return text + (endsWith("файла") || endsWith("файлу") ? " " : ": ") + std::string(file);
}

int FromErrno(int e) {
  switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    // An errno without a case of its own, such as ENOSPC or EIO, becomes a write error whatever
    // the call was. Zero does too, so call this only after a failure.
    default: return kWriteError;
  }
}

}  // namespace veltrum::status
