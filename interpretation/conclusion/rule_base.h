#pragma once
// The rule base: the tables read once at start from the rule-base folder (USDir), their counts, the
// loader with its stop rules, the check after every rule-file operation, the close operations, the
// fixed table of opposite leads and the line the dynamics writes when its rules are missing.
// The system only reads the rule files (interpretation/conclusion/rule_files.h); it writes just the truth dumps.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpretation/conclusion/rule_files.h"
#include "platform/checked_array.h"
#include "platform/status.h"

namespace veltrum {

/// A table of Capacity records, numbered 1.., with the number of records read.
template <class Rec, int Capacity>
struct RuleTable {
  static constexpr int kCapacity = Capacity;
  CheckedArray<Rec, 1, Capacity> Records{};
  int Count = 0;
  Rec& operator[](int k) { return Records[k]; }
  const Rec& operator[](int k) const { return Records[k]; }
  /// True for the numbers 1..Count.
  bool Has(int k) const { return k >= 1 && k <= Count; }
};

struct RuleBase {
  RuleProgramRec StaticProgram{};   ///< us0.dta
  RuleProgramRec DynamicProgram{};  ///< ud0.dta
  RuleTable<FeatureCondRec, 200> FeatureConds;     ///< type 1, us1.dta
  RuleTable<ValueCondRec, 360> ValueConds;         ///< type 2, us2.dta
  RuleTable<ColumnCondRec, 105> ColumnConds;       ///< type 3, us3.dta
  RuleTable<LeadPairCondRec, 90> LeadPairConds;    ///< type 4, us4.dta
  RuleTable<CompoundCondRec, 900> CompoundConds;   ///< type 5, us5.dta
  RuleTable<CompoundCondRec, 900> DynCompoundConds;  ///< type 5, ud5.dta
  RuleTable<CountCondRec, 90> CountConds;          ///< type 6, us6.dta
  RuleTable<CountCondRec, 90> DynCountConds;       ///< type 6, ud6.dta
  RuleTable<StatementRec, StatementCapacity> Statements;  ///< type 7, us7.dta; StatementCount = Count
  RuleTable<StatementRefRec, 40> StatementRefs;    ///< us8.dta
  RuleTable<DynamicsCondRec, 120> DynamicsConds;   ///< type 9, ud9.dta
  RuleTable<PresenceCondRec, 75> PresenceConds;    ///< type 10, ud10.dta
  RuleTable<DynamicsRemarkRec, 4> DynamicsRemarks; ///< ud91.dta
  DynamicsTableRec DynamicsTable{};                ///< ud92.dta
  StatementGroupsRec StatementGroups{};            ///< usp.dta
  /// Set by the loader: a file of the statics (us*.dta, usp.dta) or of the dynamics (ud*.dta) failed
  /// to open or to read. A broken statics set keeps RuleLoadError at 1; a broken dynamics set keeps
  /// the comparison from claiming that nothing changed.
  bool StaticsFailed = false;
  bool DynamicsFailed = false;
};

/// The one rule base of the program.
RuleBase& Rules();

/// Status of a rule file holding more records than its table: the file is refused (its table keeps
/// the records up to the capacity and the file counts as failed).
constexpr int kRuleFileTooLong = status::kRuleFileTooLong;

/// What a load found: the failed files in load order with their status, and per file the number of
/// records in its table (the one-record files count 1 when read).
struct RuleLoadReport {
  struct Failure {
    std::string file;
    int status = 0;
    std::string detail;  ///< what is wrong with a damaged file (Russian, UTF-8); empty for an I/O status
  };
  std::vector<Failure> failed;
  std::vector<std::pair<std::string, int>> counts;
  int ruleLoadError = 0;
  bool staticsFailed = false;
  bool dynamicsFailed = false;
};

/// Loads the rule base of the folder USDir (Startup().USDir) into Rules(), in the order and with the
/// stop rules of the loader; clears the tables first. RuleLoadError ends at 1 when any statics file
/// failed (not only the final us0.dta), the statics are selected and the truth state is cleared.
/// A set that reads but does not fit together (rule_base_check.h) fails as well: its files are listed
/// with status::kRuleFileDamaged. Every file is opened through one handle of the folder, and only
/// regular files are read; a folder swapped for a new one during the load (a compile) is loaded again,
/// so the tables come from one base, never from two.
RuleLoadReport LoadRuleBase();
RuleLoadReport LoadRuleBase(const std::filesystem::path& usDir);

/// Installs LoadRuleBase() as the rule-base service the start-up of the database calls
/// (archive/services.h).
void InstallRuleBaseService();

/// Reads every rule file of a folder into rules, each on its own, without the loader's stop rules,
/// checks, dumps or globals (for the tools: decompiling, comparing).
RuleLoadReport ReadRuleFiles(const std::filesystem::path& usDir, RuleBase& rules);

/// The check after every open and every record read of a rule file: stores the status in RuleIOResult;
/// on a failure adds the full path of the file to the debug log, sets RuleLoadError := 1 and closes all
/// static rule files; on success sets RuleLoadError := 0.
void CheckRuleFileIO(std::string_view file, int ioStatus);

/// Release any static (us*.dta, usp.dta) or dynamics (ud*.dta) rule file still open, storing the
/// I/O result of the close in RuleIOResult; with nothing open they have no effect.
void CloseStaticRuleFiles();
void CloseDynamicRuleFiles();
/// Number of rule files open at the moment (none outside a load).
int OpenRuleFileCount();

/// Leads opposite each lead, 0 = none.
const CheckedArray2<std::uint8_t, 1, 12, 1, 4>& OppositeLeads();

/// The line the dynamics section writes instead of " без динамики" when the dynamics rules failed to
/// load (code page 1251): nothing could appear or disappear, so no change may be claimed.
std::string DynamicsRulesMissingLine();
/// Writes that line into ZaklFile and returns true when Rules().DynamicsFailed; the caller then skips
/// " без динамики" and the lowering of the urgency for an empty section.
bool WriteDynamicsRulesMissing();

}  // namespace veltrum
