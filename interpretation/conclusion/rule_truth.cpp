/*
 * Holds the single truth state shared by the rule program, the statement levels and the phrase
 * writer, and clears, serialises and dumps it. A run begins with one of the two resets, because
 * the DynamicsSelected flag they set decides which rule program is walked and which dump file is
 * written. Evaluation then stores its results through Slot and FoundLeads, which answer null
 * instead of indexing outside a table. Encode and Decode both go through ForEachArea, so the byte
 * layout is defined in one place.
 */
#include "interpretation/conclusion/rule_truth.h"

#include <type_traits>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_files.h"
#include "platform/file_names.h"
#include "platform/record_file.h"

namespace veltrum {
namespace {

// Entry k of a table of conditions, null outside it.
template <class Area>
auto* AreaSlot(Area& a, int k) {
  return Area::InRange(k) ? &a[k] : nullptr;
}

// The areas of the stored record with their offsets; the reference results are stored record by
// record, side 1 before side 2 (first index outer).
template <class Self, class F>
void ForEachArea(Self& t, F f) {
  // Each offset is the previous one plus the size of the area before it: 1860 + 40 * 2 = 1940,
  // 1940 + 120 = 2060, and 2060 + 75 = 2135, which is kSize. Resizing an area therefore means
  // moving the offsets after it and kSize too.
  f(t.Cond1, 0);
  f(t.Cond2, 200);
  f(t.Cond3, 560);
  f(t.Cond4, 665);
  f(t.Cond5, 755);
  f(t.Cond6, 1655);
  f(t.Levels, 1745);
  f(t.RefResults, 1860);
  f(t.Cond9, 1940);
  f(t.Cond10, 2060);
}

}  // namespace

std::uint8_t* RuleTruth::Slot(int type, int k) {
  switch (type) {
    case 1: return AreaSlot(Cond1, k);
    case 2: return AreaSlot(Cond2, k);
    case 3: return AreaSlot(Cond3, k);
    case 4: return AreaSlot(Cond4, k);
    case 5: return AreaSlot(Cond5, k);
    case 6: return AreaSlot(Cond6, k);
    case 7: return AreaSlot(Levels, k);
    case 9: return AreaSlot(Cond9, k);
    case 10: return AreaSlot(Cond10, k);
    default: return nullptr;
  }
}

// The non-const overload only computes an address, so casting const away changes nothing, and the
// result is const again on return.
const std::uint8_t* RuleTruth::Slot(int type, int k) const { return const_cast<RuleTruth*>(this)->Slot(type, k); }

void RuleTruth::Encode(std::uint8_t* b) const {
  ForEachArea(*this, [b](const auto& area, std::size_t off) {
    for (const auto& row : area) {
      // The test must be made at compile time, since a plain byte has no elements to loop over;
      // only RefResults takes the other branch.
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row)>, std::uint8_t>) {
        b[off++] = row;
      } else {
        for (std::uint8_t v : row) b[off++] = v;
      }
    }
  });
}

RuleTruth RuleTruth::Decode(const std::uint8_t* b) {
  RuleTruth t;
  ForEachArea(t, [b](auto& area, std::size_t off) {
    for (auto& row : area) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row)>, std::uint8_t>) {
        row = b[off++];
      } else {
        for (std::uint8_t& v : row) v = b[off++];
      }
    }
  });
  return t;
}

FoundLeadRow* RuleTruthState::FoundLeads(int type, int k) {
  switch (type) {
    case 1: return AreaSlot(FoundLeads1, k);
    case 2: return AreaSlot(FoundLeads2, k);
    case 3: return AreaSlot(FoundLeads3, k);
    case 5: return AreaSlot(FoundLeads5, k);
    case 9: return AreaSlot(FoundLeads9, k);
    default: return nullptr;
  }
}

RuleTruthState& Truth() {
  static RuleTruthState s;
  return s;
}

void ResetStaticTruth() {
  RuleTruthState& s = Truth();
  s.DynamicsSelected = false;
  s.Truth = RuleTruth{};
  FillAll(s.FoundLeads1, std::uint8_t{0});
  FillAll(s.FoundLeads2, std::uint8_t{0});
  FillAll(s.FoundLeads3, std::uint8_t{0});
  FillAll(s.FoundLeads5, std::uint8_t{0});
  s.CompoundWinner.Fill(0);
  FillAll(s.StatementPartStates, std::uint8_t{0});
  FillAll(s.StatementZones, std::uint8_t{0});
}

void ResetDynamicTruth() {
  RuleTruthState& s = Truth();
  s.DynamicsSelected = true;
  // Statics and dynamics share Cond5, so the statics compound results end here, while Cond1 to
  // Cond4 keep their values for the dynamics rules.
  s.Truth.Cond5.Fill(0);
  s.Truth.Cond6.Fill(0);
  FillAll(s.Truth.RefResults, std::uint8_t{0});
  s.Truth.Cond9.Fill(0);
  s.Truth.Cond10.Fill(0);
  s.CompoundWinner.Fill(0);
  FillAll(s.FoundLeads5, std::uint8_t{0});
  FillAll(s.FoundLeads9, std::uint8_t{0});
  const auto& statements = Rules().Statements;
  for (int k = 1; k <= statements.Count; ++k) {
    if (statements[k].Mark != 2) continue;
    s.Truth.Levels[k] = 0;
    s.StatementPartStates[k].Fill(0);
    s.StatementZones[k].Fill(0);
  }
}

int DumpRuleTruth(const std::filesystem::path& usDir) {
  const RuleTruthState& s = Truth();
  // Encode checks no bounds, so the buffer must have the full kSize bytes beforehand.
  std::vector<std::uint8_t> bytes(RuleTruth::kSize);
  s.Truth.Encode(bytes.data());
  const std::string_view name = s.DynamicsSelected ? rulefiles::kUsd : rulefiles::kUss;
  return WriteWholeFileAtomic(ResolveInFolder(usDir, name), bytes);
}

void DumpRuleTruthAfterRun() {
  if (!Glob().DebugBuild || Glob().BatchMode) return;
  DumpRuleTruth(Startup().USDir);
}

}  // namespace veltrum
