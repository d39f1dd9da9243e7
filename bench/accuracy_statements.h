#pragma once
// accuracy, statements: the conclusion of the rule base against the diagnosis labels of each record's
// header (its comment lines). A label agrees with the conclusion when any statement of its set is
// stated, weak or firm (level 2 or more after the conclusion writer). Per label of the mapping below:
// the records labelled, the records stated, both, sensitivity and positive predictive value; the
// supraventricular extrasystole row once more with how many of its stated records are labelled atrial
// fibrillation or flutter; then per statement the records where it was stated without its label (and
// the labelled records it missed), the labels no statement maps to, and the paced records, which are
// left out of the table since no paced rhythm can be stated. The age and sex the measurement record holds are checked against the
// header's "<age>" and "<sex>" lines (a record imported without them would read other limits).
// Included by accuracy.cpp after its helpers (its includes at the top of accuracy.cpp).
#include <sstream>

namespace statements {
// (inside the anonymous namespace of accuracy.cpp)

// One row of the mapping: the header labels it stands for (whole lines, or the start of the line when
// `prefix` is set) and the statements any of which agrees.
struct Mapping {
  const char* title;
  std::vector<std::string> labels;
  bool prefix;
  std::vector<int> statements;
};

const std::vector<Mapping>& Mappings() {
  static const std::vector<Mapping> kMappings = {
      {"Rhythm: Sinus rhythm.", {"Rhythm: Sinus rhythm."}, false, {2, 4}},
      {"Rhythm: Sinus bradycardia.", {"Rhythm: Sinus bradycardia."}, false, {5, 8}},
      {"Rhythm: Sinus arrhythmia.", {"Rhythm: Sinus arrhythmia."}, false, {9}},
      {"Rhythm: Atrial fibrillation.", {"Rhythm: Atrial fibrillation."}, false, {12, 15}},
      {"Rhythm: Atrial flutter, typical.", {"Rhythm: Atrial flutter, typical."}, false, {48}},
      {"I degree AV block.", {"I degree AV block."}, false, {38}},
      {"III degree AV-block.", {"III degree AV-block."}, false, {54}},
      {"Complete left bundle branch block.", {"Complete left bundle branch block."}, false, {41}},
      {"Incomplete left bundle branch block.", {"Incomplete left bundle branch block."}, false, {42}},
      {"Complete right bundle branch block.", {"Complete right bundle branch block."}, false, {43}},
      {"Incomplete right bundle branch block.", {"Incomplete right bundle branch block."}, false, {47}},
      {"Left anterior hemiblock.", {"Left anterior hemiblock."}, false, {50}},
      {"Non-specific intravintricular conduction delay.", {"Non-specific intravintricular conduction delay."},
       false, {51}},
      {"Left ventricular hypertrophy.", {"Left ventricular hypertrophy."}, false, {82}},
      {"Right ventricular hypertrophy.", {"Right ventricular hypertrophy."}, false, {83}},
      {"Left atrial hypertrophy.", {"Left atrial hypertrophy."}, false, {93}},
      {"Right atrial overload.", {"Right atrial overload."}, false, {94}},
      {"Axis: normal.", {"Electric axis of the heart: normal."}, false, {61}},
      {"Axis: vertical.", {"Electric axis of the heart: vertical."}, false, {69}},
      {"Axis: horizontal.", {"Electric axis of the heart: horizontal."}, false, {66}},
      {"Axis: left axis deviation.", {"Electric axis of the heart: left axis deviation."}, false, {70, 71}},
      {"Axis: right axis deviation.", {"Electric axis of the heart: right axis deviation."}, false, {72, 73}},
      {"STEMI: anterior/septal/apical", {"STEMI: anterior wall.", "STEMI: septal.", "STEMI: apical."}, false, {95}},
      {"STEMI: lateral wall.", {"STEMI: lateral wall."}, false, {97}},
      {"STEMI: inferior wall.", {"STEMI: inferior wall."}, false, {96}},
      {"Ventricular extrasystole (any)", {"Ventricular extrasystole"}, true, {32, 34}},
      {"Atrial extrasystole (any)", {"Atrial extrasystole"}, true, {22, 30}},
      {"Scar formation: (any wall)", {"Scar formation:"}, true, {36}},
      {"Ischemia: (any wall)", {"Ischemia:"}, true, {99, 21}},
  };
  return kMappings;
}

// The class of each traced disagreement on the 60 shared records, for the labels traced so far: a a fault
// of ours in the measurement or the analysis, b the algorithm as the analysis defines it (the ECG's QRS
// width as a mean of lead widths, the P shape codes), c a criterion of the rule base that differs from its
// source, d a label (or its absence) the record's own measurements cannot support under the cited criterion, * (axis) an
// angle within 5 degrees of a class bound. A record not listed prints without a class.
struct Traced {
  const char* title;
  char cls;
  std::vector<int> records;
};

const std::vector<Traced>& TracedClasses() {
  static const std::vector<Traced> kTraced = {
      {"Rhythm: Sinus rhythm.", 'd', {5, 13, 19, 28, 42, 48, 49}},
      {"Rhythm: Sinus rhythm.", 'b', {22, 25, 56, 60}},
      {"Rhythm: Sinus bradycardia.", 'd', {5, 13, 28, 42, 48, 49}},
      {"Rhythm: Sinus bradycardia.", 'b', {24, 25}},
      {"I degree AV block.", 'd', {17, 20, 23, 39, 43}},
      {"I degree AV block.", 'b', {2}},
      {"Complete left bundle branch block.", 'b', {51}},
      {"Incomplete left bundle branch block.", 'd', {13, 54}},
      {"Incomplete left bundle branch block.", 'b', {19}},
      {"Complete right bundle branch block.", 'b', {10}},
      {"Incomplete right bundle branch block.", 'd', {25}},
      {"Incomplete right bundle branch block.", 'b', {4, 22, 31, 32, 36, 41, 43, 48, 60}},
      {"Left anterior hemiblock.", 'd', {21, 26, 46, 51, 55, 60}},
      {"Non-specific intravintricular conduction delay.", 'd', {13}},
      {"Non-specific intravintricular conduction delay.", 'b', {10, 41, 50, 51, 59}},
      {"Left ventricular hypertrophy.", 'd', {2,  3,  4,  6,  7,  11, 13, 14, 15, 16, 17, 18, 25, 26, 27, 31, 32, 33,
                                              36, 37, 38, 39, 40, 42, 43, 44, 47, 48, 50, 51, 52, 53, 57, 59, 60}},
      {"Axis: normal.", 'd', {17, 22, 31, 44, 58, 59}},
      {"Axis: normal.", '*', {16, 41}},
      {"Axis: vertical.", 'd', {59}},
      {"Axis: vertical.", 'b', {35}},
      {"Axis: vertical.", '*', {41}},
      {"Axis: horizontal.", 'd', {13, 17, 19, 22, 29, 53, 54, 57, 58}},
      {"Axis: horizontal.", 'b', {12}},
      {"Axis: horizontal.", '*', {1, 7, 9, 16, 32}},
      {"Axis: left axis deviation.", 'd', {13, 19, 29, 31, 44, 53, 54}},
      {"Axis: left axis deviation.", 'b', {12, 23, 38}},
      {"Axis: left axis deviation.", '*', {1, 7, 9, 32}},
      {"Axis: right axis deviation.", 'd', {57}},
      {"Axis: right axis deviation.", 'b', {23, 35, 38}},
      // A short cycle of 22 (RR 169 after 203 samples) is classed premature, so the rhythm is not "irregular
      // without ectopy"; under a fibrillation candidate (51) code-5 cycles still make supraventricular ectopy.
      {"Rhythm: Sinus arrhythmia.", 'b', {22}},
      // On 15 an electrode jump of V4 at 7.5 s draws two beats of the R-peak search 52 and 56 samples off; the
      // delineation moves them back, but the intervals stay those of the search (284, 142, 290 samples).
      {"Atrial extrasystole (any)", 'b', {15, 51}},
      // Right ventricular hypertrophy: fewer than two of the six voltage and axis signs (17, 35), complete LBBB
      // (51); two signs measured without the label (38, 41).
      {"Right ventricular hypertrophy.", 'd', {17, 35, 38, 41, 51}},
      // Left atrial abnormality: b where the longest marked P of some lead is 120 ms or more while the P of the
      // lead the row points come from is shorter and V1 has no terminal negative phase of 1 mm; d where no
      // lead's marked P reaches 120 ms and V1 has no such phase, and for 49 (stated: P 119 ms, marked 132 ms).
      {"Left atrial hypertrophy.", 'b', {2, 3, 9, 10, 20, 22, 27, 28, 32, 33, 43, 48, 57}},
      {"Left atrial hypertrophy.", 'd', {4, 5, 7, 12, 15, 19, 24, 25, 36, 37, 40, 49, 50, 53, 54}},
      // Right atrial abnormality: P at most 1.6 mm in II, III and aVF.
      {"Right atrial overload.", 'd', {7, 55}},
      // ST elevation: below the limits of two contiguous leads (V2-V3 2 mm in men of 40 and over, 1.5 mm in
      // women) on 7, 21, 33, 55, complete LBBB on 24; stated on 28 and 29 (V1-V3 1.5 to 2.6 mm, labelled scar).
      {"STEMI: anterior/septal/apical", 'd', {7, 21, 24, 28, 29, 33, 55}},
      {"STEMI: lateral wall.", 'd', {7, 21, 24, 33, 55}},
      // Q waves: no Q of 30 ms and 1 mm or QS in two contiguous leads (4, 26: I 0.9 mm, 28, 55), complete LBBB
      // (44); stated on 15 (II, III) and 21 (I, aVL) with the measured Q meeting the criterion.
      {"Scar formation: (any wall)", 'd', {4, 15, 21, 26, 28, 44, 55}},
      // Ischaemia: no depression of 0.5 mm or inversion over 1 mm with R > S in two contiguous leads (4, 6, 16,
      // 18, 55); stated with the criterion met on 23 (RBBB), 33, 26, 46, 52, 54 and 57, the last five labelled
      // "Undefined ischemia/scar/supp.NSTEMI", which the table does not score; on 51 after the missed LBBB.
      {"Ischemia: (any wall)", 'd', {4, 6, 16, 18, 23, 26, 33, 46, 52, 54, 55, 57}},
      {"Ischemia: (any wall)", 'b', {51}},
  };
  return kTraced;
}

// "N" or "N(c)" with the traced class of the record under the label.
std::string WithClass(const char* title, int record) {
  for (const Traced& t : TracedClasses())
    if (std::strcmp(t.title, title) == 0 && std::count(t.records.begin(), t.records.end(), record) > 0)
      return std::to_string(record) + "(" + t.cls + ")";
  return std::to_string(record);
}

std::string JoinWithClass(const char* title, const std::vector<int>& records) {
  std::string s;
  for (int r : records) s.append(s.empty() ? "" : " ").append(WithClass(title, r));
  return s;
}

// Labels that mark a paced record.
const char* const kPacingLabels[] = {"UNIpolar ventricular pacing.", "UNIpolar atrial pacing."};

bool Matches(const Mapping& m, const std::string& label) {
  return std::any_of(m.labels.begin(), m.labels.end(),
                     [&](const std::string& l) { return m.prefix ? label.rfind(l, 0) == 0 : label == l; });
}

struct Header {
  std::vector<std::string> labels;  // the diagnosis lines, trailing blanks cut
  int age = 0;                      // 0 when the header gives none
  std::string sex;                  // "M", "F" or ""
};

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The comment lines after the signal lines: "#<age>: 51", "#<sex>: F", "#<diagnoses>:", then one
// label a line.
Header ReadHeader(const fs::path& hea) {
  Header h;
  std::ifstream f(hea);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] != '#') continue;
    line = TrimRight(line.substr(1));
    if (line.rfind("<age>:", 0) == 0) {
      h.age = std::atoi(line.c_str() + 6);
    } else if (line.rfind("<sex>:", 0) == 0) {
      std::istringstream in(line.substr(6));
      in >> h.sex;
    } else if (line.rfind("<", 0) != 0 && !line.empty()) {
      h.labels.push_back(line);
    }
  }
  return h;
}

