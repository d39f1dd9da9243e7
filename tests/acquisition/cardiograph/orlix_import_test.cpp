// The import steps on the simulated cardiographs: status queries, loads with their faults, the erase, one
// Close per Open, the check before saving and the save with its numbering.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/cardiograph/orlix_import.h"
#include "acquisition/cardiograph/orlix_simulator.h"
#include "archive/analysis_globals.h"
#include "archive/analysis_output_error.h"
#include "archive/exam_store.h"
#include "archive/pos_obj.h"
#include "archive/records.h"
#include "archive/shortest_ecg.h"
#include "platform/folder_lock.h"
#include "archive/simulator_mark.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tests/archive/file_faults.h"
#include "tests/archive/temp_archive.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"

namespace veltrum::cardiograph {
namespace {

// Turns the program's code page 1251 text into UTF-8, so that it can be compared with the Russian
// literals of this source and printed readably in failure messages.
std::string U(const std::string& ansi) { return codepage::Ansi1251ToUtf8(ansi); }

// A script that does not parse fails the test with the parser's own text, but only as an EXPECT:
// the helper returns a value, where an ASSERT could not be used, so the test runs on with whatever
// was filled in.
TOrlixSimScript Script(const std::string& json) {
  TOrlixSimScript s;
  std::string error;
  EXPECT_TRUE(ParseOrlixSimScript(json, s, error)) << error;
  return s;
}

// What a load showed.
struct Shown {
  std::vector<std::string> labels;
  // The indexes reported as finished, from 0; an ECG that failed to read is reported here too.
  std::vector<int> done;
  int readErrors = 0;
  std::vector<std::string> errors;  ///< the texts shown, UTF-8
  int connected = 0;
  // Builds the callbacks a load reports through. They capture this, so the Shown must outlive the
  // load, and one Shown per load keeps the counts separate.
  TOrlixLoadView View() {
    return {[this] { ++connected; }, [this](const std::string& t) { labels.push_back(U(t)); },
            [this](int i) { done.push_back(i); },
            [this](const std::string& t) {
              // Counted together with the text pushed next, so readErrors equals errors.size().
              ++readErrors;
              errors.push_back(U(t));
            }};
  }
};

// ---- Status.

struct StatusCase {
  const char* name;
  const char* script;  // nullptr: no server
  int port;
  TOrlixDeviceStatus s03;
  TOrlix06Status s06;
};

class OrlixStatusTable : public ::testing::TestWithParam<StatusCase> {};

// Each model gets its own simulator built from the same script, because a scripted call number
// such as timeout_at_call counts the calls of one device. The 03 is asked for its index bounds,
// the 06 for its directory, so one script may give the two models different states.
TEST_P(OrlixStatusTable, BothModels) {
  const StatusCase& c = GetParam();
  // Starting values that no row expects; the 3 checked below must therefore have been written by
  // the query.
  int minIndex = -7, maxIndex = -7;
  // Both queries must accept a null server and report it as not connected. There is no device here
  // whose calls could be counted.
  if (c.script == nullptr) {
    EXPECT_EQ(Orlix03Status(nullptr, c.port, minIndex, maxIndex), c.s03);
    std::vector<TOrlixListItem> items;
    EXPECT_EQ(Orlix06Status(nullptr, c.port, minIndex, maxIndex, items), c.s06);
    return;
  }
  TOrlix03Simulator d03(Script(c.script));
  EXPECT_EQ(Orlix03Status(&d03, c.port, minIndex, maxIndex), c.s03);
  TOrlix06Simulator d06(Script(c.script));
  std::vector<TOrlixListItem> items;
  EXPECT_EQ(Orlix06Status(&d06, c.port, minIndex, maxIndex, items), c.s06);
  // Holds for refused and raising rows as well: each Open on this port is matched by a Close,
  // whatever the query returned.
  EXPECT_EQ(d06.Count("Close"), d06.Count("Open(" + std::to_string(c.port) + ")"));
  // The rows that expect osNormal06 all keep the script's default three ECGs, so 3 is right even
  // where max_index says 1001: the 06 counts directory entries. A new normal row with another
  // number of ECGs would need its own expected count.
  if (c.s06 == osNormal06) {
    EXPECT_EQ(maxIndex, 3);
    EXPECT_EQ(maxIndex, static_cast<int>(items.size()));
    for (const TOrlixListItem& it : items) EXPECT_TRUE(it.Checked);
  }
}

// The bound on a list is 1000 inclusive: 1 to 1000 is read, 1 to 1001 is unreadable, and so is 5
// to 3. In the raise row the second call is the one after Open, and both queries turn the
// exception into "not connected" instead of letting it out. The row name becomes part of the test
// name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OrlixStatusTable,
    ::testing::Values(
        StatusCase{"default", "{}", 1, osNormal, osNormal06},
        StatusCase{"open_1", R"({"open_result": 1})", 1, osNotConnected, osNotConnected06},
        // −1 connects the 03; the 06's status query takes only 0.
        StatusCase{"open_minus_1", R"({"open_result": -1})", 1, osNormal, osNotConnected06},
        StatusCase{"empty", R"({"ecgs": []})", 1, osEmpty, osEmpty06},
        // Directories of 0, 36 and 40 bytes: none, three, three (the remainder ignored).
        StatusCase{"directory_4_bytes", R"({"ecgs": [], "directory_extra_bytes": 4})", 1, osEmpty, osEmpty06},
        StatusCase{"directory_40_bytes", R"({"directory_extra_bytes": 4})", 1, osNormal, osNormal06},
        StatusCase{"no_server", nullptr, 1, osNotConnected, osNotConnected06},
        StatusCase{"port_0", "{}", 0, osNotConnected, osNotConnected06},
        // A list beyond the device's bounds cannot be read; it is not an empty device.
        StatusCase{"min_above_max", R"({"min_index": 5, "max_index": 3})", 1, osListUnreadable, osNormal06},
        StatusCase{"count_above_1000", R"({"min_index": 1, "max_index": 1001})", 1, osListUnreadable, osNormal06},
        StatusCase{"count_of_1000", R"({"min_index": 1, "max_index": 1000})", 1, osNormal, osNormal06},
        StatusCase{"directory_fails", R"({"directory_fails": true})", 1, osNormal, osNotConnected06},
        StatusCase{"raise", R"({"timeout_at_call": 2})", 1, osNotConnected, osNotConnected06}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

// A device whose directory holds more than 1000 entries: a list that cannot be read.
class HugeDirectory : public IOrlix06Control {
 public:
  int Open(std::uint8_t) override { return 0; }
  void Close() override { ++closes; }
  int ClearMemory() override { return 0; }
  int GetDirectory(std::vector<std::uint8_t>& Data) override {
    // An entry takes 12 bytes, so 12 * 1001 = 12012 bytes are one entry more than the bound
    // allows.
    Data.assign(12 * 1001, 0);
    return 0;
  }
  // Gives no data and reports failure. The test expects no read error to be shown, so the load has
  // to stop at the list before it asks for an ECG.
  int ReadECG(int, std::vector<std::uint8_t>&, std::int16_t& Ok) override {
    Ok = 0;
    return 1;
  }
  int closes = 0;
};

// The status query and the load each check the bound for themselves, since the directory is
// fetched anew by each.
TEST(OrlixStatus, DirectoryAboveTheBoundCannotBeRead) {
  HugeDirectory d;
  int minIndex = 0, maxIndex = 0;
  std::vector<TOrlixListItem> items;
  EXPECT_EQ(Orlix06Status(&d, 1, minIndex, maxIndex, items), osListUnreadable06);
  EXPECT_TRUE(items.empty());
  TOrlixEntries entries;
  Shown shown;
  // One ticked item gives the load something to look for, so an empty result comes from the
  // refused list and not from an empty selection.
  items = {{{0, 0}, true}};
  EXPECT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::ListUnreadable);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(shown.readErrors, 0);
  // One Close for the status query and one for the load, although both gave up on the list.
  EXPECT_EQ(d.closes, 2);
  EXPECT_EQ(U(OrlixListUnreadableText()), "Не удалось прочитать список ЭКГ кардиографа!");
}

TEST(OrlixStatus, DirectoryOfThreeListsItsItems) {
  TOrlix06Simulator d(DefaultOrlixSimScript());
  int minIndex = 0, maxIndex = 0;
  std::vector<TOrlixListItem> items;
  ASSERT_EQ(Orlix06Status(&d, 2, minIndex, maxIndex, items), osNormal06);
  // The bounds are positions in the directory, 1 to 3, and not the identifiers, which are 3, 5 and
  // 9 here.
  EXPECT_EQ(minIndex, 1);
  EXPECT_EQ(maxIndex, 3);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].Entry.Id, 5);
  // An item shows the identifier, not its position, then the date and the hour without a leading
  // zero.
  EXPECT_EQ(U(OrlixListItemText(items[0].Entry)), "3. 15.12.2026 9:30");
  // The exact sequence: the port is passed on, the directory is read once, no ECG is read, and the
  // device is closed again.
  EXPECT_EQ(d.Calls(), (std::vector<std::string>{"Open(2)", "GetDirectory", "Close"}));
}

