#pragma once
// The dictionary of the measurement record TMeasRec: the 44 columns of TC and the 49 features the
// rule conditions name (feature f <= 15 is the shape code TP[lead][f], f >= 16 the finding Tp0[f - 15]),
// with their names, labels, units, rows and value tables.
// Units: amplitudes in mm (10 mm = 1 mV), durations in seconds, angles in degrees, rates per minute.
#include <string>
#include <string_view>

namespace veltrum {

enum class MeasUnit { Millimetre, Years, Degrees, Seconds, Number };
/// Which rows of TC carry a column: the leads 1..12, row 0 (the whole ECG), or both.
enum class MeasRows { Leads, WholeEcg, Both };

struct MeasColumnInfo {
  int column = 0;         ///< 1..44
  std::string_view name;  ///< the TParamIndex name, e.g. "pmST"
  MeasUnit unit = MeasUnit::Number;
  MeasRows rows = MeasRows::Leads;
  /// The short label of ParamShortNames (code page 1251).
  std::string Label() const;
};

/// Columns 1..44 (index 0 is unused).
const MeasColumnInfo& MeasColumn(int column);
/// The column of a TParamIndex name, 0 when there is none.
int FindMeasColumn(std::string_view name);

/// The value-name table of a code or finding (the tables of the global unit).
enum class ValueTable {
  None, Rhythm, PShape, Axis, HeartPosition, Sex, Level, Sharpness, BradyTachy, Presence, ExtrasystoleTime,
  ExtrasystoleKind, Expression, Flutter, ConductionRatio, STShape, TShape, Symmetry, Constitution, Medicament,
  ExtrasystoleGroup, EctopicRhythm, Block, Pacemaker, Diagnosis, ChestLead
};

struct FeatureInfo {
  int feature = 0;        ///< 1..49
  std::string_view name;  ///< tp... for the shape codes, the TFeatureIndex name (ft...) for the findings
  bool perLead = false;   ///< true: TP[lead][feature]; false: Tp0[feature - 15]
  int index = 0;          ///< the code number in TP (1..15) or the finding index in Tp0 (1..34)
  ValueTable values = ValueTable::None;
  /// The short label FeatureNames[feature] (code page 1251).
  std::string Label() const;
};

/// Features 1..49 (index 0 is unused).
const FeatureInfo& Feature(int feature);
/// The feature of a tp... or ft... name, 0 when there is none.
int FindFeature(std::string_view name);

/// Entry v of the feature's value table (code page 1251); empty when the table has no entry v.
/// Diagnosis codes (features 19, 20) are named by the diagnosis list and come back empty here;
/// the transition zone (feature 30) reads "V" and the number.
std::string FeatureValueName(int feature, int v);

}  // namespace veltrum
