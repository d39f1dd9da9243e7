/*
 * Parses the YAML rule source into a RuleSource and collects messages with line numbers instead of
 * stopping at the first mistake. ReadRoot walks the sections and hands each entry to its reader,
 * which wraps the YAML map in a MapReader to check keys, convert values and report errors. Fixed
 * fields go straight into the record; references stay names, kept with the slot and position they
 * belong to, and are not resolved here. After an error, reading goes on with a fallback value or
 * without the entry, so a source whose diagnostics hold errors may be incomplete.
 */
#include "tools/rules/rule_source.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "interpretation/analysis/meas_columns.h"
#include "platform/codepage.h"

namespace veltrum::rules {

// Warnings alone do not count, and an empty list has no errors.
bool Diagnostics::HasErrors() const {
  return std::any_of(list_.begin(), list_.end(), [](const Diagnostic& d) { return !d.warning; });
}

// Sections are read in a fixed order, not in text order, so the messages are sorted by line here.
// The stable sort keeps messages of one line in the order they were reported, and working on a
// copy leaves the list itself unchanged.
std::string Diagnostics::Format() const {
  std::vector<Diagnostic> sorted = list_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  std::string out;
  for (const Diagnostic& d : sorted)
    out += file_ + ":" + std::to_string(d.line) + ": " + (d.warning ? "предупреждение: " : "") + d.text + "\n";
  return out;
}

// The capacity counts bytes of the code page, not of UTF-8: a Russian word of five letters takes
// ten bytes in the source but five in the record. On failure the message goes into `error` and
// nothing is returned; the caller adds the line.
std::optional<std::string> EncodeRuleText(const std::string& utf8, int capacity, bool oem866, std::string& error) {
  const std::string bytes = oem866 ? codepage::Utf8ToOem866(utf8) : codepage::Utf8ToAnsi1251(utf8);
  const std::string back = oem866 ? codepage::Oem866ToUtf8(bytes) : codepage::Ansi1251ToUtf8(bytes);
  // A character the code page lacks does not survive the way there and back, so comparing with the
  // input finds it without a table of allowed characters.
  if (back != utf8) {
    error = "текст \"" + utf8 + "\" содержит знаки, которых нет в кодовой странице " + (oem866 ? "866" : "1251");
    return std::nullopt;
  }
  if (static_cast<int>(bytes.size()) > capacity) {
    error = "текст \"" + utf8 + "\" длиннее " + std::to_string(capacity) + " байт (" + std::to_string(bytes.size()) + ")";
    return std::nullopt;
  }
  return bytes;
}

namespace {

using Keys = std::initializer_list<std::string_view>;

// The line of a node; 0 for a node the text does not have (a missing key reads as an invalid node,
// whose type and mark would throw).
int NodeLine(const YAML::Node& n) { return n.IsDefined() ? n.Mark().line + 1 : 0; }

// The "name" of a record map, "?" when it has none.
std::string NameOf(const YAML::Node& n) {
  // The callers test for a map first. The "?" only serves the messages; the missing name itself is
  // reported when the reader asks for it as a required key.
  const YAML::Node v = n["name"];
  return v.IsDefined() && v.IsScalar() ? v.Scalar() : std::string("?");
}

// Reading of one YAML map with its diagnostics; `what` names the map in messages.
class MapReader {
 public:
  // The line is taken once, as the fallback for messages about keys the map does not have. The
  // diagnostics are held by reference and must outlive the reader.
  MapReader(const YAML::Node& node, Diagnostics& d, std::string what)
      : n_(node), d_(d), what_(std::move(what)), line_(NodeLine(node)) {}

  int Line() const { return line_; }
  // A key written with no value reads as null and counts as missing, so "need:" alone is the same
  // as no such key. A quoted empty string is a value and counts as present.
  bool Has(const char* key) const { return n_[key].IsDefined() && !n_[key].IsNull(); }
  YAML::Node Node(const char* key) const { return n_[key]; }
  int LineOf(const char* key) const { return Has(key) ? NodeLine(n_[key]) : line_; }
  void Error(const char* key, const std::string& text) const { d_.Error(LineOf(key), what_ + ": " + text); }

  // Each reader passes its full list of keys, so a new key must be added there as well as read, or
  // it is reported as unknown. A key that is not a plain scalar is looked up as an empty string
  // and reported too.
  void CheckKeys(Keys allowed) const {
    for (auto it = n_.begin(); it != n_.end(); ++it) {
      const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
      // Without the blank, YAML can take "num:5" for one word, which then turns up here as a key;
      // hence the hint when the key contains a colon.
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
        d_.Error(NodeLine(it->first), what_ + ": неизвестный ключ \"" + key + "\"" +
                                          (key.find(':') != std::string::npos ? " (после двоеточия нужен пробел)" : ""));
    }
  }

  // The other typed getters build on this one. Nothing is returned both for a missing key and for
  // a value of the wrong shape; the latter has been reported by then, so callers can use value_or
  // without a further test.
  std::optional<std::string> Str(const char* key, bool required = false) const {
    if (!Has(key)) {
      if (required) d_.Error(line_, what_ + ": нет ключа \"" + std::string(key) + "\"");
      return std::nullopt;
    }
    if (!n_[key].IsScalar()) {
      Error(key, "значение \"" + std::string(key) + "\" должно быть строкой");
      return std::nullopt;
    }
    return n_[key].Scalar();
  }

  std::optional<int> Int(const char* key, int lo, int hi, bool required = false) const {
    const auto s = Str(key, required);
    if (!s) return std::nullopt;
    return ParseInt(key, *s, lo, hi);
  }

  // Separate from Int because some fields take a word or a number and have already fetched the
  // text. The whole text must be used up, so "12a" fails; errno catches numbers too big for long,
  // and lo and hi keep the result inside the record field.
  std::optional<int> ParseInt(const char* key, const std::string& s, int lo, int hi) const {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
      Error(key, "\"" + std::string(key) + "\" должно быть целым числом от " + std::to_string(lo) + " до " +
                     std::to_string(hi) + ", задано \"" + s + "\"");
      return std::nullopt;
    }
    return static_cast<int>(v);
  }