// The dialog's items after the status query, all ticked.
std::vector<TOrlixListItem> Items(TOrlix06Simulator& d) {
  int minIndex = 0, maxIndex = 0;
  std::vector<TOrlixListItem> items;
  EXPECT_EQ(Orlix06Status(&d, 1, minIndex, maxIndex, items), osNormal06);
  return items;
}

// ---- Orlix-03 loads.

TEST(Orlix03Load, SecondReadFailingStaysUnticked) {
  TOrlix03Simulator d(Script(R"({"ecgs": [{}, {"bad_checksum": true}, {"samples": 1300}]})"));
  TOrlixEntries entries;
  Shown shown;
  int minIndex = 0, maxIndex = 0;
  ASSERT_EQ(LoadOrlix03(d, 1, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(shown.connected, 1);
  EXPECT_EQ(shown.readErrors, 1);
  EXPECT_EQ(shown.labels, (std::vector<std::string>{"Чтение ЭКГ 1 (1 из 3)", "Чтение ЭКГ 2 (2 из 3)",
                                                     "Чтение ЭКГ 3 (3 из 3)"}));
  // The failed index 1 is reported as done too, so a progress display reaches its end.
  EXPECT_EQ(shown.done, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(entries[0].ReadOk && entries[0].Checked);
  EXPECT_FALSE(entries[1].ReadOk);
  EXPECT_FALSE(entries[1].Checked);
  EXPECT_EQ(entries[2].Samples, 1300);
  EXPECT_EQ(U(entries[1].Text), "2. <нет имени>");
  EXPECT_EQ(U(entries[0].Pacient->FIO()), "<нет имени>");
  EXPECT_EQ(entries[0].Pacient->ECG().ekgtype, 2);
  EXPECT_EQ(entries[0].Pacient->OO().Strok1, 12);
  // An Orlix-03 entry is dated with the day of the load, while the Orlix-06 load takes the date
  // from the directory.
  EXPECT_EQ(entries[0].Pacient->InputDate(), Today());
}

// The byte count comes from the device, so it is checked before a buffer is made: 360000 is still
// taken, 360001 and -1 are not. A size that is no multiple of 36 loses its remainder: 1300 * 36 =
// 46800, so the last 5 of 46805 bytes are dropped.
TEST(Orlix03Load, SizesAreBoundedBeforeAllocating) {
  TOrlix03Simulator d(Script(
      R"({"ecgs": [{"bytes": 360001}, {"bytes": -1}, {"bytes": 360000, "samples": 2500}, {"bytes": 46805, "samples": 1300}]})"));
  TOrlixEntries entries;
  Shown shown;
  int minIndex = 0, maxIndex = 0;
  ASSERT_EQ(LoadOrlix03(d, 1, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_FALSE(entries[0].ReadOk);
  EXPECT_FALSE(entries[1].ReadOk);
  // The device numbers its ECGs from 1, so these are entries[0] and entries[1].
  EXPECT_EQ(d.Count("ReadECG(1)") + d.Count("ReadECG(2)"), 0);  // refused before reading
  EXPECT_TRUE(entries[2].ReadOk);
  EXPECT_EQ(entries[2].Samples, 2500);
  EXPECT_TRUE(entries[3].ReadOk);  // a short frame: 46805 bytes are 1300 samples
  EXPECT_EQ(entries[3].Samples, 1300);
}

TEST(Orlix03Load, NotConnectedEmptyAndUnreadableLists) {
  struct Case {
    const char* script;
    TOrlixLoadResult result;
  } cases[] = {{R"({"unplugged": true})", TOrlixLoadResult::NotConnected},
               {R"({"ecgs": []})", TOrlixLoadResult::Loaded},
               {R"({"min_index": 4, "max_index": 2})", TOrlixLoadResult::ListUnreadable},
               {R"({"min_index": 1, "max_index": 1001})", TOrlixLoadResult::ListUnreadable}};
  for (const Case& c : cases) {
    TOrlix03Simulator d(Script(c.script));
    TOrlixEntries entries;
    // A leftover entry from an earlier load: without it, the emptiness checked below would hold
    // even if the load never cleared the list.
    entries.emplace_back();
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    EXPECT_EQ(LoadOrlix03(d, 1, entries, minIndex, maxIndex, shown.View()), c.result) << c.script;
    // The connection is reported once Open has succeeded, before the list is judged, so an
    // unreadable list still counts as connected.
    EXPECT_EQ(shown.connected, c.result == TOrlixLoadResult::NotConnected ? 0 : 1) << c.script;
    if (c.result != TOrlixLoadResult::NotConnected) {
      EXPECT_TRUE(entries.empty()) << c.script;
      EXPECT_EQ(d.Count("ECGSize(1)"), 0) << c.script;
    }
  }
}

// ECGs the device reports with fewer samples than the analysis needs for any finding (kMinStoredSamples:
// under that many times 36 bytes for the Orlix-03, 32 for the Orlix-06), among them none or a part of
// one, are refused as too short, the text saying how long they were; one of a negative size as
// unreadable. The entry stays listed, unticked, and nothing of it is stored, the data folder byte for
// byte as before (once a 1-sample ECG, and then one of 19 samples, 76 ms, was stored as a flat "отказ"
// over the oldest examination of a full ring); from the minimum on each is read and stored.
struct ShortCase {
  // The size the simulated device reports; a negative one is refused with another text than a
  // short one.
  int bytes;
  int samples;  ///< the samples read; 0: refused
};

// Runs one table against either model; load hides their different signatures. All cases become
// ECGs of a single device, so the load must also keep going past each refusal. The entries are
// then saved in two steps: first the refused ones alone, which must change nothing, then the whole
// list, which must store exactly the readable ones.
template <class Device, class Load>
void ExpectShortECGs(const std::vector<ShortCase>& cases, int sampleBytes, Load&& load) {
  std::string ecgs;
  // Joins the cases into the script's array, for example {"bytes": 0}, {"bytes": 1}.
  for (const ShortCase& c : cases) ecgs += (ecgs.empty() ? "" : ", ") + std::string(R"({"bytes": )") + std::to_string(c.bytes) + "}";
  Device d(Script(R"({"ecgs": [)" + ecgs + "]}"));
  TOrlixEntries entries;
  Shown shown;
  ASSERT_EQ(load(d, entries, shown), TOrlixLoadResult::Loaded);
  ASSERT_EQ(entries.size(), cases.size());
  std::vector<std::string> told;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].bytes);
    const bool read = cases[i].samples > 0;
    EXPECT_EQ(entries[i].ReadOk, read);
    EXPECT_EQ(entries[i].Checked, read);
    EXPECT_EQ(entries[i].Samples, cases[i].samples);
    if (read) continue;
    const int bytes = cases[i].bytes;
    // Whole samples only, by integer division: with 36 bytes a sample, 35 bytes are told as 0
    // samples and 71 as 1. The negative size is sorted out first, as -36 / 36 would give a length
    // of -1.
    told.push_back(bytes < 0 ? "Ошибка при чтении ЭКГ!" : U(ShortECGText(bytes / sampleBytes)));
    EXPECT_EQ(U(entries[i].Error), told.back());
  }
  EXPECT_EQ(shown.errors, told);
  const int refused = static_cast<int>(told.size());
  // Room for more examinations than a table has cases, so the numbering does not wrap and the
  // count stored is the count readable.
  testing::TempArchive archive(20);
  TVeltrumECG_DB db;
  db.SetDBPath(archive.Dir());
  // Everything the user would enter is filled in, refused entries included, so that a failed read
  // is the only reason left for not storing one.
  for (TOrlixEntry& e : entries) {
    e.Pacient->SetFIO(codepage::Utf8ToAnsi1251("Сидоров С.С."));
    e.BirthYearEntered = e.ConstitutionEntered = true;
  }
  // The refused ones alone, even ticked by hand: nothing stored, nothing changed.
  TOrlixEntries refusedOnly;
  for (TOrlixEntry& e : entries)
    if (!e.ReadOk) {
      e.Checked = true;
      // The moved-from elements stay in the list, so the second save has to pass over them as
      // well.
      refusedOnly.push_back(std::move(e));
    }
  const auto before = test_support::FolderBytes(archive.Dir());
  int analysed = 0;
  // The analysis must not even start for a refused ECG. The empty second callback shows that a
  // caller need not ask to be told the stored numbers.
  EXPECT_EQ(SaveOrlixEntries(db, refusedOnly, {[&] { ++analysed; }, {}}).Stored, 0);
  EXPECT_EQ(analysed, 0);
  EXPECT_EQ(test_support::FolderBytes(archive.Dir()), before);
  const TOrlixSaveResult r = SaveOrlixEntries(db, entries, {[] {}, {}});
  EXPECT_EQ(r.Stored, static_cast<int>(cases.size()) - refused);
}

// The cases close in on the limit from both sides: one byte under kMin * 36 is refused, kMin * 36
// and 35 bytes more both give kMin samples, and the next whole sample gives kMin + 1. Of the 13
// cases 10 are refused and 3 stored.
TEST(OrlixShortECG, Orlix03Table) {
  constexpr int kMin = kMinStoredSamples;
  ExpectShortECGs<TOrlix03Simulator>(
      {{0, 0}, {1, 0}, {35, 0}, {-36, 0}, {36, 0}, {71, 0}, {72, 0}, {19 * 36, 0}, {(kMin - 1) * 36, 0},
       {kMin * 36 - 1, 0}, {kMin * 36, kMin}, {kMin * 36 + 35, kMin}, {(kMin + 1) * 36, kMin + 1}},
      36, [](TOrlix03Simulator& d, TOrlixEntries& entries, Shown& shown) {
        int minIndex = 0, maxIndex = 0;
        return LoadOrlix03(d, 1, entries, minIndex, maxIndex, shown.View());
      });
}

// The same limits with 32 bytes a sample; 35 bytes are thus one sample and a remainder here, where
// they are less than one on the 03.
TEST(OrlixShortECG, Orlix06Table) {
  constexpr int kMin = kMinStoredSamples;
  ExpectShortECGs<TOrlix06Simulator>(
      {{0, 0}, {2, 0}, {16, 0}, {31, 0}, {32, 0}, {35, 0}, {64, 0}, {19 * 32, 0}, {(kMin - 1) * 32, 0},
       {kMin * 32 - 1, 0}, {kMin * 32, kMin}, {kMin * 32 + 31, kMin}, {(kMin + 1) * 32, kMin + 1}},
      32, [](TOrlix06Simulator& d, TOrlixEntries& entries, Shown& shown) {
        // The 06 loads only ticked items, so the status query has to supply them first.
        const std::vector<TOrlixListItem> items = Items(d);
        int minIndex = 0, maxIndex = 0;
        return LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View());
      });
}

TEST(Orlix03Load, RaiseKeepsTheEntriesRead) {
  // Calls: Open, MinIndex, MaxIndex, ECGSize(1), ReadECG(1), ECGSize(2): the 6th raises.
  TOrlix03Simulator d(Script(R"({"timeout_at_call": 6, "timeout_wait_ms": 20})"));
  TOrlixEntries entries;
  Shown shown;
  int minIndex = 0, maxIndex = 0;
  EXPECT_THROW(LoadOrlix03(d, 1, entries, minIndex, maxIndex, shown.View()), TOrlixTimeout);
  // The entry is added before its size is asked for, so the second one is in the list although the
  // device raised there; only the first was read. The caller's list survives the exception, which
  // is what lets the finished ECGs be kept.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].ReadOk);
}

// ---- Orlix-06 loads.

TEST(Orlix06Load, TickedItemsOnly) {
  TOrlix06Simulator d(DefaultOrlixSimScript());
  std::vector<TOrlixListItem> items = Items(d);
  items[0].Checked = false;  // {3, 5, 9}: 5 and 9 stay ticked
  TOrlixEntries entries;
  Shown shown;
  int minIndex = 0, maxIndex = 0;
  ASSERT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Id, 5);
  EXPECT_EQ(entries[1].Id, 9);
  // The length of the directory, not the number of ECGs loaded.
  EXPECT_EQ(maxIndex, 3);
  // One label per directory position, ticked or not. The first number is the position from 0, the
  // one in brackets counts the ticked items: position 0 is skipped but shows "1 из 2", position 1
  // is the first one read and shows the same, position 2 is the second.
  EXPECT_EQ(shown.labels, (std::vector<std::string>{"Чтение ЭКГ 0 (1 из 2)", "Чтение ЭКГ 1 (1 из 2)",
                                                     "Чтение ЭКГ 2 (2 из 2)"}));
  EXPECT_EQ(entries[0].Pacient->InputDate(), EncodeDate(2026, 12, 15));
  // The time is kept in minutes since midnight: 9:55 is 595.
  EXPECT_EQ(entries[0].Pacient->ECGTime(), 9 * 60 + 55);
  EXPECT_EQ(entries[0].Pacient->ECG().ekgtype, 1);  // 2500 samples
  EXPECT_EQ(d.Count("ReadECG(3)"), 0);
  EXPECT_EQ(d.Count("Close"), d.Count("Open(1)"));
}