struct Result {
  Header header;
  bool concluded = false;    // the analysis ran and the conclusion writer with a loaded rule base
  bool paced = false;
  std::set<int> stated;      // statements at level 2 or more
  int age = -1, sex = -1;    // TC[0][pmAge] and Tp0[ftSex] of the measurement record; -1 when absent
  int ruleLoadError = 0;
};

Result Score(const fs::path& hea, const nlohmann::json& out) {
  Result r;
  r.header = ReadHeader(hea);
  for (const std::string& l : r.header.labels)
    for (const char* p : kPacingLabels) r.paced = r.paced || l == p;
  if (!out.is_object()) return r;
  if (out.contains("cur_meas")) {
    r.age = static_cast<int>(out["cur_meas"]["tc"][0]["pmAge"].get<double>());
    r.sex = out["cur_meas"]["tp0"]["ftSex"].get<int>();
  }
  if (!out.contains("levels") || !out.contains("rule_base")) return r;
  r.ruleLoadError = out["rule_base"]["rule_load_error"].get<int>();
  r.concluded = r.ruleLoadError == 0;
  for (const auto& [num, level] : out["levels"].items())
    if (level.get<int>() >= 2) r.stated.insert(std::stoi(num));
  return r;
}

bool Labelled(const Mapping& m, const Result& r) {
  return std::any_of(r.header.labels.begin(), r.header.labels.end(),
                     [&](const std::string& l) { return Matches(m, l); });
}

