#pragma once
// The fourteen numbered setting keys of the workstation, read and written without the settings dialog:
//
//   key  where                          key  where (ecg.ini, section Options)
//    0   Nas.pr26  conclusions in English  9   MSK_PRINT_ECG_50_MM_SEK  print the ECG at 50 mm/s
//    1   Nas.pr7   enter blood pressure   10   MSK_SCREENING            add the screening to the report
//    2   Nas.pr29  enter medication       11   MSK_NOT_SHOW_NORMA       leave the norm line out
//    3   Nas.pr9   enter the address      12   OrlixPortNum    0..8     serial port of the Orlix-03, 0 = none
//    4   Nas.pr10  enter the policy No.   13   Orlix06PortNum  0..9     serial port of the Orlix-06, 0 = none
//    5   Nas.pr13  offer the area menu
//    6   Nas.pr14  offer the doctor menu
//    7   Nas.pr36  print recommendations
//    8   Nas.pr2   C1, C2, C3 for the Nehb leads
//
// Keys 0..8 are flags of the settings record of the database object (non-zero reads as true, a write
// stores 1 or 0 in memory; nast.nsi is written by the object's next SaveSettings). Keys 9..13 are read
// and written in ecg.ini at each call. The settings are read afresh every time; nothing is cached.
#include <filesystem>
#include <optional>

#include "archive/records.h"
#include "platform/ini_profile.h"

namespace veltrum {

class TVeltrumECG_DB;

constexpr int kSetupKeyCount = 14;
enum SetupKey {
  kKeyEnglishConclusion = 0,
  kKeyScreening = 10,
  kKeyNotShowNorma = 11,
  kKeyOrlix03Port = 12,
  kKeyOrlix06Port = 13,
};

/// Where the keys live: the settings record and the settings file.
struct SetupKeyStore {
  Nas& nas;
  std::filesystem::path ini;
};

/// The value of a key: 0 or 1 for keys 0..11; the port for 12 and 13, 0 when the stored port lies
/// outside 0..8 (key 12) or 0..9 (key 13); 0 (false) for any other index.
int GetKeyByIndex(const SetupKeyStore& store, int index);
/// Keys 0..8 set the flag to 1 or 0 (value non-zero or not), 9..11 write the Boolean, 12 and 13 the
/// port; other indexes change nothing. Returns the status of the settings-file write, 0 otherwise.
int SetKeyByIndex(const SetupKeyStore& store, int index, int value);

/// The ecg.ini entry (section Options) that SetKeyByIndex writes for keys 9..13: a Boolean as 1 or 0, a
/// port as given; none for the other keys.
std::optional<ProfileValue> SetupKeyProfileValue(int index, int value);

/// The same over the main database object and EcgIniPath(); without a main database object keys 0..8
/// read as false and are not written.
int GetKeyByIndex(int index);
int SetKeyByIndex(int index, int value);

/// The key taken as a Boolean (keys 12 and 13: a port is set). The call the rest of the program uses.
bool GetSetupKey(int index);

/// The conclusion settings of an analysis from the keys: RusConclusion := not key 0,
/// ShowNorma := not key 11.
void ApplyConclusionKeys();

}  // namespace veltrum