// The load matches directory entries to ticked items by identifier. With only the first 5 ticked,
// both directory entries numbered 5 match, so one tick yields two entries; the result list must
// grow as matches are found and not be sized by the ticks.
TEST(Orlix06Load, DuplicatedIdentifierAddsAnEntry) {
  TOrlix06Simulator d(Script(R"({"ecgs": [{"id": 5}, {"id": 5}, {"id": 9}]})"));
  std::vector<TOrlixListItem> items = Items(d);
  items[2].Checked = false;  // one ticked item per identifier 5 twice over: the sized array was 2 short
  items[1].Checked = false;
  TOrlixEntries entries;
  Shown shown;
  int minIndex = 0, maxIndex = 0;
  ASSERT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Id, 5);
  EXPECT_EQ(entries[1].Id, 5);
}

// Three separate devices, each in its own block so that no call count or entry carries over.
TEST(Orlix06Load, FaultsOfTheDevice) {
  {  // a NaN recording time: today, no ECG time
    TOrlix06Simulator d(Script(R"({"ecgs": [{"id": 1, "time": "nan"}]})"));
    std::vector<TOrlixListItem> items = Items(d);
    TOrlixEntries entries;
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    ASSERT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Pacient->InputDate(), Today());
    EXPECT_EQ(entries[0].Pacient->ECGTime(), 0);
  }
  {  // the directory changed after the status query: entries follow the new directory
    TOrlix06Simulator d(Script(R"({"changed_ecgs": [{"id": 3}, {"id": 7}, {"id": 9}]})"));
    std::vector<TOrlixListItem> items = Items(d);
    TOrlixEntries entries;
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    ASSERT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
    // The ticks are for 3, 5 and 9, the new directory holds 3, 7 and 9: 5 is gone and 7 was never
    // ticked, which leaves two.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Id, 3);
    EXPECT_EQ(entries[1].Id, 9);
  }
  {  // bad checksum, short frame, oversized data
    // 41607 bytes are 1300 samples of 32 bytes and 7 bytes over, which are dropped. 320032 bytes
    // would be 10001 samples and are refused.
    TOrlix06Simulator d(Script(R"({"ecgs": [{"id": 1, "bad_checksum": true}, {"id": 2, "samples": 1300, "bytes": 41607},
                                            {"id": 3, "bytes": 320032}]})"));
    std::vector<TOrlixListItem> items = Items(d);
    TOrlixEntries entries;
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    ASSERT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].ReadOk);
    EXPECT_FALSE(entries[0].Checked);
    EXPECT_TRUE(entries[1].ReadOk);
    EXPECT_EQ(entries[1].Samples, 1300);
    // A 1300-sample ECG gets type 2, where one of 2500 samples gets type 1.
    EXPECT_EQ(entries[1].Pacient->ECG().ekgtype, 2);
    EXPECT_FALSE(entries[2].ReadOk);
    EXPECT_EQ(shown.readErrors, 2);
  }
}