  // The whole text must be a number: "1e3" gives 1000, while "5 mm" is refused. No range is tested
  // here.
  std::optional<double> Real(const char* key, bool required = false) const {
    const auto s = Str(key, required);
    if (!s) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s->c_str(), &end);
    if (s->empty() || *end != '\0') {
      Error(key, "\"" + std::string(key) + "\" должно быть числом, задано \"" + *s + "\"");
      return std::nullopt;
    }
    return v;
  }

  // Only these two spellings count; other YAML forms such as yes or True are reported.
  std::optional<bool> Bool(const char* key) const {
    const auto s = Str(key);
    if (!s) return std::nullopt;
    if (*s == "true") return true;
    if (*s == "false") return false;
    Error(key, "\"" + std::string(key) + "\" должно быть true или false");
    return std::nullopt;
  }

  /// A coded field: a word of the table or, for the values without a word, an integer in lo..hi.
  std::optional<int> Word(const char* key, const WordTable& t, int lo, int hi, bool required = false) const {
    // Words are tried first, and their values are not tested against lo and hi. Only text that
    // starts with a digit or a minus is read as a number, so a misspelt word gets the list of
    // allowed words and not a complaint about numbers.
    const auto s = Str(key, required);
    if (!s) return std::nullopt;
    if (auto v = t.Find(*s)) return v;
    if (!s->empty() && (std::isdigit(static_cast<unsigned char>((*s)[0])) || (*s)[0] == '-'))
      return ParseInt(key, *s, lo, hi);
    std::string words;
    for (const auto& [w, v] : t.words) words += (words.empty() ? "" : ", ") + std::string(w);
    Error(key, "неизвестное значение \"" + *s + "\" (допустимы: " + words + ")");
    return std::nullopt;
  }

  /// A text field in code page 1251 (866) of at most capacity bytes.
  template <int N>
  void Text(const char* key, FixedString<N>& field, bool oem866 = false) const {
    // The field size N is also the limit in bytes. A missing key or a refused text leaves the
    // field as it was.
    const auto s = Str(key);
    if (!s) return;
    std::string error;
    if (auto bytes = EncodeRuleText(*s, N, oem866, error)) field = FixedString<N>::From(*bytes);
    else Error(key, error);
  }

  /// A sequence of at most max entries; empty when the key is missing.
  std::vector<YAML::Node> List(const char* key, std::size_t max) const {
    // Null entries are kept, because several callers use the position in the list as the slot
    // number in the record.
    std::vector<YAML::Node> out;
    if (!Has(key)) return out;
    const YAML::Node l = n_[key];
    if (!l.IsSequence()) {
      Error(key, "\"" + std::string(key) + "\" должно быть списком");
      return out;
    }
    for (const YAML::Node& e : l) out.push_back(e);
    if (out.size() > max) {
      Error(key, "в списке \"" + std::string(key) + "\" " + std::to_string(out.size()) + " элементов, допускается не более " +
                     std::to_string(max));
      // Callers use the index to write into record arrays of fixed size, so the surplus must be
      // cut off even though the error is already reported.
      out.resize(max);
    }
    return out;
  }

  Diagnostics& Diags() const { return d_; }
  const std::string& What() const { return what_; }

 private:
  YAML::Node n_;
  Diagnostics& d_;
  std::string what_;
  int line_;
};

// A reference "NAME" or "<prefix> NAME"; prefix empty when the context has none.
std::optional<SourceRef> ParseRef(const YAML::Node& n, std::string_view prefix, const MapReader& ctx) {
  // Accepts the undefined node of a missing key as well and reports it at the line of the
  // surrounding map. Callers for which the reference is optional must therefore test for the key
  // first.
  if (!n.IsDefined() || !n.IsScalar()) {
    ctx.Diags().Error(n.IsDefined() ? NodeLine(n) : ctx.Line(), ctx.What() + ": ожидается имя условия или заключения");
    return std::nullopt;
  }
  SourceRef r;
  r.line = NodeLine(n);
  std::string s = std::string(codepage::Trim(n.Scalar()));
  const std::size_t blank = s.find(' ');
  // The prefix must be the whole first word: with the prefix "not", the text "not A" gives the
  // name A with the flag set. If it does not match, the blank stays in the text and the test below
  // refuses it, as for "soft A" where "not" is expected.
  if (blank != std::string::npos && !prefix.empty() && s.substr(0, blank) == prefix) {
    r.flag = true;
    s = std::string(codepage::Trim(s.substr(blank + 1)));
  }
  if (s.empty() || s.find_first_of(" \t") != std::string::npos) {
    ctx.Diags().Error(r.line, ctx.What() + ": неверная ссылка \"" + n.Scalar() + "\"" +
                                  (prefix.empty() ? "" : " (ожидается \"ИМЯ\" или \"" + std::string(prefix) + " ИМЯ\")"));
    return std::nullopt;
  }
  r.name = s;
  return r;
}

// Reads the scope keys into the record's scope fields.
template <class Rec>
void ReadScope(const MapReader& m, Rec& r) {
  // Starts from the default scope, lets "scope" replace it as a whole, and then lets the single
  // keys override parts of it.
  LeadScope ls;
  if (const auto s = m.Str("scope")) {
    std::string error;
    if (auto parsed = ParseLeadScope(*s, error)) ls = *parsed;
    else m.Error("scope", error);
  }
  // Must come after "scope", whose parsed result would otherwise overwrite the separately given
  // number.
  if (const auto need = m.Int("need", -32768, 32767)) ls.need = *need;
  for (const char* key : {"shown_leads", "eval_leads"}) {
    const auto s = m.Str(key);
    if (!s) continue;
    std::string error;
    auto list = ParseLeadList(*s, error);
    if (!list) m.Error(key, error);
    else (std::string_view(key) == "shown_leads" ? ls.shown : ls.eval) = *list;
  }
  r.Scope = static_cast<std::int16_t>(ls.scope);
  r.NeedCount = static_cast<std::int16_t>(ls.need);
  // The record arrays count from 1 and have 12 places; places after the end of the list are set to
  // 0. A list of leads 2 and 3 gives 2, 3 and ten zeros.
  for (std::size_t i = 0; i < 12; ++i) {
    r.ShownLeads[static_cast<int>(i) + 1] = static_cast<std::int16_t>(i < ls.shown.size() ? ls.shown[i] : 0);
    r.EvalLeads[static_cast<int>(i) + 1] = static_cast<std::int16_t>(i < ls.eval.size() ? ls.eval[i] : 0);
  }
}

