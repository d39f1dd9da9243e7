#pragma once
// Rule programs: the order in which the program evaluates the compound (type 5), count (type 6) and
// statement (type 7) records, derived from what each record reads, and the program entries
// (a negative entry -t switches the current type to t, the type is 5 at the start, 0 ends the program).
#include <optional>
#include <vector>

#include "interpretation/conclusion/rule_files.h"

namespace veltrum::rules {

/// A record a program evaluates, with the records it reads that a program must evaluate before it.
struct ProgramNode {
  int type = 5;  ///< 5, 6 or 7
  int num = 0;
  std::vector<int> deps;  ///< indices into the node list
};

/// Every node after the nodes it reads, nodes otherwise in list order, keeping one type as long as a
/// node of it is ready (fewer type switches). Nodes on a cycle are left out (the caller reports cycles).
std::vector<int> DeriveProgramOrder(const std::vector<ProgramNode>& nodes);

/// A program evaluating (type, number) in the given order; empty when it needs more than 1000 entries
/// (a program of exactly 1000 entries has no closing 0).
std::optional<RuleProgramRec> EncodeProgram(const std::vector<std::pair<int, int>>& order);

/// What a program evaluates, in order: (type, number, 1-based entry position) of each positive entry
/// under types 5, 6 and 7, up to the closing 0 or entry 1000.
struct ProgramStep {
  int type = 0, num = 0, entry = 0;
};
std::vector<ProgramStep> WalkProgram(const RuleProgramRec& p);

}  // namespace veltrum::rules