// Covers normal, refused, failing and raising loads. Close is expected even when Open was refused,
// and even when a timeout leaves the load as an exception. In the last row the calls are Open,
// GetDirectory, three ReadECG and then Close as the 6th; its timeout must not spoil ECGs already
// read.
TEST(Orlix06Load, OneClosePerOpenOnEveryPath) {
  struct Case {
    const char* script;
    TOrlixLoadResult result;
    bool raises;
  } cases[] = {
      {"{}", TOrlixLoadResult::Loaded, false},
      {R"({"unplugged": true})", TOrlixLoadResult::NotConnected, false},
      {R"({"open_result": -1})", TOrlixLoadResult::Loaded, false},  // the load takes ≤ 0
      {R"({"directory_fails": true})", TOrlixLoadResult::DirectoryFailed, false},
      {R"({"ecgs": [{"id": 3, "bad_checksum": true}]})", TOrlixLoadResult::Loaded, false},
      {R"({"timeout_at_call": 3})", TOrlixLoadResult::Loaded, true},  // Open, GetDirectory, ReadECG(3)
      {R"({"timeout_at_call": 6})", TOrlixLoadResult::Loaded, false},  // Close itself raises: dropped
  };
  for (const Case& c : cases) {
    TOrlix06Simulator d(Script(c.script));
    // Made by hand instead of through Items(), whose own session would add an Open and a Close and
    // shift the call numbers in the scripts.
    std::vector<TOrlixListItem> items = {{{3, 0}, true}, {{5, 0}, true}, {{9, 0}, true}};
    TOrlixEntries entries;
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    if (c.raises) {
      EXPECT_THROW(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), TOrlixTimeout) << c.script;
    } else {
      EXPECT_EQ(LoadOrlix06(d, 1, items, entries, minIndex, maxIndex, shown.View()), c.result) << c.script;
    }
    EXPECT_EQ(d.Count("Open(1)"), 1) << c.script;
    EXPECT_EQ(d.Count("Close"), 1) << c.script;
  }
}