// The name is tried first, with 0 from the lookup meaning not found; a number from 1 to 44 is
// accepted as well. Callers turn an empty result into 0, which for a required key comes with an
// error.
std::optional<int> ReadColumn(const MapReader& m, const char* key, bool required) {
  const auto s = m.Str(key, required);
  if (!s) return std::nullopt;
  if (const int c = FindMeasColumn(*s)) return c;
  if (!s->empty() && std::isdigit(static_cast<unsigned char>((*s)[0]))) return m.ParseInt(key, *s, 1, 44);
  m.Error(key, "неизвестный столбец измерений \"" + *s + "\"");
  return std::nullopt;
}

// "ecg" gives row 0. Anything else goes through the lead-list parser and must name exactly one
// lead, so a list of two is refused even though it parses.
std::optional<int> ReadRow(const MapReader& m, const char* key) {
  const auto s = m.Str(key, true);
  if (!s) return std::nullopt;
  if (*s == "ecg") return 0;
  std::string error;
  const auto list = ParseLeadList(*s, error);
  if (!list || list->size() != 1) {
    m.Error(key, "ожидается одно отведение или ecg, задано \"" + *s + "\"");
    return std::nullopt;
  }
  return list->front();
}

// Ecg of types 1, 2, 3, 9 and 4: current (1), earlier (15) or a number 0..15.
void ReadEcg(const MapReader& m, SourceItem& it, std::int16_t& ecg, std::int16_t dflt) {
  // A missing key stores the default given by the caller. ecgGiven is set only for a value read
  // from the source, which keeps a written "current" apart from a default that is also 1.
  static const WordTable kEcg{{{"current", 1}, {"earlier", 15}}};
  ecg = dflt;
  if (const auto v = m.Word("ecg", kEcg, 0, 15)) {
    ecg = static_cast<std::int16_t>(*v);
    it.ecgGiven = true;
  }
}

template <class Rec>
void ReadUsed(const MapReader& m, SourceItem& it, Rec& r) {
  // Without the key the record keeps its own initial value, and usedGiven stays unset.
  if (const auto u = m.Int("used", -32768, 32767)) {
    r.Used = static_cast<std::int16_t>(*u);
    it.usedGiven = true;
  }
}

template <class Rec>
void ReadComparison(const MapReader& m, Rec& r) {
  // Record types without a Form member leave this line out at compile time, so one template serves
  // them all. The zeros for "op" and "limit" appear only after an error, while a missing "margin"
  // is a plain 0.
  if constexpr (requires { r.Form; }) r.Form = static_cast<std::int16_t>(m.Word("form", Forms(), -32768, 32767).value_or(1));
  r.Op = static_cast<std::int16_t>(m.Word("op", Operators(), -32768, 32767, true).value_or(0));
  r.Limit = m.Real("limit", true).value_or(0);
  r.Margin = m.Real("margin").value_or(0);
}

void ReadFeature(const MapReader& m, SourceItem& it) {
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "ecg", "feature", "values", "relation", "scope", "need",
               "shown_leads", "eval_leads"});
  FeatureCondRec r;
  ReadUsed(m, it, r);
  ReadEcg(m, it, r.Ecg, 1);
  if (const auto s = m.Str("feature", true)) {
    // Takes a feature by name or by number from 1 to 49; the lookup gives 0 for an unknown name,
    // so 0 can never be a real feature here.
    if (const int f = FindFeature(*s)) r.Feature = static_cast<std::int16_t>(f);
    else if (!s->empty() && std::isdigit(static_cast<unsigned char>((*s)[0])))
      r.Feature = static_cast<std::int16_t>(m.ParseInt("feature", *s, 1, 49).value_or(0));
    else m.Error("feature", "неизвестный признак \"" + *s + "\"");
  }
  const auto values = m.List("values", 4);
  if (values.empty()) m.Error("values", "нужен хотя бы один код в \"values\"");
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int line = NodeLine(values[i]);
    char* end = nullptr;
    const std::string s = values[i].IsScalar() ? values[i].Scalar() : std::string();
    const long v = std::strtol(s.c_str(), &end, 10);
    // The upper limit is tested here and the lower one in the next branch, so zero and negative
    // codes get their own message. Numbers beyond long are clamped by strtol and fail one of the
    // two tests, which is why errno is not asked.
    if (s.empty() || *end != '\0' || v > 32767) m.Diags().Error(line, m.What() + ": код должен быть целым числом");
    else if (v <= 0) m.Diags().Error(line, m.What() + ": код " + s + " не больше 0 завершил бы список кодов");
    else r.Values[static_cast<int>(i) + 1] = static_cast<std::int16_t>(v);
  }
  r.Relation = static_cast<std::int16_t>(m.Word("relation", Relations(), 1, 3).value_or(1));
  ReadScope(m, r);
  it.rec = r;
}

// Compares one column with a limit. It uses the same steps as the other measuring conditions:
// usage, ECG, column, comparison, scope.
void ReadValue(const MapReader& m, SourceItem& it) {
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "ecg", "column", "op", "limit", "margin", "scope", "need",
               "shown_leads", "eval_leads"});
  ValueCondRec r;
  ReadUsed(m, it, r);
  ReadEcg(m, it, r.Ecg, 1);
  r.Column = static_cast<std::int16_t>(ReadColumn(m, "column", true).value_or(0));
  ReadComparison(m, r);
  ReadScope(m, r);
  it.rec = r;
}

