/*
 * Turns rule records into their stored bytes and back. Each record's Layout passes its fields with
 * their offsets to a functor: FieldWriter puts them into a buffer, FieldReader fills them from
 * one, and overloads pick the stored form by field type. EncodeRecord and DecodeRecord wrap that
 * walk, and the Encode and Decode members forward to them. Both directions share one field list,
 * so the two functors must agree on the form and size of every type.
 */
#include "interpretation/conclusion/rule_files.h"

#include <algorithm>

#include "interpretation/conclusion/real48.h"
#include "platform/le_codec.h"

namespace veltrum {
namespace {

// Writes the fields of a layout into a record buffer.
struct FieldWriter {
  // Start of the record, not owned. Offsets are not checked against its size, so the caller must
  // provide kSize bytes.
  std::uint8_t* b;
  void operator()(std::size_t off, std::int16_t v) { le::PutI16(b, off, v); }
  void operator()(std::size_t off, std::uint8_t v) { b[off] = v; }
  void operator()(std::size_t off, double v) {
    // A value without a 6-byte form (the compiler refuses those) is written as 0.
    const Real48Bytes r = EncodeReal48(v).value_or(Real48Bytes{});
    // Fills exactly six bytes, the size RuleFieldSize gives a double. Another length would run
    // into the next field.
    std::copy(r.begin(), r.end(), b + off);
  }
  template <int N>
  void operator()(std::size_t off, const FixedString<N>& s) {
    le::PutFixed(b, off, s);
  }
  template <std::size_t N>
  void operator()(std::size_t off, const std::array<std::uint8_t, N>& a) {
    std::copy(a.begin(), a.end(), b + off);
  }
  template <class T, int Lo, int Hi>
  void operator()(std::size_t off, const CheckedArray<T, Lo, Hi>& a) {
    // Each element goes back through the overloads, so arrays of strings and nested arrays work
    // too. For PartExcTypes at 365, element [3][2] lands at 365 + 2 * 20 + 1 * 2 = 407.
    for (int i = Lo; i <= Hi; ++i) (*this)(off + static_cast<std::size_t>(i - Lo) * RuleFieldSize<T>::value, a[i]);
  }
};

// Reads the fields of a layout from a record buffer.
struct FieldReader {
  const std::uint8_t* b;
  void operator()(std::size_t off, std::int16_t& v) { v = le::GetI16(b, off); }
  void operator()(std::size_t off, std::uint8_t& v) { v = b[off]; }
  void operator()(std::size_t off, double& v) { v = DecodeReal48(b + off); }
  template <int N>
  void operator()(std::size_t off, FixedString<N>& s) {
    // The string type is named explicitly because it cannot be deduced from the buffer and offset.
    s = le::GetFixed<FixedString<N>>(b, off);
  }
  template <std::size_t N>
  void operator()(std::size_t off, std::array<std::uint8_t, N>& a) {
    std::copy(b + off, b + off + N, a.begin());
  }
  template <class T, int Lo, int Hi>
  void operator()(std::size_t off, CheckedArray<T, Lo, Hi>& a) {
    // The stride must match the writer's. Strings take N + 1 bytes, so the second SideRu text, a
    // FixedString<40> in a field at 6, is read from 47.
    for (int i = Lo; i <= Hi; ++i) (*this)(off + static_cast<std::size_t>(i - Lo) * RuleFieldSize<T>::value, a[i]);
  }
};

template <class R>
void EncodeRecord(const R& r, std::uint8_t* b) {
  // Clears the record first, so a byte that no field writes is 0 and not what the buffer held
  // before.
  std::fill(b, b + R::kSize, std::uint8_t{0});
  FieldWriter w{b};
  // The record is const here, so Layout deduces a const Self and hands the writer read-only
  // fields. Layout takes the functor by reference, which is why it is a named variable.
  R::Layout(r, w);
}

template <class R>
R DecodeRecord(const std::uint8_t* b) {
  R r{};
  FieldReader rd{b};
  // Here the record is not const, so the same Layout yields fields the reader can assign to.
  R::Layout(r, rd);
  return r;
}

}  // namespace

// The header only declares these members, because the templates they call are private to this
// source file. A new record type needs its own pair here.
void FeatureCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
FeatureCondRec FeatureCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<FeatureCondRec>(b); }
void ValueCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
ValueCondRec ValueCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<ValueCondRec>(b); }
void ColumnCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
// This pair also serves ud9.dta, since DynamicsCondRec is an alias of ColumnCondRec.
ColumnCondRec ColumnCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<ColumnCondRec>(b); }
void LeadPairCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
LeadPairCondRec LeadPairCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<LeadPairCondRec>(b); }
void CompoundCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
CompoundCondRec CompoundCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<CompoundCondRec>(b); }
void CountCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
CountCondRec CountCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<CountCondRec>(b); }
void StatementRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
StatementRec StatementRec::Decode(const std::uint8_t* b) { return DecodeRecord<StatementRec>(b); }
void StatementRefRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
StatementRefRec StatementRefRec::Decode(const std::uint8_t* b) { return DecodeRecord<StatementRefRec>(b); }
void PresenceCondRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
PresenceCondRec PresenceCondRec::Decode(const std::uint8_t* b) { return DecodeRecord<PresenceCondRec>(b); }
void DynamicsRemarkRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
DynamicsRemarkRec DynamicsRemarkRec::Decode(const std::uint8_t* b) { return DecodeRecord<DynamicsRemarkRec>(b); }
void DynamicsTableRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
DynamicsTableRec DynamicsTableRec::Decode(const std::uint8_t* b) { return DecodeRecord<DynamicsTableRec>(b); }
void StatementGroupsRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
StatementGroupsRec StatementGroupsRec::Decode(const std::uint8_t* b) { return DecodeRecord<StatementGroupsRec>(b); }
// The buffer must hold the whole program, 1000 entries of two bytes, even when the program ends
// early.
void RuleProgramRec::Encode(std::uint8_t* b) const { EncodeRecord(*this, b); }
RuleProgramRec RuleProgramRec::Decode(const std::uint8_t* b) { return DecodeRecord<RuleProgramRec>(b); }

}  // namespace veltrum