// 0 means erased, 1 not connected, 2 the erase failed. An Open result of -1 is refused here,
// though the load accepts it: the stored ECGs must still be there for every result but 0.
TEST(Orlix06Clear, ResultsAndOneClose) {
  struct Case {
    const char* script;
    int result;
  } cases[] = {{"{}", 0}, {R"({"erase_fails": true})", 2}, {R"({"unplugged": true})", 1}, {R"({"open_result": -1})", 1}};
  for (const Case& c : cases) {
    TOrlix06Simulator d(Script(c.script));
    EXPECT_EQ(ClearOrlix06(d, 1), c.result) << c.script;
    EXPECT_EQ(d.Count("Close"), 1) << c.script;
    EXPECT_EQ(d.Stored().empty(), c.result == 0) << c.script;
  }
}

// ---- The check before saving.

TEST(OrlixCheck, FirstTickedEntryMissingSomething) {
  struct Case {
    const char* name;  // UTF-8
    bool year, constitution, checked, read;
    TOrlixMissing missing;
  } cases[] = {
      {"Иванов И.И.", true, true, true, true, TOrlixMissing::None},
      {"", true, true, true, true, TOrlixMissing::Name},
      {"   ", true, true, true, true, TOrlixMissing::Name},
      {"<нет имени>", true, true, true, true, TOrlixMissing::Name},
      {"Иванов И.И.", false, true, true, true, TOrlixMissing::BirthYear},
      {"Иванов И.И.", true, false, true, true, TOrlixMissing::Constitution},
      {"<нет имени>", false, false, false, true, TOrlixMissing::None},  // unticked: not checked
      {"<нет имени>", false, false, true, false, TOrlixMissing::None},  // never read: never stored
  };
  for (const Case& c : cases) {
    TOrlixEntries entries(2);
    entries[0].ReadOk = entries[1].ReadOk = true;
    entries[0].Pacient->SetFIO(codepage::Utf8ToAnsi1251("Петров П.П."));
    entries[0].BirthYearEntered = entries[0].ConstitutionEntered = true;
    entries[1].Pacient->SetFIO(codepage::Utf8ToAnsi1251(c.name));
    entries[1].BirthYearEntered = c.year;
    entries[1].ConstitutionEntered = c.constitution;
    entries[1].Checked = c.checked;
    entries[1].ReadOk = c.read;
    const TOrlixCheck r = CheckPacients(entries);
    EXPECT_EQ(r.Missing, c.missing) << c.name;
    EXPECT_EQ(r.Index, c.missing == TOrlixMissing::None ? -1 : 1) << c.name;
  }
  EXPECT_EQ(U(OrlixMissingText(TOrlixMissing::Name)), "Не введены ФИО пациента!");
  EXPECT_EQ(U(OrlixMissingText(TOrlixMissing::BirthYear)), "Не введен год рождения пациента!");
  EXPECT_EQ(U(OrlixMissingText(TOrlixMissing::Constitution)), "Не введена конституция пациента!");
}