// Types 3 (column) and 9 (change).
void ReadColumns(const MapReader& m, SourceItem& it, bool change) {
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "ecg", "a", "b", "form", "op", "limit", "margin", "scope",
               "need", "shown_leads", "eval_leads"});
  ColumnCondRec r;
  ReadUsed(m, it, r);
  ReadEcg(m, it, r.Ecg, 1);
  r.ColumnA = static_cast<std::int16_t>(ReadColumn(m, "a", true).value_or(0));
  // The second column is required for a column condition but optional for a change, where a
  // missing one is stored as 0.
  r.ColumnB = static_cast<std::int16_t>(ReadColumn(m, "b", !change).value_or(0));
  ReadComparison(m, r);
  ReadScope(m, r);
  it.rec = r;
}

void ReadLeadPair(const MapReader& m, SourceItem& it) {
  // There are no scope keys here, since lead_a and lead_b name the rows directly; a "scope" in
  // such a condition is reported as unknown.
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "ecg", "a", "lead_a", "b", "lead_b", "form", "op", "limit",
               "margin"});
  LeadPairCondRec r;
  ReadUsed(m, it, r);
  ReadEcg(m, it, r.Ecg, 1);
  r.ColumnA = static_cast<std::int16_t>(ReadColumn(m, "a", true).value_or(0));
  r.ColumnB = static_cast<std::int16_t>(ReadColumn(m, "b", true).value_or(0));
  r.LeadA = static_cast<std::int16_t>(ReadRow(m, "lead_a").value_or(0));
  r.LeadB = static_cast<std::int16_t>(ReadRow(m, "lead_b").value_or(0));
  ReadComparison(m, r);
  it.rec = r;
}

// True for "dynamics". A missing key means statics, and a wrong one does too after its error.
bool ReadSet(const MapReader& m) {
  static const WordTable kSets{{{"statics", 0}, {"dynamics", 1}}};
  return m.Word("set", kSets, 0, 1).value_or(0) == 1;
}

void ReadCompound(const MapReader& m, SourceItem& it) {
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "ecg", "set", "combine", "of", "scope", "need",
               "shown_leads", "eval_leads", "name_ru", "name_en"});
  CompoundCondRec r;
  // The kind has to be settled before ReadEcg, because the default depends on it: 15 for a
  // dynamics compound, 1 for one of the statics.
  if (ReadSet(m)) it.kind = Kind::DynCompound;
  ReadUsed(m, it, r);
  ReadEcg(m, it, r.Ecg, it.kind == Kind::DynCompound ? 15 : 1);
  r.Combine = static_cast<std::int16_t>(m.Word("combine", Combines(), -32768, 32767).value_or(1));
  const auto members = m.List("of", 5);
  if (members.empty()) m.Error("of", "нужен хотя бы один член в \"of\"");
  // Each reference keeps its place in the list. If the second of three members is refused, the
  // others still stand at 1 and 3.
  for (std::size_t i = 0; i < members.size(); ++i)
    if (auto ref = ParseRef(members[i], "not", m)) it.refs.push_back({*ref, RefSlot::Member, static_cast<int>(i) + 1});
  ReadScope(m, r);
  m.Text("name_ru", r.NameRu);
  m.Text("name_en", r.NameEn);
  it.rec = r;
}

void ReadCount(const MapReader& m, SourceItem& it) {
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "set", "need", "of", "title", "zone"});
  CountCondRec r;
  if (ReadSet(m)) it.kind = Kind::DynCount;
  ReadUsed(m, it, r);
  // Read before "need", so that the required number can be compared with the members present:
  // "need: 3" over two members could never be met and is an error.
  const auto members = m.List("of", 16);
  if (members.empty()) m.Error("of", "нужен хотя бы один член в \"of\"");
  r.NeedCount = static_cast<std::int16_t>(m.Int("need", 1, 16, true).value_or(1));
  if (!members.empty() && r.NeedCount > static_cast<int>(members.size()))
    m.Error("need", "условие требует " + std::to_string(r.NeedCount) + " из " + std::to_string(members.size()) +
                        " членов и никогда не выполнится");
  for (std::size_t i = 0; i < members.size(); ++i)
    if (auto ref = ParseRef(members[i], "", m)) it.refs.push_back({*ref, RefSlot::CountEntry, static_cast<int>(i) + 1});
  m.Text("title", r.Title);
  r.Zone = static_cast<std::int16_t>(m.Int("zone", -32768, 32767).value_or(0));
  it.rec = r;
}

void ReadPresence(const MapReader& m, SourceItem& it) {
  // This table differs from the one in ReadEcg: here earlier is 0 and current is 1, while there
  // they are 15 and 1. The two must not be merged.
  static const WordTable kWhich{{{"earlier", 0}, {"current", 1}}};
  m.CheckKeys({"name", "type", "num", "fixed_role", "used", "statements", "ecg", "presence", "zones", "use_zones"});
  PresenceCondRec r;
  ReadUsed(m, it, r);
  const auto statements = m.List("statements", 10);
  if (statements.empty()) m.Error("statements", "нужно хотя бы одно заключение в \"statements\"");
  for (std::size_t i = 0; i < statements.size(); ++i)
    if (auto ref = ParseRef(statements[i], "", m))
      it.refs.push_back({*ref, RefSlot::PresenceStatement, static_cast<int>(i) + 1});
  r.WhichEcg = static_cast<std::uint8_t>(m.Word("ecg", kWhich, 0, 255).value_or(1));
  r.Presence = static_cast<std::int16_t>(m.Word("presence", PresenceModes(), 0, 3, true).value_or(0));
  const auto zones = m.List("zones", 7);
  // An unknown zone is reported and its place is not filled; the zones after it keep their own
  // places.
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const auto z = zones[i].IsScalar() ? Zones().Find(zones[i].Scalar()) : std::nullopt;
    if (!z) m.Diags().Error(NodeLine(zones[i]), m.What() + ": неизвестная зона (допустимы anterior, inferior, septal, "
                                                          "apical, lateral, high_anterior, posterior)");
    else r.Zones[static_cast<int>(i) + 1] = static_cast<std::int16_t>(*z);
  }
  // When the key is missing, the switch follows the list: 1 if zones are given, else 0. A written
  // value wins over this.
  r.UseZones = static_cast<std::uint8_t>(m.Int("use_zones", 0, 255).value_or(zones.empty() ? 0 : 1));
  it.rec = r;
}

