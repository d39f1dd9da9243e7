/*
 * Translates the lead part of a rule between text and numbers, in both directions. Parsing takes
 * keywords off the front of a view one by one, then hands the remainder to the list parser; a
 * failure returns nullopt with the reason in `error`. A parsed scope carries its number, the
 * required count, the leads to show and the leads to evaluate. The formatters write the same
 * phrases back, so a change of wording or numbering has to be made on both sides.
 */
#include "tools/rules/lead_scope.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace veltrum::rules {
namespace {

constexpr std::array<std::string_view, 12> kLeadNames = {"I",  "II", "III", "aVR", "aVL", "aVF",
                                                         "V1", "V2", "V3",  "V4",  "V5",  "V6"};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Ignores case and outer blanks, so " avr " gives 4. 0 means no such lead, which includes an empty
// name.
int LeadNumber(std::string_view name) {
  const std::string n = Lower(Trimmed(name));
  for (std::size_t i = 0; i < kLeadNames.size(); ++i)
    if (Lower(kLeadNames[i]) == n) return static_cast<int>(i) + 1;
  return 0;
}

// Removes a leading keyword (followed by a blank or the end) from s.
bool TakeWord(std::string_view& s, std::string_view word) {
  // Only s is lowercased for the comparison, so `word` must be given in lower case. On failure s
  // loses nothing but its outer blanks, which lets callers try one keyword after another.
  s = Trimmed(s);
  if (s.size() < word.size() || Lower(s.substr(0, word.size())) != word) return false;
  // Demands a whole word: "first" is not taken from "firstly".
  if (s.size() > word.size() && !std::isspace(static_cast<unsigned char>(s[word.size()]))) return false;
  s.remove_prefix(word.size());
  s = Trimmed(s);
  return true;
}

std::optional<int> TakeNumber(std::string_view& s) {
  s = Trimmed(s);
  std::size_t n = 0;
  while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  // At most three digits, so the conversion below cannot overflow; callers check the range
  // themselves.
  if (n == 0 || n > 3) return std::nullopt;
  const int v = std::stoi(std::string(s.substr(0, n)));
  s.remove_prefix(n);
  return v;
}

// The result is in ascending order, whatever the order of `leads`.
std::vector<int> AllBut(const std::vector<int>& leads) {
  std::vector<int> r;
  for (int l = 1; l <= 12; ++l)
    if (std::find(leads.begin(), leads.end(), l) == leads.end()) r.push_back(l);
  return r;
}

std::vector<int> AllLeads() { return AllBut({}); }

// The lists of a set phrase: "all", "LIST" or "all but LIST"; kind 0, 1, 2 in that order (the order of
// the scopes 3, 4, 5 and 6, 7, 8).
std::optional<LeadScope> ParseSet(std::string_view s, int& kind, std::string& error) {
  LeadScope r;
  if (TakeWord(s, "all")) {
    if (s.empty()) {
      kind = 0;
      r.eval = AllLeads();
      return r;
    }
    if (!TakeWord(s, "but")) {
      error = "после \"all\" ожидается \"but\" и список отведений";
      return std::nullopt;
    }
    auto list = ParseLeadList(s, error);
    if (!list) return std::nullopt;
    // "none" would exclude nothing and a list of 12 would leave no lead to evaluate.
    if (list->empty() || list->size() == 12) {
      error = "\"all but\" должно исключать от 1 до 11 отведений";
      return std::nullopt;
    }
    kind = 2;
    // Here the two lists differ: for "all but aVR" shown is {4} and eval holds the other 11 leads.
    r.shown = *list;
    r.eval = AllBut(*list);
    return r;
  }
  auto list = ParseLeadList(s, error);
  if (!list) return std::nullopt;
  if (list->empty()) {
    error = "пустой список отведений";
    return std::nullopt;
  }
  kind = 1;
  r.shown = *list;
  r.eval = *list;
  return r;
}

}  // namespace

std::string_view RuleLeadName(int lead) {
  return lead >= 1 && lead <= 12 ? kLeadNames[static_cast<std::size_t>(lead - 1)] : std::string_view("?");
}

// Keeps the order in which the leads were typed: "V1-V3, II" gives {7, 8, 9, 2}. Only the word
// "none" yields an empty list; empty text is an error.
std::optional<std::vector<int>> ParseLeadList(std::string_view text, std::string& error) {
  std::vector<int> leads;
  text = Trimmed(text);
  if (Lower(text) == "none") return leads;
  std::size_t start = 0;
  // With <= a trailing comma leads to one more, empty item, which is then refused as an unknown
  // lead.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = Trimmed(text.substr(start, comma - start));
    const std::size_t dash = item.find('-');
    const int from = LeadNumber(item.substr(0, dash));
    // A single name is treated as a range of one lead.
    const int to = dash == std::string_view::npos ? from : LeadNumber(item.substr(dash + 1));
    if (from == 0 || to == 0 || to < from) {
      error = "неизвестное отведение или диапазон \"" + std::string(item) + "\"";
      return std::nullopt;
    }
    for (int l = from; l <= to; ++l) {
      // Catches overlaps between ranges as well: "I-III, II" is refused because of II.
      if (std::find(leads.begin(), leads.end(), l) != leads.end()) {
        error = "отведение " + std::string(RuleLeadName(l)) + " указано дважды";
        return std::nullopt;
      }
      leads.push_back(l);
    }
    start = comma + 1;
  }
  return leads;
}

