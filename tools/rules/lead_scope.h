#pragma once
// Lead scopes of the rule source, written as short phrases, and their fields in the rule records:
//
//   ecg                          0  once, on the whole ECG (row 0)
//   this lead                    1  in the lead of the enclosing compound
//   first of V5, V6              2  once, in the first lead of the list
//   all                          3  in every lead
//   V1-V4                        4  in every listed lead
//   all but aVR                  5  in every lead except the listed ones
//   at least 3 of all            6  in at least N of all leads
//   at least 2 of II, III, aVF   7  in at least N of the listed leads
//   at least 6 of all but aVR    8  in at least N of all leads except the listed ones
//   pair V2, V3                  9  the reciprocal pair rule (compounds in a program)
//   at least 1 opposite          10 in at least N of the leads opposite the compound's lead (nested compounds)
//
// Leads are I, II, III, aVR, aVL, aVF, V1..V6 in any case; "A-B" is the run of leads from A to B in lead
// order. ShownLeads holds the listed leads as written (runs expanded), EvalLeads the leads evaluated.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrum::rules {

struct LeadScope {
  int scope = 0;
  int need = 0;            ///< NeedCount
  std::vector<int> shown;  ///< ShownLeads
  std::vector<int> eval;   ///< EvalLeads
  friend bool operator==(const LeadScope&, const LeadScope&) = default;
};

/// Parses a scope phrase; on failure returns empty and sets error (Russian).
std::optional<LeadScope> ParseLeadScope(std::string_view text, std::string& error);

/// Parses a lead list ("V1-V4, aVF", or "none" for an empty list).
std::optional<std::vector<int>> ParseLeadList(std::string_view text, std::string& error);

/// The phrase of a scope number with its lists; ParseLeadScope of it gives back the scope, the need
/// count and the lists derived from it, which may differ from the given ones (the caller then writes them).
std::string FormatLeadScope(int scope, int need, const std::vector<int>& shown, const std::vector<int>& eval);

/// A lead list as text, runs of three or more leads as "A-B"; "none" for an empty list.
std::string FormatLeadList(const std::vector<int>& leads);

/// The name of lead 1..12 ("I" .. "V6", with aVR, aVL, aVF).
std::string_view RuleLeadName(int lead);

}  // namespace veltrum::rules