// Reads what all conditions share and leaves the rest to the reader of the type. Without a known
// type the condition is dropped after its error, since its keys cannot be judged.
void ReadCondition(const YAML::Node& n, RuleSource& src, Diagnostics& d) {
  if (!n.IsMap()) {
    d.Error(NodeLine(n), "условие должно быть словарём ключей");
    return;
  }
  const std::string nm = NameOf(n);
  const MapReader m(n, d, "условие \"" + nm + "\"");
  SourceItem it;
  it.line = m.Line();
  it.name = m.Str("name", true).value_or("");
  const auto type = m.Str("type", true);
  if (!type) return;
  const auto kind = KindOfWord(*type);
  if (!kind) {
    m.Error("type", "неизвестный тип \"" + *type +
                        "\" (допустимы feature, value, column, lead_pair, compound, count, change, presence)");
    return;
  }
  // Set before the reader runs, because ReadCompound and ReadCount change it to the dynamics kind
  // when the set says so.
  it.kind = *kind;
  switch (*kind) {
    case Kind::Feature: ReadFeature(m, it); break;
    case Kind::Value: ReadValue(m, it); break;
    case Kind::Column: ReadColumns(m, it, false); break;
    case Kind::Change: ReadColumns(m, it, true); break;
    case Kind::LeadPair: ReadLeadPair(m, it); break;
    case Kind::Compound: ReadCompound(m, it); break;
    case Kind::Count: ReadCount(m, it); break;
    case Kind::Presence: ReadPresence(m, it); break;
    default: break;
  }
  // Stays empty when the source gives no number. numLine then falls back to the first line of the
  // condition, so a later message about the number still has a place to point to.
  it.num = m.Int("num", 1, 32767);
  it.numLine = m.LineOf("num");
  it.fixedRole = m.Str("fixed_role").value_or("");
  src.items.push_back(std::move(it));
}

// "NAME" or "soft NAME" entries of exclusions and part exceptions.
void ReadExclusions(const MapReader& m, const char* key, std::size_t max, SourceItem& it, RefSlot slot, int part) {
  // The first index of the stored reference depends on the slot: the list position for an
  // exclusion, the part number for an exception of a part. The third exclusion is stored as 3, 3,
  // and the third exception of part 2 as 2, 3.
  const auto list = m.List(key, max);
  for (std::size_t j = 0; j < list.size(); ++j) {
    if (auto ref = ParseRef(list[j], "soft", m))
      it.refs.push_back({*ref, slot, slot == RefSlot::Exclusion ? static_cast<int>(j) + 1 : part, static_cast<int>(j) + 1});
  }
}

void ReadPart(const YAML::Node& p, int i, const MapReader& m, SourceItem& it, StatementRec& r) {
  // A part takes three forms: null leaves the slot unused, a scalar is "NAME" or "weak NAME", and
  // a map adds a zone and exceptions.
  if (p.IsNull()) return;  // an unused part slot
  if (p.IsScalar()) {
    if (auto ref = ParseRef(p, "weak", m)) {
      r.PartWeak[i] = ref->flag ? 1 : 0;
      // The mark has moved into PartWeak, so the flag is cleared; left set, it would stay on the
      // reference as if the slot had a prefix of its own.
      ref->flag = false;
      it.refs.push_back({*ref, RefSlot::Part, i});
    }
    return;
  }
  const MapReader pm(p, m.Diags(), m.What() + ", часть " + std::to_string(i));
  pm.CheckKeys({"when", "weak", "zone", "except"});
  if (!pm.Has("when")) {
    pm.Error("when", "нет ключа \"when\"");
    return;
  }
  if (auto ref = ParseRef(pm.Node("when"), "", pm)) it.refs.push_back({*ref, RefSlot::Part, i});
  r.PartWeak[i] = pm.Bool("weak").value_or(false) ? 1 : 0;
  r.PartZones[i] = static_cast<std::int16_t>(pm.Word("zone", Zones(), 0, 7).value_or(0));
  ReadExclusions(pm, "except", 10, it, RefSlot::PartException, i);
}

