// The dictionary of the measurement record: names bound to the numbers of TParamIndex and
// TFeatureIndex, labels from the name tables, rows and value tables.
#include "interpretation/analysis/meas_columns.h"

#include <gtest/gtest.h>

#include "archive/analysis_globals.h"
#include "archive/glob.h"

namespace veltrum {
namespace {

TEST(MeasColumns, NamesMatchTheColumnEnumeration) {
  EXPECT_EQ(FindMeasColumn("pmPPlus"), pmPPlus);
  EXPECT_EQ(FindMeasColumn("pmST"), pmST);
  EXPECT_EQ(FindMeasColumn("pmQRS"), pmQRS);
  EXPECT_EQ(FindMeasColumn("pmSokolow"), pmSokolow);
  EXPECT_EQ(FindMeasColumn("pmTremor"), pmTremor);
  EXPECT_EQ(FindMeasColumn("pmNothing"), 0);
  // Going from number to name and back must return the same number, so two columns sharing a name
  // would fail here, as would an entry stored out of order. Columns count from 1, which leaves 0
  // free to mean an unknown name.
  for (int c = 1; c <= 44; ++c) {
    EXPECT_EQ(MeasColumn(c).column, c);
    EXPECT_EQ(FindMeasColumn(MeasColumn(c).name), c);
    EXPECT_EQ(MeasColumn(c).Label(), ParamShortNames()[c].Str());
  }
  // The loop only compares two tables with each other; this literal ties one label to its actual
  // text.
  EXPECT_EQ(MeasColumn(pmHR).Label(), Ansi("ЧСС"));
}

TEST(MeasColumns, UnitsAndRows) {
  struct Case {
    int column;
    MeasUnit unit;
    MeasRows rows;
  };
  // Rows tells where a column is filled: row 0 of TC for the whole ECG, the lead rows, or both, as
  // for PQ and QT.
  const Case cases[] = {{pmPPlus, MeasUnit::Millimetre, MeasRows::Leads},   {pmTMinus, MeasUnit::Millimetre, MeasRows::Leads},
                        {pmAge, MeasUnit::Years, MeasRows::WholeEcg},        {pmAxis, MeasUnit::Degrees, MeasRows::WholeEcg},
                        {pmTSymmetry, MeasUnit::Degrees, MeasRows::Leads},   {pmRS, MeasUnit::Seconds, MeasRows::Leads},
                        {pmPQ, MeasUnit::Seconds, MeasRows::Both},           {pmQT, MeasUnit::Seconds, MeasRows::Both},
                        {pmSysIndex, MeasUnit::Number, MeasRows::WholeEcg},  {pmAtrialRate, MeasUnit::Number, MeasRows::WholeEcg},
                        {pmPQMax, MeasUnit::Seconds, MeasRows::WholeEcg},    {pmSokolow, MeasUnit::Millimetre, MeasRows::WholeEcg},
                        {pmNormD, MeasUnit::Millimetre, MeasRows::Leads},    {pmTremor, MeasUnit::Millimetre, MeasRows::Leads}};
  for (const Case& c : cases) {
    EXPECT_EQ(MeasColumn(c.column).unit, c.unit) << MeasColumn(c.column).name;
    EXPECT_EQ(MeasColumn(c.column).rows, c.rows) << MeasColumn(c.column).name;
  }
}

TEST(MeasColumns, FeaturesAreShapeCodesThenFindings) {
  // One numbering covers two arrays: 1 to 15 index the per-lead codes directly, 16 to 49 the
  // findings after subtracting 15, so feature 16 has index 1 and feature 49 index 34.
  for (int f = 1; f <= 49; ++f) {
    const FeatureInfo& info = Feature(f);
    EXPECT_EQ(info.feature, f);
    EXPECT_EQ(FindFeature(info.name), f);
    EXPECT_EQ(info.perLead, f <= 15);
    EXPECT_EQ(info.index, f <= 15 ? f : f - 15);
    EXPECT_EQ(info.Label(), FeatureNames()[f].Str());
  }
  EXPECT_EQ(FindFeature("tpPShape"), 1);
  EXPECT_EQ(FindFeature("tpTSymmetry"), 15);
  // The ft constants count findings from 1, so they match the index; the number FindFeature
  // returns is 15 higher.
  EXPECT_EQ(Feature(FindFeature("ftSex")).index, ftSex);
  EXPECT_EQ(Feature(FindFeature("ftRhythm")).index, ftRhythm);
  EXPECT_EQ(Feature(FindFeature("ftAVRatio")).index, ftAVRatio);
  EXPECT_EQ(FindFeature("pmST"), 0);
}

TEST(MeasColumns, ValueNames) {
  // The first argument is the combined feature number, not the ft constant: 21 is finding 6. The
  // second is the stored code.
  EXPECT_EQ(FeatureValueName(21, 9), RhythmNames()[9].Str());
  EXPECT_EQ(FeatureValueName(21, 0), RhythmNames()[0].Str());
  EXPECT_EQ(FeatureValueName(5, 3), PShapeNames()[3].Str());
  EXPECT_EQ(FeatureValueName(12, 2), STShapeNames()[2].Str());
  EXPECT_EQ(FeatureValueName(31, 0), ConstitutionNames()[0].Str());
  EXPECT_EQ(FeatureValueName(49, 2), ConductionRatioNames()[2].Str());
  EXPECT_EQ(FeatureValueName(30, 3), "V3");
  EXPECT_EQ(FeatureValueName(19, 3), "") << "diagnoses come from the diagnosis list";
  // A code beyond the names gives an empty string.
  EXPECT_EQ(FeatureValueName(5, 12), "") << "no entry 12";
  // Zero has a name for features 21 and 31 but not here, so callers must expect empty text for it.
  EXPECT_EQ(FeatureValueName(16, 0), "");
}

}  // namespace
}  // namespace veltrum