// ---- The save.

class OrlixSave : public ::testing::Test {
 protected:
  // Prepares a ring of 5 and four entries, of which the second failed to read, so entries 0, 2 and
  // 3 can be stored. The device is local and gone before the tests run: the save works from the
  // entries alone.
  OrlixSave() : archive_(5) {
    db_.SetDBPath(archive_.Dir());
    TOrlix03Simulator d(Script(R"({"ecgs": [{}, {"bad_checksum": true}, {"heart_rate": 90}, {"heart_rate": 60}]})"));
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    EXPECT_EQ(LoadOrlix03(d, 1, entries_, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
    for (TOrlixEntry& e : entries_) {
      e.Pacient->SetFIO(codepage::Utf8ToAnsi1251("Сидоров С.С."));
      e.Pacient->SetBirthYear(61);
      e.BirthYearEntered = e.ConstitutionEntered = true;
    }
  }
  // Writes the last number to the archive as well as to db_, so both start equal. A failed ASSERT
  // leaves only this helper, not the test that called it.
  void SetLastNum(int n) {
    db_.LastNum().SetNum(n);
    ASSERT_EQ(db_.LastNum().Save(), 0);
  }
  // Reads the number through a fresh object from the folder, so it shows what was written and not
  // what db_ holds in memory.
  int SavedLastNum() const {
    TPosObj pos;
    pos.SetPath(archive_.Dir());
    return pos.Num();
  }
  // Stands in for the analysis: it leaves its text, in the OEM code page, and a code in the global
  // results, from which the save takes them into the examination. The second callback records the
  // numbers in the order stored.
  TOrlixSaveCalls Calls() {
    return {[this] {
              ++analysed_;
              Glob().AnIsh.Q.Assign(AnsiToOemStr(codepage::Utf8ToAnsi1251("Норма")));
              Glob().CurZaklu.zakl[1] = 7;
            },
            [this](std::int32_t n) { stored_.push_back(n); }};
  }

  // Declared first and so destroyed last: the folder outlasts the database object that points to
  // it.
  testing::TempArchive archive_;
  TVeltrumECG_DB db_;
  TOrlixEntries entries_;
  int analysed_ = 0;
  std::vector<std::int32_t> stored_;
};

// Starting from 4, entry 0 gets 5, the size of the ring, and entry 2 wraps round to 1. Entry 1
// failed to read and entry 3 is unticked; neither uses up a number.
TEST_F(OrlixSave, NumbersWrapAndEachIsAnalysed) {
  SetLastNum(4);
  entries_[3].Checked = false;
  const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, Calls());
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stored, 2);
  EXPECT_EQ(stored_, (std::vector<std::int32_t>{5, 1}));  // the read failure is skipped; 5 = DBSize → 1
  EXPECT_EQ(analysed_, 2);
  EXPECT_EQ(SavedLastNum(), 1);
  // A Number of 0 marks an entry as not stored.
  EXPECT_EQ(entries_[1].Number, 0);
  TPacientInfo p;
  p.SetDBPath(archive_.Dir());
  p.SetPacientNum(1);
  EXPECT_EQ(U(p.FIO()), "Сидоров С.С.");
  EXPECT_EQ(U(p.Comment()), "Имитатор Норма");  // the simulated cardiograph's mark stays before the analysis's text
  EXPECT_EQ(p.FZaklu().zakl[1], 7);
  // Examination 1 is the second one stored, that is entries_[2]; the comparison shows that its own
  // samples were written and not those of another entry.
  EXPECT_EQ(p.T_WithOut_Filter()[2][100], entries_[2].Pacient->T_WithOut_Filter()[2][100]);
}