bool StatedAny(const std::vector<int>& set, const Result& r) {
  return std::any_of(set.begin(), set.end(), [&](int s) { return r.stated.count(s) > 0; });
}

std::string Join(const std::vector<int>& v, const char* sep = " ") {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) s.append(sep);
    s.append(std::to_string(v[i]));
  }
  return s;
}

std::string Percent(int num, int den) {
  if (den == 0) return "-";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f %%", 100.0 * num / den);
  return buf;
}

// Records whose measurement record holds another age or sex than the header gives.
void PrintPassportCheck(const std::vector<int>& records, const std::vector<Result>& rs) {
  std::vector<std::string> wrong;
  int checked = 0;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const Result& r = rs[i];
    if (r.age < 0) continue;
    ++checked;
    const int sex = r.header.sex == "M" ? 1 : 2;  // anything but a male letter reads female
    if (r.age != r.header.age || r.sex != sex)
      wrong.push_back(std::to_string(records[i]) + " (age " + std::to_string(r.age) + " for " +
                      std::to_string(r.header.age) + ", sex " + std::to_string(r.sex) + " for " + r.header.sex + ")");
  }
  std::printf("  age and sex of the measurement record against the header: %d records checked, %zu differ", checked,
              wrong.size());
  for (const std::string& w : wrong) std::printf("; %s", w.c_str());
  std::printf("\n");
}

