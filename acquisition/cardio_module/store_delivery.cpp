/*
 * Copies one delivery of the module library into the recording buffers, the mode choosing the
 * leads, the row length and the sampling step. StoreDelivery takes its leads from StoredLeads,
 * checks their counts and passes them to the mode's store function; these functions share FillRow
 * for limiting and padding. TooShortLead works from the same lead list and counts, so it can tell
 * a short recording from an absent one after a refusal.
 */
#include "acquisition/cardio_module/store_delivery.h"

#include <vector>

#include "archive/shortest_ecg.h"

namespace veltrum::cm {

namespace {

constexpr int kLongFirst = 7500;
constexpr int kLongAll = 22500;
constexpr int kTestLen = 1250;

// A lead number is its bit position and bit 0 stands for no lead: 910 has bits 1, 2, 3, 7, 8 and 9
// set, which gives I, II, III, V1, V2 and V3.
bool HasLead(std::uint16_t set, int lead) { return (set >> lead) & 1U; }

int LeadCountOf(std::uint16_t set) {
  int n = 0;
  for (int lead = 1; lead <= 12; ++lead) n += HasLead(set, lead) ? 1 : 0;
  return n;
}

/// The leads of a set in lead order (bits 1..12).
std::vector<int> LeadsOf(std::uint16_t set) {
  std::vector<int> leads;
  for (int lead = 1; lead <= 12; ++lead)
    if (HasLead(set, lead)) leads.push_back(lead);
  return leads;
}

// A null array counts as 0 samples whatever its count says, so a length check on this result also
// covers the pointer.
std::int32_t CountOf(const cm_lead& l) { return l.samples == nullptr || l.count < 1 ? 0 : l.count; }

/// Sample k (1-based) of a row taken from every `step`-th delivered sample, or the row's last stored
/// value past the delivery.
template <class Put, class Get>
void FillRow(const cm_lead& src, int len, int step, Put put, Get get) {
  const std::int32_t n = CountOf(src);
  for (int k = 1; k <= len; ++k) {
    // With step 2 and n = 5, k = 1 to 3 take samples 0, 2 and 4; k = 4 would need sample 6, so it
    // repeats row value 3. The row must have at least one delivered sample, or k = 1 would read
    // index 0 of a 1-based row.
    const std::int64_t i = static_cast<std::int64_t>(k - 1) * step;
    put(k, i < n ? LimitSample(src.samples[i]) : get(k - 1));
  }
}

/// The leads a mode stores, for the check that none arrived empty; none for a mode that stores nothing.
std::vector<int> StoredLeads(std::uint8_t mode, std::uint16_t LS) {
  if (mode == 0) return LeadsOf(kAllLeads);
  if (mode <= 2) return LeadsOf(LS);
  if (mode <= 5) {
    const std::vector<int> l = LeadsOf(LS);
    return l.empty() ? l : std::vector<int>{l.front()};
  }
  if (mode <= 11) {
    std::vector<int> l = LeadsOf(LS);
    // A test buffer has three channels, so a larger set is cut to its three lowest leads.
    if (l.size() > 3) l.resize(3);
    return l;
  }
  return {};
}

void StoreTenSeconds(const std::vector<int>& leads, const cm_lead* d, tarr& FT) {
  for (int lead : leads)
    FillRow(d[lead - 1], ECGLen, 1, [&](int k, std::int16_t v) { FT[lead][k] = v; },
            [&](int k) { return FT[lead][k]; });
}

void StoreLong(std::uint8_t mode, int lead, const cm_lead* d, TLongECG& L) {
  const int len = mode == 5 ? kLongAll : kLongFirst;
  const int step = mode == 3 ? 1 : 2;
  FillRow(d[lead - 1], len, step, [&](int k, std::int16_t v) { L[k] = v; }, [&](int k) { return L[k]; });
  // The row of modes 3 and 4 ends at 7500, so the rest is overwritten too; otherwise samples of an
  // earlier mode 5 recording would stay behind the new ones.
  if (mode != 5)
    for (int k = kLongFirst + 1; k <= kLongAll; ++k) L[k] = L[kLongFirst];
}

void StoreTest(const std::vector<int>& leads, const cm_lead* d, TTestECG& t) {
  int channel = 0;
  for (int lead : leads) {
    // Channels follow the position in the set, not the lead number: for 896, leads 7, 8 and 9 go
    // to channels 1, 2 and 3.
    ++channel;
    FillRow(d[lead - 1], kTestLen, 1, [&](int k, std::int16_t v) { t[channel][k] = v; },
            [&](int k) { return t[channel][k]; });
  }
}

}  // namespace

std::uint16_t RecordLeadSet(std::uint8_t mode, std::uint16_t leadMask) {
  switch (mode) {
    case 0: return kAllLeads;
    case 1: return kGroup1Leads;
    case 2: return kGroup2Leads;
    case 3:
    case 4:
    case 5: return leadMask != 0 && LeadCountOf(leadMask) == 1 ? leadMask : kLeadII;
    case 7:
    case 8:
    case 9: return kRightChestLeads;
    default: return leadMask;
  }
}

std::int32_t DeliveryLength(std::uint8_t mode) {
  if (mode <= 2) return ECGLen;
  if (mode == 3) return kLongFirst;
  // Twice the row, as StoreLong keeps every second sample: row value 7500 is delivered sample
  // 14998, counted from 0.
  if (mode == 4) return 2 * kLongFirst;
  if (mode == 5) return 2 * kLongAll;
  if (mode <= 11) return kTestLen;
  return 0;
}

std::int16_t LimitSample(std::int16_t x) {
  if (x >= 1000) return 1000;
  if (x <= -1000) return -1000;
  return x;
}

std::optional<std::int32_t> TooShortLead(std::uint8_t mode, std::uint16_t LS, const cm_lead* delivery) {
  if (delivery == nullptr) return std::nullopt;
  std::optional<std::int32_t> shortest;
  for (int lead : StoredLeads(mode, LS)) {
    const std::int32_t n = CountOf(delivery[lead - 1]);
    if (n == 0) return std::nullopt;  // a lead not delivered at all: no ECG, not a short one
    if (n < kMinStoredSamples && (!shortest || n < *shortest)) shortest = n;
  }
  return shortest;
}

bool StoreDelivery(std::uint8_t mode, std::uint16_t LS, std::uint8_t TestECGNum, const cm_lead* delivery,
                   TRecordBuffers& buffers) {
  if (delivery == nullptr) return false;
  // The checks come before the first write, so a refused delivery leaves the buffers with their
  // earlier content.
  const std::vector<int> leads = StoredLeads(mode, LS);
  // A lead shorter than any finding of the analysis needs (archive/shortest_ecg.h), or not delivered, is
  // no recording worth a slot.
  for (int lead : leads)
    if (CountOf(delivery[lead - 1]) < kMinStoredSamples) return false;
  if (mode >= 6 && mode <= 11 && (TestECGNum < 1 || TestECGNum > 3)) return false;
  if (mode <= 2) {
    StoreTenSeconds(leads, delivery, buffers.FT);
  } else if (mode <= 5) {
    if (!leads.empty()) StoreLong(mode, leads.front(), delivery, buffers.LongECG);
  } else if (mode <= 11) {
    StoreTest(leads, delivery, buffers.TestECG[TestECGNum]);
  }
  // Also reached with nothing copied when the mode has no leads to store, as above 11.
  return true;
}

}  // namespace veltrum::cm
