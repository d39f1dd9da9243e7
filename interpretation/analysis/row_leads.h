#pragma once
// Leads as stage 4 walks them: the leads of one recorded row, the row a lead is read from, the
// chest-lead numbers and the lead set of the P-wave searches.
#include <array>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {

constexpr int kLeadV2 = 8, kLeadV3 = 9, kLeadV4 = 10, kLeadV5 = 11;

/// Leads I, II, III, aVR, aVL, aVF, V1 and V6, where the P wave is looked for.
constexpr bool IsPLead(int lead) { return lead <= kLeadV1 || lead == kLeadV6; }

/// The leads of one row in channel order (LeadsPerRow of them); iterable.
struct RowLeadList {
  std::array<int, 12> Lead{};
  int Count = 0;
  const int* begin() const { return Lead.data(); }
  const int* end() const { return Lead.data() + Count; }
};

inline RowLeadList LeadsOfRow(int row) {
  RowLeadList l;
  const int perRow = Glob().LeadsPerRow;
  for (int c = 1; c <= perRow && c <= 12; ++c) l.Lead[static_cast<std::size_t>(l.Count++)] = LeadOfColumn(row, c, perRow);
  return l;
}

/// Row that holds a lead: row 1 when a row holds all 12 leads or the lead is I, II, III, V1, V2 or V3,
/// else row 2.
inline int RowOfLead(int lead) {
  if (Glob().LeadsPerRow == 12 || lead <= kLeadIII || (lead >= kLeadV1 && lead <= kLeadV3)) return 1;
  return 2;
}

}  // namespace veltrum