// How many records (paced ones left out) carry the row's label, have one of its statements stated, and both.
struct RowCount {
  int labelled = 0, stated = 0, both = 0;
};
RowCount CountRow(const Mapping& m, const std::vector<Result>& rs) {
  RowCount c;
  for (const Result& r : rs) {
    if (r.paced) continue;
    const bool l = Labelled(m, r), s = StatedAny(m.statements, r);
    c.labelled += l;
    c.stated += s;
    c.both += l && s;
  }
  return c;
}

void PrintTable(const std::vector<Result>& rs) {
  std::printf("  %-48s %-7s %8s %7s %5s %8s %8s\n", "label", "stmts", "labelled", "stated", "both", "sens", "PPV");
  for (const Mapping& m : Mappings()) {
    const RowCount c = CountRow(m, rs);
    std::printf("  %-48s %-7s %8d %7d %5d %8s %8s\n", m.title, Join(m.statements, ",").c_str(), c.labelled, c.stated,
                c.both, Percent(c.both, c.labelled).c_str(), Percent(c.both, c.stated).c_str());
  }
}

const Mapping& MappingTitled(const char* title) {
  const auto& ms = Mappings();
  return *std::find_if(ms.begin(), ms.end(), [&](const Mapping& m) { return std::strcmp(m.title, title) == 0; });
}

// The supraventricular extrasystole row again, with the stated records that are labelled atrial fibrillation
// or flutter: there no sinus P-P rhythm is left for a beat to be premature against.
void PrintExtrasystoleUnderFibrillation(const std::vector<int>& records, const std::vector<Result>& rs) {
  const Mapping& sv = MappingTitled("Atrial extrasystole (any)");
  const Mapping& af = MappingTitled("Rhythm: Atrial fibrillation.");
  const Mapping& afl = MappingTitled("Rhythm: Atrial flutter, typical.");
  const RowCount c = CountRow(sv, rs);
  std::vector<int> onFibrillation;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const Result& r = rs[i];
    if (!r.paced && StatedAny(sv.statements, r) && (Labelled(af, r) || Labelled(afl, r)))
      onFibrillation.push_back(records[i]);
  }
  std::printf("\n  %s (%s): stated %d, labelled %d, both %d; stated on fibrillation or flutter records %zu: %s\n",
              sv.title, Join(sv.statements, ",").c_str(), c.stated, c.labelled, c.both, onFibrillation.size(),
              Join(onFibrillation).c_str());
}

