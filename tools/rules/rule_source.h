#pragma once
// The rule source as read from its YAML text: every named record with the fields the source gives
// (already in their record form), the references by name still to resolve, and the lists of the
// statement groups, the dynamics and the programs. Reading reports "file:line: what" diagnostics.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "interpretation/conclusion/rule_files.h"
#include "tools/rules/lead_scope.h"
#include "tools/rules/rule_vocabulary.h"

namespace veltrum::rules {

struct Diagnostic {
  int line = 0;
  std::string text;  ///< UTF-8, Russian
  bool warning = false;
};

/// Errors and warnings of one source file.
class Diagnostics {
 public:
  explicit Diagnostics(std::string file) : file_(std::move(file)) {}
  void Error(int line, std::string text) { list_.push_back({line, std::move(text), false}); }
  void Warning(int line, std::string text) { list_.push_back({line, std::move(text), true}); }
  bool HasErrors() const;
  const std::vector<Diagnostic>& List() const { return list_; }
  /// One "file:line: what" line per diagnostic, warnings marked "предупреждение: ".
  std::string Format() const;

 private:
  std::string file_;
  std::vector<Diagnostic> list_;
};

/// A reference by name; `flag` is the prefix word the context allows ("not", "soft", "weak").
struct SourceRef {
  std::string name;
  int line = 0;
  bool flag = false;
};

/// Where the number of a resolved reference goes in its record.
enum class RefSlot { Member, CountEntry, Part, PartException, Exclusion, Attached, TextCondition, PresenceStatement };
struct PendingRef {
  SourceRef ref;
  RefSlot slot = RefSlot::Member;
  int i = 0;  ///< position (member, entry, part, exclusion, side ...), 1-based
  int j = 0;  ///< second position (exception of a part, condition of a side), 1-based
};

using SourceRecord = std::variant<FeatureCondRec, ValueCondRec, ColumnCondRec, LeadPairCondRec, CompoundCondRec,
                                  CountCondRec, StatementRec, StatementRefRec, PresenceCondRec>;

struct SourceItem {
  Kind kind = Kind::Feature;
  std::string name;
  int line = 0;
  std::optional<int> num;
  int numLine = 0;
  std::string fixedRole;
  SourceRecord rec;
  std::vector<PendingRef> refs;
  bool usedGiven = false;   ///< Used written in the source (else derived)
  bool ecgGiven = false;    ///< Ecg written in the source (else derived)
  bool dynamicsSet = false; ///< a statement of the dynamics program
  std::optional<int> groupField;  ///< the statement's Group field, when not the group that lists it
  std::optional<int> menuGroup;   ///< its StatementGroup entry, likewise
};

/// A program given in the source: names (the type switches are added), or raw entries.
struct SourceProgram {
  bool given = false;
  int line = 0;
  std::vector<SourceRef> names;
  bool raw = false;
  std::vector<int> entries;
  std::vector<int> entryLines;
};

struct SourceGroup {
  int line = 0;
  std::optional<int> num;
  std::string title;  ///< GroupNames entry (UTF-8)
  std::vector<SourceRef> members;
};

struct SourceRemark {
  int line = 0;
  bool empty = false;  ///< an unused record
  std::string text;
  std::vector<SourceRef> statements;
  std::optional<SourceRef> increase;
  std::optional<SourceRef> decrease;
  int spare = 0;  ///< word 1, not read
};

struct SourceDynSub {
  SourceRef ref;  ///< flag: "not"
  int value = 0;
};
struct SourceDynEntry {
  int line = 0;
  bool empty = false;
  SourceRef statement;
  std::optional<SourceRef> gate;
  int gateMode = 0;
  std::vector<SourceDynSub> appear;     ///< sub-conditions 1, 2 with value places 2, 3
  std::vector<SourceDynSub> disappear;  ///< sub-conditions 3, 4 with value places 5, 6
  int spare1 = 0, spare4 = 0;           ///< value places 1 and 4, not read
};

struct SourceDiagnosis {
  int line = 0;
  std::string text;  ///< UTF-8
  std::optional<int> code;
};

struct RuleSource {
  std::vector<SourceItem> items;  ///< conditions, statements and attached texts in source order
  bool printOrderGiven = false;
  int printOrderLine = 0;
  std::vector<SourceRef> printOrder;
  std::vector<SourceGroup> groups;
  bool remarksGiven = false;
  std::vector<SourceRemark> remarks;
  std::vector<SourceDynEntry> dynamicsTable;
  SourceProgram staticProgram;
  SourceProgram dynamicProgram;
  bool diagnosesGiven = false;
  std::vector<SourceDiagnosis> diagnoses;
};

/// Reads the YAML text; structural faults go into diags.
RuleSource ReadRuleSource(const std::string& yamlText, Diagnostics& diags);

/// The record text of a UTF-8 string in code page 1251 (or 866), checked for its field: empty and an
/// error (Russian) when a character has no form there or the bytes exceed capacity.
std::optional<std::string> EncodeRuleText(const std::string& utf8, int capacity, bool oem866, std::string& error);

}  // namespace veltrum::rules
