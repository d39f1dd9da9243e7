#pragma once
// What both cardiograph imports do, without a window: the device status, the load of the stored ECGs into
// entries (one TPacientInfo each), the check of the entries before saving and the save, each stored ECG
// analysed at once. The windows of ui/windows/acquisition/ show the steps through TOrlixLoadView and the
// save's calls; veltrum-tool import-orlix runs the same functions headless. Texts are code page 1251.
//
// Mends of what the import used to do (kept formats, callers unchanged):
//   - a device's sizes are bounded before anything is allocated (orlix_devices.h): an ECG above the
//     bound or of a negative size is a read error of that entry, one with fewer samples than the
//     analysis needs for any finding (kMinStoredSamples of archive/shortest_ecg.h: under that many times
//     36 bytes for the Orlix-03, 32 for the Orlix-06) is refused as too short, with its length; nothing
//     of either is stored; more than 1000 ECGs, MinIndex above MaxIndex or a directory above 1000 entries
//     is a list that cannot be read, told as such, not an empty device;
//   - an entry whose read failed stays listed, unticked, and is never stored;
//   - the Orlix-06 entries are added one by one, so a duplicated identifier adds an entry;
//   - a recording time that is no valid date gives today and no ECG time;
//   - the last number is saved after each stored examination, and a failed save ends the loop;
//   - the entries of a simulated cardiograph carry the simulator's mark (archive/simulator_mark.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/cardiograph/orlix_devices.h"
#include "acquisition/cardiograph/orlix_directory.h"
#include "archive/pacient_info.h"
#include "archive/veltrum_ecg_db.h"

