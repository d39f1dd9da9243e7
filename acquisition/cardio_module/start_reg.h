#pragma once
// The recording of a new examination (StartReg after the checks of the patient data), without the window:
// the window and `veltrum-tool record` give it what belongs to them through TRegCMSteps. Texts are code
// page 1251; the boxes go to the message sink.
//
//   5.      ProcessMode 1, mr 2
//   6.      groups: the electrodes box of group 1, mode 1; after an OK the box of group 2, mode 2;
//           twelve leads: the box of group 0, mode 0 (lead set 4, flag 0 each)
//   7.      no OK: nothing stored; an OK without usable data is told ("Кардиомодуль не передал ЭКГ. ...")
//   8..11.  passport (not when recording again), ECG time, the ECG, the lead table; a simulated module's
//           recording carries the simulator's mark (archive/simulator_mark.h)
//   4., 12. not in verification: SaveECG when recording again, else SaveNewRecord (the number taken
//           from pos.dta and saved with the examination, its old doctor's conclusion removed, all in
//           one store, only now that a recording was taken); the catalogue row
//   13.     ECG work
// Anything raised from 5. on: the error box, the main menu. A failed save: the error box with the save's
// status (a save refused because another program kept the archive busy says "ЭКГ не сохранена: Архив
// занят другой программой" alone), and the recording stays in the recorder, so that the window keeps it
// for another try (StoreRegRecord) or drops it when the user says so. So does a recording made again over
// an examination another program changed since it was read (ExaminationChangedText; the examination is
// read again, and the next try stores over that program's change). Made again over a slot another
// program gave to another examination meanwhile, it is not stored: the user is told, the examination
// read again and shown in ECG work.
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/cardio_module/start_record.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/message_box.h"

namespace veltrum::cm {

/// "Наложите электроды!" with the group's leads (1, 2) or alone (any other group).
std::string ElectrodesMessage(int Group);

/// The warning when an ECG recorded again is refused because another program changed examination
/// `number` meanwhile: the ECG stays in the window.
std::string ExaminationChangedText(std::int32_t number);

/// "Произошла ошибка при регистрации ЭКГ! Рекомендуется перезапустить компъютер."
std::string RegistrationErrorText();

struct TRegCMSteps {
  bool RepeatReg = false;                                  ///< vwmRegCMRepeatReg
  std::function<void(TPacientInfo&)> SaveInfoToPacient;    ///< 8., the frame's entries
  std::function<void(std::int32_t)> LoadOnePacientRec;     ///< 12., the catalogue row
  std::function<void()> ToECGWork;                         ///< 13.
  std::function<void()> ToMainMenu;                        ///< after an error
};

enum class TRegResult {
  Stored,        ///< stored (or, in verification, recorded without storing) and in ECG work
  NotRecorded,   ///< a monitor ended without OK or without data; nothing changed
  NotStored,     ///< recorded, the save failed or was refused (told): the recording stays in the recorder
                 ///< for another try
  Failed,        ///< an error: told, main menu (or, refused over a changed examination, ECG work)
};

/// Steps 4 to 13 for SelectedRegMode (2 = two groups, anything else twelve leads at once).
TRegResult StartRegRecord(TCardioRecorder& rec, TVeltrumECG_DB& db, MessageSink& messages,
                          std::uint8_t SelectedRegMode, const TRegCMSteps& steps);
/// Steps 8 to 13 for the recording the recorder holds: the save again after a NotStored.
TRegResult StoreRegRecord(TCardioRecorder& rec, TVeltrumECG_DB& db, MessageSink& messages,
                          std::uint8_t SelectedRegMode, const TRegCMSteps& steps);

}  // namespace veltrum::cm
