/*
 * Two constant tables describe the measurement columns and the features, and small lookups read
 * them by number or by exact name. Readable labels come from separate name tables that are indexed
 * with the same column or feature number. Naming a feature's value takes two steps: kFeatures
 * gives the kind of value table, and that kind selects the name table whose entry is returned.
 * Nothing here changes after initialisation, so the lookups can be called in any order.
 */
#include "interpretation/analysis/meas_columns.h"

#include <array>

#include "archive/glob.h"

namespace veltrum {
namespace {

using U = MeasUnit;
using R = MeasRows;
using V = ValueTable;

// An entry's position must equal its column field: MeasColumn indexes by position, while
// FindMeasColumn and Label use the stored number. The empty first entry keeps the numbering from
// 1, so 45 entries hold 44 columns. Leaving out a line would still compile, since std::array fills
// the tail with default entries, but the columns after the gap would be found one position too
// early.
const std::array<MeasColumnInfo, 45> kColumns = {{
    {},
    {1, "pmPPlus", U::Millimetre, R::Leads},
    {2, "pmPMinus", U::Millimetre, R::Leads},
    {3, "pmP", U::Millimetre, R::Leads},
    {4, "pmQ", U::Millimetre, R::Leads},
    {5, "pmR1", U::Millimetre, R::Leads},
    {6, "pmR2", U::Millimetre, R::Leads},
    {7, "pmR", U::Millimetre, R::Leads},
    {8, "pmS1", U::Millimetre, R::Leads},
    {9, "pmS2", U::Millimetre, R::Leads},
    {10, "pmS", U::Millimetre, R::Leads},
    {11, "pmSTT", U::Millimetre, R::Leads},
    {12, "pmST", U::Millimetre, R::Leads},
    {13, "pmTPlus", U::Millimetre, R::Leads},
    {14, "pmTMinus", U::Millimetre, R::Leads},
    {15, "pmAge", U::Years, R::WholeEcg},
    {16, "pmAxis", U::Degrees, R::WholeEcg},
    {17, "pmPSharp", U::Degrees, R::Leads},
    {18, "pmTSharp", U::Degrees, R::Leads},
    {19, "pmSTAngle", U::Degrees, R::Leads},
    {20, "pmSTConvex", U::Degrees, R::Leads},
    {21, "pmTSymmetry", U::Degrees, R::Leads},
    {22, "pmRS", U::Seconds, R::Leads},
    {23, "pmVAT", U::Seconds, R::Leads},
    {24, "pmPDur", U::Seconds, R::Both},
    {25, "pmPQ", U::Seconds, R::Both},
    {26, "pmQDur", U::Seconds, R::Leads},
    {27, "pmSDur", U::Seconds, R::Leads},
    {28, "pmQRS", U::Seconds, R::Both},
    {29, "pmQT", U::Seconds, R::Both},
    {30, "pmSysIndex", U::Number, R::WholeEcg},
    {31, "pmHR", U::Number, R::WholeEcg},
    {32, "pmHRMin", U::Number, R::WholeEcg},
    {33, "pmHRMax", U::Number, R::WholeEcg},
    {34, "pmDays", U::Number, R::WholeEcg},
    {35, "pmEpisodeHR", U::Number, R::WholeEcg},
    {36, "pmAtrialRate", U::Number, R::WholeEcg},
    {37, "pmPQMin", U::Seconds, R::WholeEcg},
    {38, "pmPQMax", U::Seconds, R::WholeEcg},
    {39, "pmSokolow", U::Millimetre, R::WholeEcg},
    {40, "pmNormE", U::Millimetre, R::Leads},
    {41, "pmNormD", U::Millimetre, R::Leads},
    {42, "pmTPlusMinus", U::Millimetre, R::Leads},
    {43, "pmAFib", U::Millimetre, R::Leads},
    {44, "pmTremor", U::Millimetre, R::Leads},
}};

// Position and feature number must agree here too. The fourth field restarts at the findings: for
// shape codes it equals the feature number, from feature 16 on it is the number minus 15, so
// ftPQChange, feature 29, has index 14. The value table need not match the feature's name:
// tpTShape reads PShape, while tpSTConvex reads TShape.
const std::array<FeatureInfo, 50> kFeatures = {{
    {},
    {1, "tpPShape", true, 1, V::PShape},
    {2, "tpWPW", true, 2, V::Presence},
    {3, "tpRShape", true, 3, V::PShape},
    {4, "tpSShape", true, 4, V::PShape},
    {5, "tpTShape", true, 5, V::PShape},
    {6, "tpRSShape", true, 6, V::PShape},
    {7, "tpDoubleP", true, 7, V::PShape},
    {8, "tpComplex", true, 8, V::PShape},
    {9, "tpAtrialWaves", true, 9, V::Flutter},
    {10, "tpPSharp", true, 10, V::Sharpness},
    {11, "tpTSharp", true, 11, V::Sharpness},
    {12, "tpSTShape", true, 12, V::STShape},
    {13, "tpSTConvex", true, 13, V::TShape},
    {14, "tpEarlyRepol", true, 14, V::Presence},
    {15, "tpTSymmetry", true, 15, V::Symmetry},
    {16, "ftSex", false, 1, V::Sex},
    {17, "ftAxis", false, 2, V::Axis},
    {18, "ftBloodPressure", false, 3, V::Level},
    {19, "ftDiagnosis1", false, 4, V::Diagnosis},
    {20, "ftDiagnosis2", false, 5, V::Diagnosis},
    {21, "ftRhythm", false, 6, V::Rhythm},
    {22, "ftEscapeEpisode", false, 7, V::Presence},
    {23, "ftEpisode", false, 8, V::EctopicRhythm},
    {24, "ftArrhythmia", false, 9, V::Expression},
    {25, "ftElectricalPosition", false, 10, V::HeartPosition},
    {26, "ftAlternans", false, 11, V::Presence},
    {27, "ftLowVoltage", false, 12, V::None},
    {28, "ftMedication", false, 13, V::Medicament},
    {29, "ftPQChange", false, 14, V::Presence},
    {30, "ftTransitionZone", false, 15, V::ChestLead},
    {31, "ftConstitution", false, 16, V::Constitution},
    {32, "ftSvExtrasystole", false, 17, V::ExtrasystoleGroup},
    {33, "ftSvPolytopic", false, 18, V::Presence},
    {34, "ftSvEarly", false, 19, V::ExtrasystoleTime},
    {35, "ftSvEscape", false, 20, V::Pacemaker},
    {36, "ftVExtrasystole", false, 21, V::ExtrasystoleGroup},
    {37, "ftVPolytopic", false, 22, V::ExtrasystoleKind},
    {38, "ftVPolymorphic", false, 23, V::Presence},
    {39, "ftVEarly", false, 24, V::ExtrasystoleTime},
    {40, "ftVEscape", false, 25, V::Pacemaker},
    {41, "ftAberrant", false, 26, V::ExtrasystoleGroup},
    {42, "ftAbPolytopic", false, 27, V::Presence},
    {43, "ftAbPolymorphic", false, 28, V::Presence},
    {44, "ftAbEarly", false, 29, V::ExtrasystoleTime},
    {45, "ftAbEscape", false, 30, V::Pacemaker},
    {46, "ftTransientBlock", false, 31, V::Block},
    {47, "ftBradyTachy", false, 32, V::BradyTachy},
    {48, "ftMarkedVE", false, 33, V::Presence},
    {49, "ftAVRatio", false, 34, V::ConductionRatio},
}};

// Serves the differently sized name tables with one range check; each table type brings its own
// bounds through InRange. A value outside them gives an empty string instead of an index past the
// table.
template <class Table>
std::string Entry(const Table& t, int v) {
  return Table::InRange(v) ? t[v].Str() : std::string();
}

}  // namespace

// The unused entry has column 0 and gets an empty label, so ParamShortNames is not indexed with 0.
std::string MeasColumnInfo::Label() const { return column >= 1 ? ParamShortNames()[column].Str() : std::string(); }

// Column 0 is accepted and returns the empty entry. A number above 44 makes at() throw
// std::out_of_range, and so does a negative one, because the cast turns it into a very large
// index.
const MeasColumnInfo& MeasColumn(int column) { return kColumns.at(static_cast<std::size_t>(column)); }

// Exact, case-sensitive match by linear search: "pmST" gives 12, "pmst" gives 0. An empty name
// also gives 0.
int FindMeasColumn(std::string_view name) {
  for (const MeasColumnInfo& c : kColumns)
    if (c.column > 0 && c.name == name) return c.column;
  return 0;
}

std::string FeatureInfo::Label() const { return feature >= 1 ? FeatureNames()[feature].Str() : std::string(); }

// Same bounds behaviour as MeasColumn, with 49 as the last valid number.
const FeatureInfo& Feature(int feature) { return kFeatures.at(static_cast<std::size_t>(feature)); }

int FindFeature(std::string_view name) {
  for (const FeatureInfo& f : kFeatures)
    if (f.feature > 0 && f.name == name) return f.feature;
  return 0;
}

// An unknown value gives an empty string, but an unknown feature number throws through Feature.
// Example: feature 12 has the kind STShape, so value 3 returns entry 3 of STShapeNames.
std::string FeatureValueName(int feature, int v) {
  switch (Feature(feature).values) {
    case V::None:
    case V::Diagnosis: return {};
    // The lead number is not range-checked: 4 gives "V4", and 0 gives "V0".
    case V::ChestLead: {
      std::string s = "V";  // built in two steps: "V" + to_string trips a false -Wrestrict of GCC 12
      s += std::to_string(v);
      return s;
    }
    case V::Rhythm: return Entry(RhythmNames(), v);
    case V::PShape: return Entry(PShapeNames(), v);
    case V::Axis: return Entry(AxisNames(), v);
    case V::HeartPosition: return Entry(HeartPositionNames(), v);
    case V::Sex: return Entry(SexNames(), v);
    case V::Level: return Entry(LevelNames(), v);
    case V::Sharpness: return Entry(SharpnessNames(), v);
    case V::BradyTachy: return Entry(BradyTachyNames(), v);
    case V::Presence: return Entry(PresenceNames(), v);
    case V::ExtrasystoleTime: return Entry(ExtrasystoleTimeNames(), v);
    case V::ExtrasystoleKind: return Entry(ExtrasystoleKindNames(), v);
    case V::Expression: return Entry(ExpressionNames(), v);
    case V::Flutter: return Entry(FlutterNames(), v);
    case V::ConductionRatio: return Entry(ConductionRatioNames(), v);
    case V::STShape: return Entry(STShapeNames(), v);
    case V::TShape: return Entry(TShapeNames(), v);
    case V::Symmetry: return Entry(SymmetryNames(), v);
    case V::Constitution: return Entry(ConstitutionNames(), v);
    case V::Medicament: return Entry(MedicamentNames(), v);
    case V::ExtrasystoleGroup: return Entry(ExtrasystoleGroupNames(), v);
    case V::EctopicRhythm: return Entry(EctopicRhythmNames(), v);
    case V::Block: return Entry(BlockNames(), v);
    case V::Pacemaker: return Entry(PacemakerNames(), v);
  }
  // Each present ValueTable member returns inside the switch. A member added without a case would
  // end here and read as an empty name.
  return {};
}

}  // namespace veltrum
