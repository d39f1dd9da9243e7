/*
 * Turns a refused store into a warning and, where it applies, a fresh read of the examination, and
 * words two texts about the last examination number. The conflict handlers act on
 * status::kSlotChanged alone and return whether they did, so a caller can pass them the status of
 * any save. One warns and then reads; the other reads, shows and then warns.
 */
#include "archive/store_conflicts.h"

#include "archive/slot_records.h"
#include "platform/codepage.h"
#include "platform/status.h"

namespace veltrum {

bool ReadAgainAfterSlotChanged(MessageSink& messages, TPacientInfo& p, int status) {
  return ReadAgainAfterSlotChanged(messages, p, status, p.UnsavedParts());
}

bool ReadAgainAfterSlotChanged(MessageSink& messages, TPacientInfo& p, int status, const std::vector<TSlotPart>& unsaved) {
  if (status != status::kSlotChanged) return false;
  messages.Show(MessageKind::Warning, codepage::Utf8ToAnsi1251(SlotChangedText(p.PacientNum(), unsaved)));
  p.LoadInfo(true);
  return true;
}

bool KeepTypedAfterSlotChanged(MessageSink& messages, TPacientInfo& p, int status, const std::function<void()>& showRead) {
  if (status != status::kSlotChanged) return false;
  const bool replaced = p.SlotReplaced();
  // Composed before LoadInfo, because it describes the refused save and the read may change what p
  // reports as unsaved.
  const std::string text = SlotChangedKeptText(p.PacientNum(), p.UnsavedParts(), replaced);
  if (!replaced) {
    p.LoadInfo(true);
    if (showRead) showRead();
  }
  messages.Show(MessageKind::Warning, codepage::Utf8ToAnsi1251(text));
  return true;
}

std::string HidesExaminationsQuestion(std::int32_t readNum, std::int32_t newNum) {
  const std::string n = std::to_string(newNum), r = std::to_string(readNum);
  // With readNum 120 and newNum 100 the text names examinations 101 to 120, so newNum must be
  // below readNum.
  return "Номер последней ЭКГ " + n + " меньше записанного в архиве (" + r + "): исследования с " +
         std::to_string(newNum + 1) + " по " + r + " будут заменены следующими ЭКГ. Установить номер " + n + "?";
}

std::string LastNumChangedText(std::int32_t onDisk) {
  return "Пока был открыт архив, другая программа записала в него исследования: номер последнего исследования "
         "не изменён. Последним записано исследование " +
         std::to_string(onDisk) + ".";
}

}  // namespace veltrum