TEST_F(OrlixSave, LastNumberEqualToTheSizeStoresUnderOne) {
  SetLastNum(5);
  for (TOrlixEntry& e : entries_) e.Checked = false;
  entries_[0].Checked = true;
  SaveOrlixEntries(db_, entries_, Calls());
  EXPECT_EQ(stored_, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(SavedLastNum(), 1);
}

TEST_F(OrlixSave, NothingTickedNothingSaved) {
  SetLastNum(2);
  for (TOrlixEntry& e : entries_) e.Checked = false;
  const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, Calls());
  EXPECT_EQ(r.Stored, 0);
  EXPECT_EQ(analysed_, 0);
  EXPECT_EQ(SavedLastNum(), 2);
}

// The last number is written after each examination, not once at the end, so a save that breaks
// off leaves a number matching what is in the archive.
TEST_F(OrlixSave, FailingSecondSaveKeepsTheFirstCounted) {
  SetLastNum(0);
  // A privileged process can write to a read-only file, so the permissions set below make the
  // write fail only while this guard is in place.
  testing::WithoutFileOverride asUser;
  TOrlixSaveCalls calls = Calls();
  calls.Stored = [this](std::int32_t n) {
    stored_.push_back(n);
    // After the first examination the passport file can no longer be written.
    std::filesystem::permissions(archive_.File(files::kDan), std::filesystem::perms::owner_read);
  };
  const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, calls);
  // Restored before the checks, so that the second try can write.
  std::filesystem::permissions(archive_.File(files::kDan), std::filesystem::perms::owner_all);
  EXPECT_NE(r.Status, 0);
  EXPECT_EQ(r.Stored, 1);
  EXPECT_EQ(stored_, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(SavedLastNum(), 1);  // saved after the first, not advanced by the failed second
  EXPECT_EQ(entries_[2].Number, 0);
  // Another try stores only the entries not stored yet.
  const TOrlixSaveResult again = SaveOrlixEntries(db_, entries_, Calls());
  EXPECT_EQ(again.Status, 0);
  // Entry 0 already has its Number and is passed over; entries 2 and 3 get 2 and 3, with no gap
  // left by the failed attempt.
  EXPECT_EQ(again.Stored, 2);
  EXPECT_EQ(stored_, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(entries_[0].Number, 1);
  EXPECT_EQ(SavedLastNum(), 3);
}

// An archive another program keeps busy stores nothing and leaves the folder as it was; once it lets the
// archive go, another try stores every entry.
TEST_F(OrlixSave, ABusyArchiveThenAnotherTry) {
  SetLastNum(0);
  // Taken after the last number was written, which itself changes the folder.
  const auto before = test_support::FolderBytes(archive_.Dir());
  {
    const test_support::ForeignLock holder(archive_.Dir());
    ASSERT_TRUE(holder.Held());
    // The timeout is shared by the whole process, so the old value is put back at once. With 0 the
    // save gives up on the first refusal instead of waiting for the holder.
    const std::chrono::milliseconds timeout = LockTimeout();
    SetLockTimeout(std::chrono::milliseconds{0});
    const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, Calls());
    SetLockTimeout(timeout);
    EXPECT_EQ(r.Status, status::kFolderBusy);
    EXPECT_EQ(r.Stored, 0);
    EXPECT_EQ(test_support::FolderBytes(archive_.Dir()), before);
  }
  const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, Calls());
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(stored_, (std::vector<std::int32_t>{1, 2, 3}));
}