// Fills the record with texts and codes and collects the parts, exclusions and attached statements
// as references by name. Wrong single fields do not drop the statement, so other mistakes in it
// are reported in the same run.
void ReadStatement(const YAML::Node& n, RuleSource& src, Diagnostics& d) {
  if (!n.IsMap()) {
    d.Error(NodeLine(n), "заключение должно быть словарём ключей");
    return;
  }
  const std::string nm = NameOf(n);
  const MapReader m(n, d, "заключение \"" + nm + "\"");
  m.CheckKeys({"name", "num", "fixed_role", "ru", "en", "short_ru", "short_en", "qualifier", "urgency", "mark",
               "explain", "section", "set", "parts", "exclusions", "attached", "group_field", "menu_group"});
  SourceItem it;
  it.kind = Kind::Statement;
  it.line = m.Line();
  it.name = m.Str("name", true).value_or("");
  it.num = m.Int("num", 1, 32767);
  it.numLine = m.LineOf("num");
  it.fixedRole = m.Str("fixed_role").value_or("");
  StatementRec r;
  // Text passes over a missing key in silence, so the one text that must be present is asked for
  // here.
  if (!m.Has("ru")) m.Error("ru", "нет ключа \"ru\"");
  m.Text("ru", r.PhraseRu);
  m.Text("en", r.PhraseEn);
  m.Text("short_ru", r.ShortRu);
  m.Text("short_en", r.ShortEn);
  m.Text("qualifier", r.Qualifier);
  r.Urgency = static_cast<std::uint8_t>(m.Int("urgency", 0, 6).value_or(0));
  r.Mark = static_cast<std::uint8_t>(m.Word("mark", Marks(), 0, 255).value_or(0));
  // Takes true and false as 1 and 0, but also a number up to 255, so values other than these two
  // can be written too.
  if (const auto e = m.Str("explain")) {
    if (*e == "true" || *e == "false") r.Explain = *e == "true" ? 1 : 0;
    else r.Explain = static_cast<std::uint8_t>(m.ParseInt("explain", *e, 0, 255).value_or(0));
  }
  r.PartOfReport = static_cast<std::int16_t>(m.Int("section", -32768, 32767).value_or(0));
  static const WordTable kSets{{{"statics", 0}, {"dynamics", 1}}};
  // Must follow the reading of "mark": without a "set" key, a mark of 2 puts the statement into
  // the dynamics set and any other mark into the statics.
  it.dynamicsSet = m.Word("set", kSets, 0, 1).value_or(r.Mark == 2 ? 1 : 0) == 1;
  const auto parts = m.List("parts", 8);
  // The position in the list is the slot number: [A, ~, B] fills parts 1 and 3 and leaves part 2
  // unused.
  for (std::size_t i = 0; i < parts.size(); ++i) ReadPart(parts[i], static_cast<int>(i) + 1, m, it, r);
  ReadExclusions(m, "exclusions", 15, it, RefSlot::Exclusion, 0);
  const auto attached = m.List("attached", 4);
  for (std::size_t i = 0; i < attached.size(); ++i) {
    // A null keeps its slot free here as well, so the attached statements after it do not move up.
    if (attached[i].IsNull()) continue;
    if (auto ref = ParseRef(attached[i], "", m)) it.refs.push_back({*ref, RefSlot::Attached, static_cast<int>(i) + 1});
  }
  it.groupField = m.Int("group_field", -32768, 32767);
  it.menuGroup = m.Int("menu_group", -32768, 32767);
  it.rec = r;
  src.items.push_back(std::move(it));
}

// A text has up to two sides, each with its own wording and up to three conditions. Place and kind
// have defaults, 1 and 0, and a missing side leaves its fields untouched.
void ReadText(const YAML::Node& n, RuleSource& src, Diagnostics& d) {
  if (!n.IsMap()) {
    d.Error(NodeLine(n), "текст должен быть словарём ключей");
    return;
  }
  const std::string nm = NameOf(n);
  const MapReader m(n, d, "текст \"" + nm + "\"");
  m.CheckKeys({"name", "num", "place", "kind", "side1", "side2"});
  SourceItem it;
  it.kind = Kind::Text;
  it.line = m.Line();
  it.name = m.Str("name", true).value_or("");
  it.num = m.Int("num", 1, 32767);
  it.numLine = m.LineOf("num");
  StatementRefRec r;
  r.Placement = static_cast<std::int16_t>(m.Word("place", Placements(), -32768, 32767).value_or(1));
  static const WordTable kKinds{{{"statics", 0}, {"dynamics", 1}}};
  r.RefKind = static_cast<std::int16_t>(m.Word("kind", kKinds, -32768, 32767).value_or(0));
  for (int side = 1; side <= 2; ++side) {
    const char* key = side == 1 ? "side1" : "side2";
    if (!m.Has(key)) continue;
    const MapReader sm(m.Node(key), d, m.What() + ", " + key);
    if (!m.Node(key).IsMap()) {
      m.Error(key, "сторона текста должна быть словарём ключей");
      continue;
    }
    sm.CheckKeys({"ru", "en", "when"});
    sm.Text("ru", r.SideRu[side]);
    sm.Text("en", r.SideEn[side]);
    const auto when = sm.List("when", 3);
    for (std::size_t i = 0; i < when.size(); ++i) {
      if (when[i].IsNull()) continue;
      if (auto ref = ParseRef(when[i], "not", sm)) {
        // A "not" is stored as 1 in RefNeed at the same side and position as the reference, and
        // the flag is then cleared so that it is not carried twice.
        r.RefNeed[side][static_cast<int>(i) + 1] = ref->flag ? 1 : 0;
        ref->flag = false;
        it.refs.push_back({*ref, RefSlot::TextCondition, side, static_cast<int>(i) + 1});
      }
    }
  }
  it.rec = r;
  src.items.push_back(std::move(it));
}

// Unlike the lists with fixed slots, this one closes gaps: a refused entry is left out and the
// next takes its place. A null is not an empty slot here but an error from ParseRef.
std::vector<SourceRef> ReadRefList(const MapReader& m, const char* key, std::size_t max, std::string_view prefix = "") {
  std::vector<SourceRef> out;
  for (const YAML::Node& e : m.List(key, max))
    if (auto ref = ParseRef(e, prefix, m)) out.push_back(*ref);
  return out;
}

void ReadGroups(const YAML::Node& l, RuleSource& src, Diagnostics& d) {
  std::size_t k = 0;
  for (const YAML::Node& g : l) {
    // Counted for every entry, also one that is not a map, so the number in a message is the
    // position in the source list.
    ++k;
    if (!g.IsMap()) {
      d.Error(NodeLine(g), "группа должна быть словарём ключей");
      continue;
    }
    const MapReader m(g, d, "группа " + std::to_string(k));
    m.CheckKeys({"title", "num", "members"});
    SourceGroup sg;
    sg.line = m.Line();
    sg.num = m.Int("num", 1, GroupCapacity);
    sg.title = m.Str("title").value_or("");
    sg.members = ReadRefList(m, "members", 8);
    src.groups.push_back(std::move(sg));
  }
}

