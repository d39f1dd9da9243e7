#pragma once
// The extra recordings of the ECG work window after a fresh recording (long lead, breathing and load
// tests, additional lead sets), taken through the recording window's StartRecord. The sender's tag
// selects the kind:
//
//   tag  item                          mode  leads                          recordings  stored as
//    3   "Длит. отв. 30 сек"             3   TFSelectLongLead (II first)        1       long lead, type 0
//    4   "Длит. отв. 1 мин"              4   as tag 3                           1       long lead, type 1
//    5   "Длит. отв. 3 мин" (hidden)     5   as tag 3                           1       long lead, type 2
//  333   button "Дл.II 30сек"            3   lead II (4)                        1       long lead, type 0
//    6   "На вдохе и выдохе"             6   TFSelectLeadsForTest, no Nehb      2       test, type 1
//    7   "По Небу"                       7   the Nehb leads                     1       test, type 2
//    8   "Высокие грудные"               8   896 (channels 7, 8, 9)             1       test, type 3
//    9   "Правые грудные"                9   896                                1       test, type 4
//   10   "Гипервентиляционная проба"    10   TFSelectLeadsForTest               3       test, type 5
//   11   "Ортостатическая проба"        11   TFSelectLeadsForTest               3       test, type 6
//
// Of the test recordings the last of a series of two or three is shown, not stored (tag 6 keeps its
// first, tags 10 and 11 their second); a single recording is stored. What is stored is the raw buffer
// the recorder delivered. A store that fails ends the series, and its recording stays in the window for
// another try (ui/windows/acquisition/kept_recording.h).
#include <cstdint>
#include <functional>
#include <optional>

#include "archive/records.h"

namespace veltrum::ui {

/// Where the lead set of an extra recording comes from.
enum class TRecordLeadSource { LongLeadDialog, LeadII, TestDialogNoNeb, TestDialog, Nehb, Chest789 };

struct TExtraRecording {
  int Tag;
  std::uint8_t Mode;          ///< the recording mode handed to StartRecord
  TRecordLeadSource Leads;
  int Count;                  ///< recordings in the series
  bool LongLead;              ///< stored as the long lead (else as the test recording)
  std::int16_t Type;          ///< LongLeadType, or TestECGType (tag − 5)
};

/// The row of a tag; null for a tag that is no extra recording.
const TExtraRecording* FindExtraRecording(int tag);

/// The leads handed to StartRecord, its library flag, and whether they are the Nehb leads.
struct TRecordLeads {
  std::uint16_t Set = 0;
  std::uint8_t Flag = 0;
  bool Neb = false;
};

/// The Nehb leads: with setting key 8 on C1, C2, C3 (896, flag 2), else I, II, III (14, flag 1).
TRecordLeads NehbLeads(bool chestLeadsForNeb);

/// LongLeadReg of a long recording: the lowest lead of its set, 2 when the set holds none of 1..12.
std::int16_t LongLeadRegOf(std::uint16_t set);

/// The lead table of a test recording: the set's leads in increasing order in the first entries of
/// Ot1, 0 in the rest; the other fields as they were.
Otved TestLeadTable(Otved oo, std::uint16_t set);

/// True when recording i (1-based) of the row is stored.
bool StoresRecording(const TExtraRecording& r, int i);

/// A long-lead recording as the recorder delivered it, with LongLeadType and LongLeadReg.
struct TKeptLongLead {
  TLongECG ECG;
  std::int16_t Type = 0;
  std::int16_t Reg = 0;
};

/// A test recording as the recorder delivered it, with TestECGType, TestNeb and its lead set.
struct TKeptTest {
  TTestECG ECG;
  std::int16_t Type = 0;
  std::int16_t Neb = 0;
  std::uint16_t Set = 0;
};

/// The answer of the test-lead dialog: its result (1 standard leads, 5 three leads by mask, 6 Nehb,
/// anything else ends) and the mask of its frame.
struct TTestLeadsAnswer {
  int Result = 0;
  std::uint16_t Mask = 0;
};

/// The questions the extra recordings ask, run modally (ui/windows/work/lead_dialogs.h answers them with
/// the real dialogs; tests answer them themselves).
struct TExtraRecordingDialogs {
  /// The long-lead dialog, lead II preselected: the lead chosen (1..12), none when it did not end with OK.
  std::function<std::optional<int>()> SelectLongLead;
  /// The test-lead dialog with its Nehb choice enabled or not.
  std::function<TTestLeadsAnswer(bool nebEnabled)> SelectLeadsForTest;
  /// The continue dialog between recordings: true for "Продолжить".
  std::function<bool()> Continue;
};

}  // namespace veltrum::ui
