/*
 * Orders rule records so that each comes after the records it reads, and turns such an order into
 * program entries and back. The functions share one convention, a current type that starts at 5;
 * if one of them changed it, entries would be read under the wrong type.
 */
#include "tools/rules/rule_program.h"

namespace veltrum::rules {

// `waiting` counts the reads of a node that are still open. A dependency listed twice is counted
// twice and also released twice, so the node still becomes ready.
std::vector<int> DeriveProgramOrder(const std::vector<ProgramNode>& nodes) {
  const int n = static_cast<int>(nodes.size());
  std::vector<int> waiting(static_cast<std::size_t>(n), 0);
  std::vector<std::vector<int>> readers(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    for (int d : nodes[static_cast<std::size_t>(i)].deps) {
      ++waiting[static_cast<std::size_t>(i)];
      readers[static_cast<std::size_t>(d)].push_back(i);
    }
  }
  std::vector<bool> done(static_cast<std::size_t>(n), false);
  std::vector<int> order;
  int type = 5;
  for (;;) {
    int pick = -1;
    for (int i = 0; i < n && pick < 0; ++i)  // the first ready node of the current type
      if (!done[static_cast<std::size_t>(i)] && waiting[static_cast<std::size_t>(i)] == 0 &&
          nodes[static_cast<std::size_t>(i)].type == type)
        pick = i;
    for (int i = 0; i < n && pick < 0; ++i)  // else the first ready node
      if (!done[static_cast<std::size_t>(i)] && waiting[static_cast<std::size_t>(i)] == 0) pick = i;
    if (pick < 0) break;
    done[static_cast<std::size_t>(pick)] = true;
    type = nodes[static_cast<std::size_t>(pick)].type;
    order.push_back(pick);
    for (int r : readers[static_cast<std::size_t>(pick)]) --waiting[static_cast<std::size_t>(r)];
  }
  return order;
}

// For example (5,3), (5,4), (7,2) becomes 3, 4, -7, 2.
std::optional<RuleProgramRec> EncodeProgram(const std::vector<std::pair<int, int>>& order) {
  std::vector<int> entries;
  int type = 5;
  for (const auto& [t, num] : order) {
    if (t != type) entries.push_back(-t);
    type = t;
    entries.push_back(num);
  }
  if (entries.size() > static_cast<std::size_t>(ProgramLength)) return std::nullopt;
  RuleProgramRec p;
  for (std::size_t i = 0; i < entries.size(); ++i) p.Entries[static_cast<int>(i) + 1] = static_cast<std::int16_t>(entries[i]);
  return p;  // the entries after the last one are 0, the first of them ends the program
}

std::vector<ProgramStep> WalkProgram(const RuleProgramRec& p) {
  std::vector<ProgramStep> steps;
  int type = 5;
  for (int k = 1; k <= ProgramLength && p.Entries[k] != 0; ++k) {
    const int e = p.Entries[k];
    // Numbers under another type are passed over, but k still counts them, so `entry` stays the
    // true position in the record.
    if (e < 0) type = -e;
    else if (type >= 5 && type <= 7) steps.push_back({type, e, k});
  }
  return steps;
}

}  // namespace veltrum::rules
