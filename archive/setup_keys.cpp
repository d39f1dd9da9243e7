/*
 * Maps a numeric key index to one of two stores, a 16-bit flag in the Nas record or a text entry
 * of the settings file, and moves values both ways. Index tests choose the store, and two tables
 * then give the flag's offset or the entry's name. The overloads that take a SetupKeyStore do the
 * work; the shorter ones build that store from the main database object and forward to them.
 */
#include "archive/setup_keys.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/ini_profile.h"

namespace veltrum {
namespace {

constexpr std::string_view kSection = "Options";

// The offset in Nas of the flag of keys 0..8.
constexpr std::array<std::size_t, 9> kNasFlags = {Nas::kPr26, Nas::kPr7,  Nas::kPr29, Nas::kPr9, Nas::kPr10,
                                                  Nas::kPr13, Nas::kPr14, Nas::kPr36, Nas::kPr2};
// The ecg.ini key of keys 9..13.
constexpr std::array<std::string_view, 5> kIniKeys = {"MSK_PRINT_ECG_50_MM_SEK", "MSK_SCREENING", "MSK_NOT_SHOW_NORMA",
                                                      "OrlixPortNum", "Orlix06PortNum"};

bool IsNasKey(int index) { return index >= 0 && index <= 8; }
bool IsIniBoolKey(int index) { return index >= 9 && index <= 11; }
bool IsPortKey(int index) { return index == kKeyOrlix03Port || index == kKeyOrlix06Port; }
// Valid for indexes 9..13 only, so callers test the index first: 12 gives kIniKeys[3],
// "OrlixPortNum".
std::string_view IniKey(int index) { return kIniKeys[static_cast<std::size_t>(index - 9)]; }
int HighestPort(int index) { return index == kKeyOrlix03Port ? 8 : 9; }

// The main database object's store, or none before start-up.
std::optional<SetupKeyStore> MainStore() {
  TVeltrumECG_DB* db = MainDB();
  if (db == nullptr) return std::nullopt;
  return SetupKeyStore{db->Na(), EcgIniPath()};
}

}  // namespace

int GetKeyByIndex(const SetupKeyStore& store, int index) {
  if (IsNasKey(index)) return store.nas.GetI16(kNasFlags[static_cast<std::size_t>(index)]) != 0 ? 1 : 0;
  if (IsIniBoolKey(index)) return ReadProfileBool(store.ini, kSection, IniKey(index), false) ? 1 : 0;
  if (IsPortKey(index)) {
    const int port = ReadProfileInt(store.ini, kSection, IniKey(index), 0);
    // The bound depends on the key: a stored 9 is returned for key 13 but reads as 0 for key 12.
    return port >= 0 && port <= HighestPort(index) ? port : 0;
  }
  return 0;
}

int SetKeyByIndex(const SetupKeyStore& store, int index, int value) {
  if (IsNasKey(index)) {
    store.nas.SetI16(kNasFlags[static_cast<std::size_t>(index)], value != 0 ? 1 : 0);
    return 0;
  }
  if (const std::optional<ProfileValue> v = SetupKeyProfileValue(index, value))
    return WriteProfileValues(store.ini, std::span(&*v, 1));
  return 0;
}

std::optional<ProfileValue> SetupKeyProfileValue(int index, int value) {
  if (!IsIniBoolKey(index) && !IsPortKey(index)) return std::nullopt;
  // A port passes through without a range check; the range is applied when the key is read.
  const int stored = IsIniBoolKey(index) ? (value != 0 ? 1 : 0) : value;
  return ProfileValue{std::string(kSection), std::string(IniKey(index)), std::to_string(stored)};
}

int GetKeyByIndex(int index) {
  if (const auto store = MainStore()) return GetKeyByIndex(*store, index);
  // The store needs a Nas to refer to. Flag keys are answered before it is used, so this blank
  // record is never read or written.
  Nas none{};
  return IsNasKey(index) ? 0 : GetKeyByIndex(SetupKeyStore{none, EcgIniPath()}, index);
}

int SetKeyByIndex(int index, int value) {
  if (const auto store = MainStore()) return SetKeyByIndex(*store, index, value);
  Nas none{};
  return IsNasKey(index) ? 0 : SetKeyByIndex(SetupKeyStore{none, EcgIniPath()}, index, value);
}

bool GetSetupKey(int index) { return GetKeyByIndex(index) != 0; }

void ApplyConclusionKeys() {
  AnalysisGlobals& g = Glob();
  g.RusConclusion = !GetSetupKey(kKeyEnglishConclusion);
  g.ShowNorma = !GetSetupKey(kKeyNotShowNorma);
}

}  // namespace veltrum