std::optional<LeadScope> ParseLeadScope(std::string_view text, std::string& error) {
  std::string_view s = Trimmed(text);
  const std::string whole = Lower(s);
  // The two fixed phrases must match as a whole and carry no lists.
  if (whole == "ecg") return LeadScope{0, 0, {}, {}};
  if (whole == "this lead") return LeadScope{1, 0, {}, {}};
  if (TakeWord(s, "first")) {
    if (!TakeWord(s, "of")) {
      error = "ожидается \"first of\" и список отведений";
      return std::nullopt;
    }
    auto list = ParseLeadList(s, error);
    if (!list) return std::nullopt;
    if (list->empty()) {
      error = "пустой список отведений";
      return std::nullopt;
    }
    return LeadScope{2, 0, *list, *list};
  }
  if (TakeWord(s, "pair")) {
    auto list = ParseLeadList(s, error);
    if (!list) return std::nullopt;
    if (list->size() != 2) {
      error = "пара отведений должна состоять из двух отведений";
      return std::nullopt;
    }
    return LeadScope{9, 0, *list, *list};
  }
  if (TakeWord(s, "at")) {
    if (!TakeWord(s, "least")) {
      error = "ожидается \"at least N of ...\"";
      return std::nullopt;
    }
    const auto n = TakeNumber(s);
    if (!n || *n < 1 || *n > 12) {
      error = "число отведений должно быть от 1 до 12";
      return std::nullopt;
    }
    // Tried before "of", because this form takes no lead list and has its own limit of 4.
    if (TakeWord(s, "opposite")) {
      if (!s.empty() || *n > 4) {
        error = "ожидается \"at least N opposite\" с N от 1 до 4";
        return std::nullopt;
      }
      return LeadScope{10, *n, {}, {}};
    }
    if (!TakeWord(s, "of")) {
      error = "ожидается \"at least N of ...\"";
      return std::nullopt;
    }
    int kind = 0;
    auto r = ParseSet(s, kind, error);
    if (!r) return std::nullopt;
    // A condition that could never hold is refused: "at least 5 of V1-V3" asks for 5 leads out of
    // 3.
    if (static_cast<int>(r->eval.size()) < *n) {
      error = "условие требует " + std::to_string(*n) + " отведений из " + std::to_string(r->eval.size());
      return std::nullopt;
    }
    // The kind selects among three neighbouring scopes: "at least 3 of V1-V6" has kind 1, hence
    // scope 7 with need 3.
    r->scope = 6 + kind;
    r->need = *n;
    return r;
  }
  // Text without a leading keyword is read as a plain set: "all" becomes 3, "V1-V3" 4 and "all but
  // aVR" 5.
  int kind = 0;
  auto r = ParseSet(s, kind, error);
  if (!r) {
    error = "непонятная область отведений \"" + std::string(text) + "\": " + error;
    return std::nullopt;
  }
  r->scope = 3 + kind;
  return r;
}

// Writes the leads in the given order, in a form ParseLeadList reads: {1, 2, 3, 5} becomes "I-III,
// aVL".
std::string FormatLeadList(const std::vector<int>& leads) {
  if (leads.empty()) return "none";
  std::string out;
  std::size_t i = 0;
  while (i < leads.size()) {
    std::size_t j = i;
    while (j + 1 < leads.size() && leads[j + 1] == leads[j] + 1 && leads[j] >= 1 && leads[j + 1] <= 12) ++j;
    if (!out.empty()) out += ", ";
    // Only runs of three or more become a range. For {1, 2} j - i is 1, so the names are written
    // singly as "I, II".
    if (j - i >= 2) {
      out += std::string(RuleLeadName(leads[i])) + "-" + std::string(RuleLeadName(leads[j]));
      i = j + 1;
    } else {
      out += RuleLeadName(leads[i]);
      ++i;
    }
  }
  return out;
}

// Lists come from eval, with shown as the fallback when eval is empty. The "all but" scopes 5 and
// 8 must use shown, since their eval holds the leads that remain and not the excluded ones. An
// unknown scope number is written as "ecg", like 0.
std::string FormatLeadScope(int scope, int need, const std::vector<int>& shown, const std::vector<int>& eval) {
  const std::string n = std::to_string(need);
  switch (scope) {
    case 1: return "this lead";
    case 2: return "first of " + FormatLeadList(eval.empty() ? shown : eval);
    case 3: return "all";
    case 4: return FormatLeadList(eval.empty() ? shown : eval);
    case 5: return "all but " + FormatLeadList(shown);
    case 6: return "at least " + n + " of all";
    case 7: return "at least " + n + " of " + FormatLeadList(eval.empty() ? shown : eval);
    case 8: return "at least " + n + " of all but " + FormatLeadList(shown);
    case 9: return "pair " + FormatLeadList(eval.empty() ? shown : eval);
    case 10: return "at least " + n + " opposite";
    default: return "ecg";
  }
}

}  // namespace veltrum::rules