void ReadRemarks(const YAML::Node& l, RuleSource& src, Diagnostics& d) {
  // Set before any entry is read, so an empty list written in the source differs from a missing
  // section.
  src.remarksGiven = true;
  for (const YAML::Node& r : l) {
    SourceRemark sr;
    sr.line = NodeLine(r);
    if (r.IsNull()) {
      // A null stands for an empty remark and is stored, which keeps the remarks after it at their
      // places.
      sr.empty = true;
      src.remarks.push_back(sr);
      continue;
    }
    if (!r.IsMap()) {
      d.Error(sr.line, "замечание динамики должно быть словарём ключей");
      continue;
    }
    const MapReader m(r, d, "замечание динамики " + std::to_string(src.remarks.size() + 1));
    m.CheckKeys({"text", "statements", "increase", "decrease", "spare"});
    sr.text = m.Str("text", true).value_or("");
    sr.statements = ReadRefList(m, "statements", 4);
    // Tested first because ParseRef reports a missing node as an error, and both of these
    // references are optional.
    if (m.Has("increase")) sr.increase = ParseRef(m.Node("increase"), "", m);
    if (m.Has("decrease")) sr.decrease = ParseRef(m.Node("decrease"), "", m);
    sr.spare = m.Int("spare", -32768, 32767).value_or(0);
    src.remarks.push_back(std::move(sr));
  }
}

// Reads at most two {when, value} pairs. A pair without a usable reference is left out, while a
// missing "value" is reported and stored as 0.
std::vector<SourceDynSub> ReadDynSubs(const MapReader& m, const char* key) {
  std::vector<SourceDynSub> out;
  for (const YAML::Node& e : m.List(key, 2)) {
    if (!e.IsMap()) {
      m.Diags().Error(NodeLine(e), m.What() + ": условие \"" + key + "\" должно быть словарём {when, value}");
      continue;
    }
    const MapReader sm(e, m.Diags(), m.What());
    sm.CheckKeys({"when", "value"});
    SourceDynSub s;
    if (!sm.Has("when")) {
      sm.Error("when", "нет ключа \"when\"");
      continue;
    }
    if (auto ref = ParseRef(sm.Node("when"), "not", sm)) s.ref = *ref;
    else continue;
    s.value = sm.Int("value", -32768, 32767, true).value_or(0);
    out.push_back(s);
  }
  return out;
}

// Each entry is one row: null makes an empty row that holds its place, and a map without
// "statement" is dropped after its error.
void ReadDynamicsTable(const YAML::Node& l, RuleSource& src, Diagnostics& d) {
  for (const YAML::Node& e : l) {
    SourceDynEntry de;
    de.line = NodeLine(e);
    if (e.IsNull()) {
      de.empty = true;
      src.dynamicsTable.push_back(de);
      continue;
    }
    if (!e.IsMap()) {
      d.Error(de.line, "строка таблицы динамики должна быть словарём ключей");
      continue;
    }
    const MapReader m(e, d, "строка таблицы динамики " + std::to_string(src.dynamicsTable.size() + 1));
    m.CheckKeys({"statement", "gate", "appear", "disappear", "spare"});
    if (!m.Has("statement")) {
      m.Error("statement", "нет ключа \"statement\"");
      continue;
    }
    if (auto ref = ParseRef(m.Node("statement"), "", m)) de.statement = *ref;
    if (m.Has("gate")) {
      const MapReader gm(m.Node("gate"), d, m.What() + ", gate");
      // Both the map shape and "when" are required, because a mode without its condition would
      // have nothing to apply to. The mode alone may be missing and is then 0.
      if (!m.Node("gate").IsMap() || !gm.Has("when")) {
        m.Error("gate", "\"gate\" должно быть словарём {when, mode}");
      } else {
        gm.CheckKeys({"when", "mode"});
        de.gate = ParseRef(gm.Node("when"), "", gm);
        de.gateMode = gm.Word("mode", GateModes(), -32768, 32767).value_or(0);
      }
    }
    de.appear = ReadDynSubs(m, "appear");
    de.disappear = ReadDynSubs(m, "disappear");
    // The two numbers go to places 1 and 4 in that order: [7, 9] sets spare1 to 7 and spare4 to 9.
    // A single number is an error.
    const auto spare = m.List("spare", 2);
    if (!spare.empty() && spare.size() != 2) m.Error("spare", "\"spare\" — это два числа (места 1 и 4)");
    for (std::size_t i = 0; i < spare.size(); ++i) {
      const int v = m.ParseInt("spare", spare[i].IsScalar() ? spare[i].Scalar() : "", -32768, 32767).value_or(0);
      (i == 0 ? de.spare1 : de.spare4) = v;
    }
    src.dynamicsTable.push_back(std::move(de));
  }
}

// A program is written either as names, in the order of evaluation, or as the raw entries with
// their type switches. Raw entries keep a line each, so that later messages can point to the
// entry.
void ReadProgram(const YAML::Node& l, SourceProgram& p, Diagnostics& d, const char* what) {
  p.given = true;
  p.line = NodeLine(l);
  if (!l.IsSequence()) {
    d.Error(p.line, std::string(what) + " должна быть списком");
    return;
  }
  const MapReader m(l, d, what);
  bool anyInt = false, anyName = false;
  for (const YAML::Node& e : l) {
    const std::string s = e.IsScalar() ? e.Scalar() : std::string();
    // The first character decides: a digit or a minus means a raw entry. An entry such as "1A" is
    // therefore taken for a number and refused.
    const bool isInt = !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-');
    (isInt ? anyInt : anyName) = true;
    if (isInt) {
      char* end = nullptr;
      const long v = std::strtol(s.c_str(), &end, 10);
      if (*end != '\0' || v < -32768 || v > 32767) d.Error(NodeLine(e), std::string(what) + ": неверный номер \"" + s + "\"");
      p.entries.push_back(static_cast<int>(v));
      p.entryLines.push_back(NodeLine(e));
    } else if (auto ref = ParseRef(e, "", m)) {
      p.names.push_back(*ref);
    }
  }
  if (anyInt && anyName) d.Error(p.line, std::string(what) + ": нельзя смешивать имена и номера");
  p.raw = anyInt && !anyName;
  // Only raw entries can be measured against the record length here. How many entries a list of
  // names needs depends on the type switches between them.
  if (p.raw && p.entries.size() > ProgramLength)
    d.Error(p.line, std::string(what) + ": больше " + std::to_string(ProgramLength) + " элементов");
}