namespace veltrum::cardiograph {

/// The device status the work-mode switch asks for (Orlix-03); osListUnreadable: the device reports a
/// list beyond its bounds.
enum TOrlixDeviceStatus { osNotConnected, osEmpty, osNormal, osListUnreadable };
/// The Orlix-06's own status values.
enum TOrlix06Status { osNotConnected06, osEmpty06, osNormal06, osListUnreadable06 };

/// One ECG read from the device.
struct TOrlixEntry {
  std::unique_ptr<TPacientInfo> Pacient = std::make_unique<TPacientInfo>();
  std::int32_t Id = 0;       ///< the device's index (Orlix-03) or identifier (Orlix-06)
  std::string Text;          ///< the list text
  bool Checked = true;       ///< ticked: to be stored
  bool ReadOk = false;       ///< the ECG was read and converted
  std::string Error;         ///< why it was not read (the user's text): a read error, or too short
  int Samples = 0;           ///< averaged samples taken before the padding (0 when not read)
  /// The frame stored a birth year that passed its check / a constitution (TPacientInfo has no value for
  /// "not entered").
  bool BirthYearEntered = false;
  bool ConstitutionEntered = false;
  std::int32_t Number = 0;   ///< the examination number it was stored under; 0 not stored
  /// Ticked, read and not yet stored (an earlier try may have stored it).
  bool ToStore() const { return Checked && ReadOk && Number == 0; }
};
using TOrlixEntries = std::vector<TOrlixEntry>;

/// An item of the Orlix-06 list dialog: one directory entry.
struct TOrlixListItem {
  TOrlix06DirEntry Entry;
  bool Checked = true;
};

/// "<нет имени>" and the list texts.
std::string OrlixNoName();
std::string OrlixEntryText(std::int32_t id);
/// After the frame stored its data: FIO;sex;four-digit birth year.
std::string OrlixPacientText(const TPacientInfo& p);
/// The dialog item text: the identifier, ". " and the recording date and time (DD.MM.YYYY H:MM).
std::string OrlixListItemText(const TOrlix06DirEntry& e);

/// What the windows show while a load runs.
struct TOrlixLoadView {
  /// After a successful Open, before anything is read: the busy cursor and the close guard go on.
  std::function<void()> Connected;
  /// The count label ("Чтение ЭКГ ...").
  std::function<void(const std::string&)> Label;
  /// Entry i (0-based) was added and read (or failed): select, tick and show it, update the screen.
  std::function<void(int)> EntryDone;
  /// An entry was not read: "Ошибка при чтении ЭКГ!", or the ECG too short to analyse (ShortECGText).
  std::function<void(const std::string&)> ReadError;
};

enum class TOrlixLoadResult {
  Loaded,          ///< the entries were read (possibly none)
  NotConnected,    ///< Open failed: "Нет связи с кардиографом!"
  DirectoryFailed, ///< Orlix-06: the directory could not be read: "нет связи с кардиографом!"
  ListUnreadable   ///< the device's list is beyond its bounds (OrlixListUnreadableText)
};

/// "Не удалось прочитать список ЭКГ кардиографа!": a count above 1000, a first index above the last or
/// an Orlix-06 directory above its bound.
std::string OrlixListUnreadableText();

/// Orlix-03 status: comm may be null (no server); port 0 is a model not used.
TOrlixDeviceStatus Orlix03Status(IOrlixComm* comm, int port, int& MinIndex, int& MaxIndex);
/// Orlix-06 status: the dialog items are replaced by the directory, all ticked. One Close per Open.
TOrlix06Status Orlix06Status(IOrlix06Control* comm, int port, int& MinIndex, int& MaxIndex,
                             std::vector<TOrlixListItem>& items);

/// Orlix-03 load steps 2 to 4 (a raise of the device passes through; the entries read so far stay).
TOrlixLoadResult LoadOrlix03(IOrlixComm& comm, int port, TOrlixEntries& entries, int& MinIndex, int& MaxIndex,
                             const TOrlixLoadView& view);
/// Orlix-06 load steps 2 to 4, for the ticked items; one Close per Open, also when a call raises.
TOrlixLoadResult LoadOrlix06(IOrlix06Control& comm, int port, const std::vector<TOrlixListItem>& items,
                             TOrlixEntries& entries, int& MinIndex, int& MaxIndex, const TOrlixLoadView& view);
/// "Загружено с кардиографа n ЭКГ".
std::string OrlixLoadedText(std::size_t count);

/// The erase of the Orlix-06 after the Yes: 0 erased, 1 no connection, 2 the erase failed. One Close.
int ClearOrlix06(IOrlix06Control& comm, int port);

/// What the check before saving found missing.
enum class TOrlixMissing { None, Name, BirthYear, Constitution };
struct TOrlixCheck {
  int Index = -1;  ///< the first ticked entry that fails; -1 none
  TOrlixMissing Missing = TOrlixMissing::None;
};
/// Every ticked entry that was read, in list order: a name not empty and not starting with "<", a birth
/// year and a constitution entered.
TOrlixCheck CheckPacients(const TOrlixEntries& entries);
/// The warning of a missing item (code page 1251).
std::string OrlixMissingText(TOrlixMissing m);

struct TOrlixSaveCalls {
  /// The analysis of db.Pacient() (the work window's Processing).
  std::function<void()> Processing;
  /// After examination n was stored and analysed: statistics and the catalogue row.
  std::function<void(std::int32_t n)> Stored;
};
struct TOrlixSaveResult {
  int Stored = 0;
  int Status = 0;          ///< the first failed write's status; 0 none
  std::string FailedFile;  ///< the file that write concerns
};
/// Save steps 3 to 5 for the ticked entries that were read (CheckPacients passed): each entry one store
/// (the next number taken from pos.dta, the examination, its analysis, the last number), all or nothing.
/// A failed store ends the loop; the entries stored before it stay, and another call stores only those
/// not stored yet (Number 0).
TOrlixSaveResult SaveOrlixEntries(TVeltrumECG_DB& db, TOrlixEntries& entries, const TOrlixSaveCalls& calls);

}  // namespace veltrum::cardiograph
