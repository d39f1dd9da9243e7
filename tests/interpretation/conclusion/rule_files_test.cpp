// Record layouts of the rule files: every field at its offset, the fields tiling each record exactly,
// and decode(encode(r)) giving r back.
#include "interpretation/conclusion/rule_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "interpretation/conclusion/real48.h"

namespace veltrum {
namespace {

// Encodes one record into a buffer of exactly kSize bytes. The buffer is filled with 0xEE first,
// so a byte that Encode leaves alone stays non-zero: it spoils the count of non-zero bytes in the
// offset test and the comparison in the decode test, where a buffer of zeros could hide the gap.
template <class R>
std::vector<std::uint8_t> Enc(const R& r) {
  std::vector<std::uint8_t> b(R::kSize, 0xEE);
  r.Encode(b.data());
  return b;
}

// Walks the per-byte cover of a layout, in which each byte must belong to exactly one field: 0
// would be a gap and 2 an overlap. ASSERT_EQ leaves only this helper, so the first bad byte of one
// record is reported and the calling test still goes on to the next record type.
template <class R>
void ExpectTiled() {
  const auto cover = RuleLayoutCoverage<R>();
  for (std::size_t i = 0; i < cover.size(); ++i) ASSERT_EQ(cover[i], 1) << "byte " << i << " of a " << R::kSize << "-byte record";
}

// The offset probes below touch selected fields only. A gap or an overlap between two fields that
// are not probed shows up here, so a new record type needs a line here as well as its probes.
TEST(RuleFiles, LayoutsTileTheirRecords) {
  ExpectTiled<FeatureCondRec>();
  ExpectTiled<ValueCondRec>();
  ExpectTiled<ColumnCondRec>();
  ExpectTiled<LeadPairCondRec>();
  ExpectTiled<CompoundCondRec>();
  ExpectTiled<CountCondRec>();
  ExpectTiled<StatementRec>();
  ExpectTiled<StatementRefRec>();
  ExpectTiled<PresenceCondRec>();
  ExpectTiled<DynamicsRemarkRec>();
  ExpectTiled<DynamicsTableRec>();
  ExpectTiled<StatementGroupsRec>();
  ExpectTiled<RuleProgramRec>();
}

// One field set to 0x1234 (SmallInt) or 0xAB (Byte) and the offset where it must land.
struct Probe {
  const char* field;
  // Held as a function rather than as bytes, so that probes of different record types fit in one
  // array and each record is built only when its turn comes.
  std::function<std::vector<std::uint8_t>()> encode;
  std::size_t offset;
  // Tells the check how wide the field is: true for a one-byte field set to b, false for a
  // two-byte field set to v. A string's length byte counts as a byte field.
  bool byteField = false;
};

// Builds the encoder of one probe. R{} starts with its fields at zero, set changes a single one,
// and Enc turns the record into bytes. F is usually a generic lambda taking auto&, so the record
// type is named once, as the template argument. The setter is captured by copy because the
// returned function outlives this call.
template <class R, class F>
std::function<std::vector<std::uint8_t>()> With(F set) {
  return [set] {
    R r{};
    set(r);
    return Enc(r);
  };
}

// The two bytes differ and neither is zero, so a swapped byte order is seen and the field adds
// exactly two to the count of non-zero bytes.
constexpr std::int16_t v = 0x1234;
// Non-zero, so it adds exactly one to that count. As a string length it may exceed the string's
// capacity; only the length byte is looked at, and it has to be stored as given.
constexpr std::uint8_t b = 0xAB;

// Sets one field at a time and looks for it in the encoded record. Together with the tiling test
// this pins the layout: tiling alone would accept two fields of equal size in swapped places.
TEST(RuleFiles, FieldsAtTheirOffsets) {
  // Offsets count from 0 and array subscripts from 1, so program entry 1000 lies at (1000 - 1) * 2
  // = 1998. Fields are packed without padding, which is why two-byte fields may have odd offsets.
  // Two-dimensional arrays run row by row: PartExcNums[8][10] at 683 is the last of its array,
  // PartExcSoft starts at 685, and with ten one-byte cells in a row PartExcSoft[2][1] lands at
  // 695. A string is a length byte followed by its characters, so NameRu at 90 with 40 characters
  // puts NameEn at 131.
  const Probe probes[] = {
      {"type 1 Ecg", With<FeatureCondRec>([](auto& r) { r.Ecg = v; }), 2},
      {"type 1 Feature", With<FeatureCondRec>([](auto& r) { r.Feature = v; }), 6},
      {"type 1 Values[4]", With<FeatureCondRec>([](auto& r) { r.Values[4] = v; }), 14},
      {"type 1 Relation", With<FeatureCondRec>([](auto& r) { r.Relation = v; }), 16},
      {"type 1 NeedCount", With<FeatureCondRec>([](auto& r) { r.NeedCount = v; }), 20},
      {"type 1 ShownLeads[1]", With<FeatureCondRec>([](auto& r) { r.ShownLeads[1] = v; }), 22},
      {"type 1 EvalLeads[12]", With<FeatureCondRec>([](auto& r) { r.EvalLeads[12] = v; }), 68},
      {"type 2 Column", With<ValueCondRec>([](auto& r) { r.Column = v; }), 6},
      {"type 2 Op", With<ValueCondRec>([](auto& r) { r.Op = v; }), 8},
      {"type 2 Scope", With<ValueCondRec>([](auto& r) { r.Scope = v; }), 22},
      {"type 2 EvalLeads[1]", With<ValueCondRec>([](auto& r) { r.EvalLeads[1] = v; }), 50},
      {"type 3 ColumnB", With<ColumnCondRec>([](auto& r) { r.ColumnB = v; }), 8},
      {"type 3 Form", With<ColumnCondRec>([](auto& r) { r.Form = v; }), 10},
      {"type 3 Scope", With<ColumnCondRec>([](auto& r) { r.Scope = v; }), 26},
      {"type 3 EvalLeads[1]", With<ColumnCondRec>([](auto& r) { r.EvalLeads[1] = v; }), 54},
      {"type 4 LeadA", With<LeadPairCondRec>([](auto& r) { r.LeadA = v; }), 26},
      {"type 4 LeadB", With<LeadPairCondRec>([](auto& r) { r.LeadB = v; }), 28},
      {"type 5 SubTypes[1]", With<CompoundCondRec>([](auto& r) { r.SubTypes[1] = v; }), 6},
      {"type 5 SubNums[5]", With<CompoundCondRec>([](auto& r) { r.SubNums[5] = v; }), 24},
      {"type 5 SubNot[1]", With<CompoundCondRec>([](auto& r) { r.SubNot[1] = v; }), 26},
      {"type 5 Combine", With<CompoundCondRec>([](auto& r) { r.Combine = v; }), 36},
      {"type 5 NeedCount", With<CompoundCondRec>([](auto& r) { r.NeedCount = v; }), 40},
      {"type 5 EvalLeads[1]", With<CompoundCondRec>([](auto& r) { r.EvalLeads[1] = v; }), 66},
      {"type 5 NameRu length", With<CompoundCondRec>([](auto& r) { r.NameRu.len = b; }), 90, true},
      {"type 5 NameEn length", With<CompoundCondRec>([](auto& r) { r.NameEn.len = b; }), 131, true},
      {"type 6 NeedCount", With<CountCondRec>([](auto& r) { r.NeedCount = v; }), 2},
      {"type 6 Zone", With<CountCondRec>([](auto& r) { r.Zone = v; }), 87},
      {"type 6 Types[1]", With<CountCondRec>([](auto& r) { r.Types[1] = v; }), 89},
      {"type 6 Nums[16]", With<CountCondRec>([](auto& r) { r.Nums[16] = v; }), 151},
      {"type 7 ShortRu length", With<StatementRec>([](auto& r) { r.ShortRu.len = b; }), 83, true},
      {"type 7 PhraseEn length", With<StatementRec>([](auto& r) { r.PhraseEn.len = b; }), 94, true},
      {"type 7 Qualifier length", With<StatementRec>([](auto& r) { r.Qualifier.len = b; }), 186, true},
      {"type 7 Urgency", With<StatementRec>([](auto& r) { r.Urgency = b; }), 227, true},
      {"type 7 Explain", With<StatementRec>([](auto& r) { r.Explain = b; }), 229, true},
      {"type 7 AttachedRefs[4]", With<StatementRec>([](auto& r) { r.AttachedRefs[4] = b; }), 233, true},
      {"type 7 ExclNums[1]", With<StatementRec>([](auto& r) { r.ExclNums[1] = v; }), 264},
      {"type 7 ExclSoft[15]", With<StatementRec>([](auto& r) { r.ExclSoft[15] = b; }), 308, true},
      {"type 7 PartNums[1]", With<StatementRec>([](auto& r) { r.PartNums[1] = v; }), 325},
      {"type 7 PartWeak[8]", With<StatementRec>([](auto& r) { r.PartWeak[8] = b; }), 348, true},
      {"type 7 PartZones[1]", With<StatementRec>([](auto& r) { r.PartZones[1] = v; }), 349},
      {"type 7 PartExcTypes[2][1]", With<StatementRec>([](auto& r) { r.PartExcTypes[2][1] = v; }), 385},
      {"type 7 PartExcNums[8][10]", With<StatementRec>([](auto& r) { r.PartExcNums[8][10] = v; }), 683},
      {"type 7 PartExcSoft[2][1]", With<StatementRec>([](auto& r) { r.PartExcSoft[2][1] = b; }), 695, true},
      {"type 7 PartOfReport", With<StatementRec>([](auto& r) { r.PartOfReport = v; }), 775},
      {"type 7 Group", With<StatementRec>([](auto& r) { r.Group = v; }), 777},
      {"refs Placement", With<StatementRefRec>([](auto& r) { r.Placement = v; }), 2},
      {"refs SideRu[2] length", With<StatementRefRec>([](auto& r) { r.SideRu[2].len = b; }), 47, true},
      {"refs SideEn[1] length", With<StatementRefRec>([](auto& r) { r.SideEn[1].len = b; }), 88, true},
      {"refs RefTypes[2][1]", With<StatementRefRec>([](auto& r) { r.RefTypes[2][1] = v; }), 176},
      {"refs RefNums[1][1]", With<StatementRefRec>([](auto& r) { r.RefNums[1][1] = v; }), 182},
      {"refs RefNeed[2][3]", With<StatementRefRec>([](auto& r) { r.RefNeed[2][3] = v; }), 204},
      {"type 10 StatementNums[10]", With<PresenceCondRec>([](auto& r) { r.StatementNums[10] = v; }), 22},
      {"type 10 WhichEcg", With<PresenceCondRec>([](auto& r) { r.WhichEcg = b; }), 24, true},
      {"type 10 UseZones", With<PresenceCondRec>([](auto& r) { r.UseZones = b; }), 25, true},
      {"type 10 Presence", With<PresenceCondRec>([](auto& r) { r.Presence = v; }), 26},
      {"type 10 Zones[7]", With<PresenceCondRec>([](auto& r) { r.Zones[7] = v; }), 40},
      {"ud91 text length", With<DynamicsRemarkRec>([](auto& r) { r.Text.len = b; }), 2, true},
      {"ud91 word 6", With<DynamicsRemarkRec>([](auto& r) { r.Words[6] = v; }), 172},
      {"ud91 word 9", With<DynamicsRemarkRec>([](auto& r) { r.Words[9] = v; }), 178},
      {"ud92 GateMode[1]", With<DynamicsTableRec>([](auto& r) { r.GateMode[1] = v; }), 104},
      {"ud92 GateNum[52]", With<DynamicsTableRec>([](auto& r) { r.GateNum[52] = v; }), 414},
      {"ud92 Values[2][1]", With<DynamicsTableRec>([](auto& r) { r.Values[2][1] = v; }), 428},
      {"ud92 SubTypes[1][2]", With<DynamicsTableRec>([](auto& r) { r.SubTypes[1][2] = v; }), 1042},
      {"ud92 SubNums[2][1]", With<DynamicsTableRec>([](auto& r) { r.SubNums[2][1] = v; }), 1464},
      {"ud92 SubNot[52][4]", With<DynamicsTableRec>([](auto& r) { r.SubNot[52][4] = v; }), 2286},
      {"usp PrintOrder[115]", With<StatementGroupsRec>([](auto& r) { r.PrintOrder[115] = v; }), 228},
      {"usp GroupNames[2] length", With<StatementGroupsRec>([](auto& r) { r.GroupNames[2].len = b; }), 271, true},
      {"usp GroupMembers[2][1]", With<StatementGroupsRec>([](auto& r) { r.GroupMembers[2][1] = v; }), 2181},
      {"usp StatementGroup[1]", With<StatementGroupsRec>([](auto& r) { r.StatementGroup[1] = v; }), 2885},
      {"usp StatementGroup[115]", With<StatementGroupsRec>([](auto& r) { r.StatementGroup[115] = v; }), 3113},
      {"program entry 1000", With<RuleProgramRec>([](auto& r) { r.Entries[1000] = v; }), 1998},
  };
  for (const Probe& p : probes) {
    const std::vector<std::uint8_t> bytes = p.encode();
    if (p.byteField) {
      EXPECT_EQ(bytes[p.offset], b) << p.field;
    } else {
      // The low byte comes first in the record: 0x1234 is stored as 0x34, 0x12.
      EXPECT_EQ(bytes[p.offset], 0x34) << p.field;
      EXPECT_EQ(bytes[p.offset + 1], 0x12) << p.field;
    }
    // Finding the value at its offset does not prove that it is nowhere else. Counting the
    // non-zero bytes of the whole record also catches a field written twice and a byte still
    // holding the 0xEE of Enc.
    int set = 0;
    for (std::uint8_t x : bytes) set += x != 0 ? 1 : 0;
    EXPECT_EQ(set, p.byteField ? 1 : 2) << p.field << ": the encoder writes zeros everywhere else";
  }
}

// Reals and string contents need their own checks, since the probes set only integers and length
// bytes. Both numbers are exact binary fractions, so they can be compared without a tolerance.
TEST(RuleFiles, RealsAndStringsAtTheirOffsets) {
  ValueCondRec r;
  r.Limit = -2.5;
  r.Margin = 0.5;
  // This local b hides the constant b of the probes; here it is the whole encoded record.
  const auto b = Enc(r);
  // Each real takes 6 bytes: Limit fills bytes 10 to 15 and Margin bytes 16 to 21, right up to
  // Scope, which the probes place at 22.
  EXPECT_EQ(DecodeReal48(b.data() + 10), -2.5);
  EXPECT_EQ(DecodeReal48(b.data() + 16), 0.5);
  StatementRec s;
  s.PhraseRu = FixedString<80>::From("ab");
  const auto sb = Enc(s);
  // PhraseRu begins at offset 2 with its length, and the characters follow from 3. With room for
  // 80 characters it ends at byte 82, and ShortRu starts at 83 as probed above.
  EXPECT_EQ(sb[2], 2);
  EXPECT_EQ(sb[3], 'a');
  EXPECT_EQ(sb[4], 'b');
}

TEST(RuleFiles, DecodeGivesBackEveryByte) {
  // Records decoded from arbitrary bytes encode to the same bytes (6-byte reals with a non-zero
  // exponent byte, string bytes past the length and the unread areas included).
  std::vector<std::uint8_t> bytes(StatementRec::kSize);
  // The cast keeps the low byte only, so the pattern wraps: byte 36 is 36 * 7 + 3 = 255 and byte
  // 37 is 262 - 256 = 6. Because 7 is odd, 256 bytes in a row take 256 different values, and
  // neighbouring fields that changed places would not go unnoticed.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  EXPECT_EQ(Enc(StatementRec::Decode(bytes.data())), bytes);
  std::vector<std::uint8_t> cb(CompoundCondRec::kSize);
  // The step of 13 wraps in the same way: byte 19 is 248 and byte 20 is 261 - 256 = 5.
  for (std::size_t i = 0; i < cb.size(); ++i) cb[i] = static_cast<std::uint8_t>(i * 13 + 1);
  EXPECT_EQ(Enc(CompoundCondRec::Decode(cb.data())), cb);
  // A constant fill keeps the exponent bytes of Limit and Margin non-zero. A 6-byte real with a
  // zero exponent byte stands for 0 whatever its other five bytes hold, so those five could not be
  // rebuilt from the number.
  std::vector<std::uint8_t> vb(ValueCondRec::kSize, 0x41);
  EXPECT_EQ(Enc(ValueCondRec::Decode(vb.data())), vb);
}

}  // namespace
}  // namespace veltrum