// In a full ring, a file that refuses its write while an entry is stored leaves every examination and
// the last number as they were: never a new passport over an earlier patient's ECG.
TEST_F(OrlixSave, AFileRefusingItsWriteLeavesTheRingAsItWas) {
  SetLastNum(2);
  ASSERT_EQ(SaveOrlixEntries(db_, entries_, Calls()).Stored, 3);  // 3, 4, 5: the ring is full
  // Leaves out the lock file, which belongs to the locking and not to the examinations.
  auto folder = [this] {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(archive_.Dir()))
      if (e.path().filename() != kFolderLockName) files[e.path().filename().string()] = archive_.Bytes(e.path().filename().string());
    return files;
  };
  const auto before = folder();
  for (const std::string_view f : {files::kDan, files::kDan2, files::kKat, files::kDgnCodes, files::kEkg2, files::kOtv}) {
    stored_.clear();
    // Entries with a number are passed over by the save; without the reset nothing would be
    // written and no file could refuse.
    for (TOrlixEntry& e : entries_) e.Number = 0;  // the same ECGs loaded again
    {
      testing::WithoutFileOverride asUser;
      std::filesystem::permissions(archive_.File(f), std::filesystem::perms::owner_read);
      const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, Calls());
      std::filesystem::permissions(archive_.File(f), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      EXPECT_NE(r.Status, 0) << f;
      EXPECT_EQ(r.Stored, 0) << f;
      EXPECT_NE(r.FailedFile.find(std::string(f)), std::string::npos) << r.FailedFile;
    }
    EXPECT_TRUE(stored_.empty()) << f;
    EXPECT_EQ(folder(), before) << f << " refused its write";
    // The number in memory must stay too, or the next save in this session would skip a place.
    EXPECT_EQ(db_.LastNum().Num(), 5) << f;
  }
}

// A conclusion file that cannot be written (a folder in its place, or the analysis raising that it could
// not write it) stops the save at the first ECG and names the file: nothing is stored, the folder is as it
// was (once every ECG was stored as "отказ" and nobody was told).
TEST_F(OrlixSave, AnUnwritableConclusionFileStopsTheSaveAndIsNamed) {
  SetLastNum(2);
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "t_zakl.txt a folder" : "the analysis could not write it");
    const std::filesystem::path zakl = std::filesystem::path(archive_.Dir()) / files::kZakl;
    // Clears what the round before left under this name, be it a file or a folder.
    std::filesystem::remove_all(zakl);
    if (folder) std::filesystem::create_directory(zakl);
    // The analysis's working files may change during a save, so they are kept out of the
    // comparison.
    const std::set<std::string> work = {std::string(files::kZakl), std::string(files::kDom)};
    const auto before = test_support::FolderBytes(archive_.Dir(), work);
    TOrlixSaveCalls calls = Calls();
    // Replaces the counting callback, so analysed_ stays 0 in this round by itself; in the folder
    // round the 0 shows that the save stopped before the analysis.
    if (!folder) calls.Processing = [] { throw TAnalysisOutputError(status::kWriteError, std::string(files::kZakl)); };
    const TOrlixSaveResult r = SaveOrlixEntries(db_, entries_, calls);
    EXPECT_NE(r.Status, 0);
    EXPECT_EQ(r.Stored, 0);
    EXPECT_EQ(analysed_, 0);
    // The failed file may come with its path, so only its last part is compared.
    EXPECT_EQ(std::filesystem::path(r.FailedFile).filename(), files::kZakl);
    EXPECT_NE(StoreFailureText(r.Status, r.FailedFile).find("t_zakl.txt"), std::string::npos);
    EXPECT_TRUE(stored_.empty());
    EXPECT_EQ(test_support::FolderBytes(archive_.Dir(), work), before);
    // The save must not remove the folder standing in the way, nor create one.
    EXPECT_EQ(std::filesystem::is_directory(zakl), folder);
    EXPECT_EQ(SavedLastNum(), 2);
  }
}

// Only a simulated cardiograph's examinations carry the mark: a server that is none stores the analysis's
// text alone.
class NotSimulated03 : public TOrlix03Simulator {
 public:
  using TOrlix03Simulator::TOrlix03Simulator;
  bool Simulated() const override { return false; }
};

// The save is given no device, so the mark has to travel from the load inside the entries. The
// same ECGs are loaded from two devices that differ only in what Simulated() answers.
TEST(OrlixSimulatorMark, FollowsTheDevice) {
  for (bool simulated : {true, false}) {
    SCOPED_TRACE(simulated);
    std::unique_ptr<TOrlix03Simulator> d = simulated ? std::make_unique<TOrlix03Simulator>(DefaultOrlixSimScript())
                                                     : std::make_unique<NotSimulated03>(DefaultOrlixSimScript());
    TOrlixEntries entries;
    Shown shown;
    int minIndex = 0, maxIndex = 0;
    ASSERT_EQ(LoadOrlix03(*d, 1, entries, minIndex, maxIndex, shown.View()), TOrlixLoadResult::Loaded);
    for (TOrlixEntry& e : entries) {
      e.Pacient->SetFIO(codepage::Utf8ToAnsi1251("Сидоров С.С."));
      e.BirthYearEntered = e.ConstitutionEntered = true;
    }
    testing::TempArchive archive(5);
    TVeltrumECG_DB db;
    db.SetDBPath(archive.Dir());
    // Leading blanks in the analysis's text are dropped with and without the mark, which is why
    // one space follows the mark and none precedes the plain text.
    const auto analysis = [] { Glob().AnIsh.Q.Assign(AnsiToOemStr(codepage::Utf8ToAnsi1251("   Норма"))); };
    ASSERT_EQ(SaveOrlixEntries(db, entries, {analysis, {}}).Stored, 3);
    for (int n = 1; n <= 3; ++n) {
      TPacientInfo p;
      p.SetDBPath(archive.Dir());
      p.SetPacientNum(n);
      EXPECT_EQ(U(p.Comment()), simulated ? "Имитатор Норма" : "Норма") << n;
      EXPECT_EQ(HasSimulatorMark(p), simulated) << n;
    }
  }
}

}  // namespace
}  // namespace veltrum::cardiograph