// An entry is either the text alone or a map with text and code; with the text alone no code is
// set. The count is tested at the end, so surplus entries are still checked one by one.
void ReadDiagnoses(const YAML::Node& l, RuleSource& src, Diagnostics& d) {
  src.diagnosesGiven = true;
  for (const YAML::Node& e : l) {
    SourceDiagnosis sd;
    sd.line = NodeLine(e);
    if (e.IsScalar()) {
      sd.text = e.Scalar();
    } else if (e.IsMap()) {
      const MapReader m(e, d, "диагноз " + std::to_string(src.diagnoses.size() + 1));
      m.CheckKeys({"text", "code"});
      sd.text = m.Str("text").value_or("");
      sd.code = m.Int("code", 0, 44);
    } else {
      d.Error(sd.line, "диагноз должен быть строкой или словарём {text, code}");
      continue;
    }
    src.diagnoses.push_back(std::move(sd));
  }
  if (src.diagnoses.size() > 22) d.Error(NodeLine(l), "в списке диагнозов больше 22 записей");
}

template <class F>
void ForEachIn(const YAML::Node& root, const char* key, Diagnostics& d, F f) {
  // A missing section and one left without content are both fine and give no entries; anything
  // else that is not a list is reported.
  const YAML::Node l = root[key];
  if (!l.IsDefined() || l.IsNull()) return;
  if (!l.IsSequence()) {
    d.Error(NodeLine(l), std::string("\"") + key + "\" должно быть списком");
    return;
  }
  for (const YAML::Node& e : l) f(e);
}

}  // namespace

namespace {

// Reads the sections in a fixed order whatever their order in the text, so `items` holds
// conditions, then statements, then texts. References are kept by name, so a condition may be used
// above the place where it is defined.
RuleSource ReadRoot(const std::string& yamlText, Diagnostics& d) {
  RuleSource src;
  YAML::Node root;
  try {
    root = YAML::Load(yamlText);
  } catch (const YAML::Exception& e) {
    d.Error(e.mark.line + 1, "ошибка YAML: " + e.msg);
    return src;
  }
  // An empty text is a valid source without rules and gives no message.
  if (root.IsNull()) return src;
  if (!root.IsMap()) {
    d.Error(NodeLine(root), "исходный текст базы правил должен быть словарём разделов");
    return src;
  }
  const MapReader top(root, d, "база правил");
  top.CheckKeys({"conditions", "statements", "texts", "print_order", "groups", "remarks", "dynamics_table", "program",
                 "dynamics_program", "diagnoses"});
  ForEachIn(root, "conditions", d, [&](const YAML::Node& n) { ReadCondition(n, src, d); });
  ForEachIn(root, "statements", d, [&](const YAML::Node& n) { ReadStatement(n, src, d); });
  ForEachIn(root, "texts", d, [&](const YAML::Node& n) { ReadText(n, src, d); });
  if (top.Has("print_order")) {
    src.printOrderGiven = true;
    src.printOrderLine = top.LineOf("print_order");
    src.printOrder = ReadRefList(top, "print_order", StatementCapacity);
  }
  // The shape is tested here because the section readers loop over the node directly. The count is
  // compared after reading, so errors in the surplus entries are reported as well.
  if (top.Has("groups")) {
    if (top.Node("groups").IsSequence()) ReadGroups(top.Node("groups"), src, d);
    else top.Error("groups", "\"groups\" должно быть списком");
    if (src.groups.size() > GroupCapacity) top.Error("groups", "больше 45 групп");
  }
  if (top.Has("remarks")) {
    if (top.Node("remarks").IsSequence()) ReadRemarks(top.Node("remarks"), src, d);
    else top.Error("remarks", "\"remarks\" должно быть списком");
    if (src.remarks.size() > 4) top.Error("remarks", "больше 4 замечаний динамики");
  }
  if (top.Has("dynamics_table")) {
    if (top.Node("dynamics_table").IsSequence()) ReadDynamicsTable(top.Node("dynamics_table"), src, d);
    else top.Error("dynamics_table", "\"dynamics_table\" должно быть списком");
    if (src.dynamicsTable.size() > DynamicsTableSize) top.Error("dynamics_table", "больше 52 строк таблицы динамики");
  }
  // Handed over without a shape test, as ReadProgram makes that test itself and also records that
  // a program was given.
  if (top.Has("program")) ReadProgram(top.Node("program"), src.staticProgram, d, "программа статики");
  if (top.Has("dynamics_program")) ReadProgram(top.Node("dynamics_program"), src.dynamicProgram, d, "программа динамики");
  if (top.Has("diagnoses")) {
    if (top.Node("diagnoses").IsSequence()) ReadDiagnoses(top.Node("diagnoses"), src, d);
    else top.Error("diagnoses", "\"diagnoses\" должно быть списком");
  }
  return src;
}

}  // namespace

RuleSource ReadRuleSource(const std::string& yamlText, Diagnostics& d) {
  // A node of an unexpected shape must end in a diagnostic, never in an exception out of the compiler.
  try {
    return ReadRoot(yamlText, d);
  } catch (const YAML::Exception& e) {
    d.Error(e.mark.is_null() ? 1 : e.mark.line + 1, "неверная структура исходного текста: " + e.msg);
    return {};
  }
}

}  // namespace veltrum::rules
