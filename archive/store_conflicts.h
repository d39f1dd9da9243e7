#pragma once
// What a window tells the user when another program stored into the folder after the window read it
// (two workstations on a shared folder, a workstation and a tool): its store was refused, and what it
// shows is read again from the archive.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/pacient_info.h"
#include "platform/message_box.h"

namespace veltrum {

/// After a save of `p` refused with status::kSlotChanged: the user is told which examination another
/// program changed and which of the caller's changes were not kept (SlotChangedText, a warning), and `p`
/// reads the examination again as the archive holds it now; the caller then shows it anew. True then;
/// false, with nothing done, for any other status.
bool ReadAgainAfterSlotChanged(MessageSink& messages, TPacientInfo& p, int status);
/// The same, naming `unsaved` as the changes not kept: a recording's store, whose passport and lead
/// table only name the recording, names the recording.
bool ReadAgainAfterSlotChanged(MessageSink& messages, TPacientInfo& p, int status, const std::vector<TSlotPart>& unsaved);

/// After a save of `p` refused with status::kSlotChanged by a window that keeps what the user typed:
/// unless another examination took the slot, `p` reads the examination again and `showRead` shows what
/// the other program stored beside what the user typed, so that a second save replaces it knowingly;
/// then, the read done and no lock held, the user is told so (SlotChangedKeptText, a warning). True then;
/// false, with nothing done, for any other status.
bool KeepTypedAfterSlotChanged(MessageSink& messages, TPacientInfo& p, int status,
                               const std::function<void()>& showRead = {});

/// The question (UTF-8) before the last number is set to `newNum` below `readNum`, the number shown,
/// when examinations are stored after it (TVeltrumECG_DB::HidesStoredExaminations).
std::string HidesExaminationsQuestion(std::int32_t readNum, std::int32_t newNum);

/// The text (UTF-8) of a last number that was not set because another program stored since it was shown
/// (status::kLastNumChanged); `onDisk` is the last number pos.dta holds now.
std::string LastNumChangedText(std::int32_t onDisk);

}  // namespace veltrum