// Per label of the mapping: the labelled records where no statement of its set was stated; per
// statement: the records where it was stated without the label.
void PrintDisagreements(const std::vector<int>& records, const std::vector<Result>& rs) {
  std::printf("\n  per label: labelled records where no statement of the set was stated; per statement: records where "
              "it was stated without the label; (a) a fault of ours, (b) the algorithm as defined, (c) a criterion "
              "unlike its source, (d) a label (or its absence) the measurements cannot support, (*) a borderline axis angle, none: not traced\n");
  for (const Mapping& m : Mappings()) {
    std::vector<int> missed;
    for (std::size_t i = 0; i < rs.size(); ++i)
      if (!rs[i].paced && Labelled(m, rs[i]) && !StatedAny(m.statements, rs[i])) missed.push_back(records[i]);
    std::printf("  %-48s missed: %s\n", m.title, JoinWithClass(m.title, missed).c_str());
    for (int s : m.statements) {
      std::vector<int> without;
      for (std::size_t i = 0; i < rs.size(); ++i)
        if (!rs[i].paced && !Labelled(m, rs[i]) && rs[i].stated.count(s)) without.push_back(records[i]);
      std::printf("    statement %d stated without the label: %s\n", s, JoinWithClass(m.title, without).c_str());
    }
  }
}

// Statements stated that no label maps to, with their records.
void PrintOtherStatements(const std::vector<int>& records, const std::vector<Result>& rs) {
  std::set<int> mapped;
  for (const Mapping& m : Mappings()) mapped.insert(m.statements.begin(), m.statements.end());
  std::map<int, std::vector<int>> other;
  for (std::size_t i = 0; i < rs.size(); ++i)
    for (int s : rs[i].stated)
      if (!mapped.count(s) && !rs[i].paced) other[s].push_back(records[i]);
  std::printf("\n  statements no label maps to:\n");
  for (const auto& [s, recs] : other) std::printf("  %4d in %zu: %s\n", s, recs.size(), Join(recs).c_str());
}

void PrintUnmapped(const std::vector<int>& records, const std::vector<Result>& rs) {
  std::map<std::string, std::vector<int>> unmapped;
  for (std::size_t i = 0; i < rs.size(); ++i)
    for (const std::string& l : rs[i].header.labels)
      if (std::none_of(Mappings().begin(), Mappings().end(), [&](const Mapping& m) { return Matches(m, l); }))
        unmapped[l].push_back(records[i]);
  std::printf("\n  labels not scored (no statement maps to them):\n");
  for (const auto& [l, recs] : unmapped) std::printf("  %-62s %3zu: %s\n", l.c_str(), recs.size(), Join(recs).c_str());
}

void PrintPaced(const std::vector<int>& records, const std::vector<Result>& rs) {
  std::printf("\n  paced records (left out of the table):\n");
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (!rs[i].paced) continue;
    std::string labels;
    for (const std::string& l : rs[i].header.labels) labels.append(labels.empty() ? "" : " ").append(l);
    const std::vector<int> stated(rs[i].stated.begin(), rs[i].stated.end());
    std::printf("  %4d stated: %-30s labels: %s\n", records[i], Join(stated).c_str(), labels.c_str());
  }
}

void PrintSummary(const std::vector<int>& records, const std::vector<Result>& rs) {
  int paced = 0, concluded = 0, loadError = 0;
  std::vector<int> without;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    paced += rs[i].paced;
    concluded += rs[i].concluded;
    loadError = std::max(loadError, rs[i].ruleLoadError);
    if (!rs[i].concluded) without.push_back(records[i]);
  }
  std::printf("\nstatements against the header labels (a label agrees when a statement of its set is stated, weak or "
              "firm): %zu records, %d paced left out, %d with a conclusion\n", rs.size(), paced, concluded);
  if (loadError > 0) std::printf("  THE RULE BASE DID NOT LOAD (rule load error %d): no statement can be stated\n", loadError);
  if (!without.empty()) std::printf("  records without a conclusion (refused or not analysed): %s\n", Join(without).c_str());
  PrintPassportCheck(records, rs);
  PrintTable(rs);
  PrintExtrasystoleUnderFibrillation(records, rs);
  PrintDisagreements(records, rs);
  PrintOtherStatements(records, rs);
  PrintUnmapped(records, rs);
  PrintPaced(records, rs);
}

}  // namespace statements
