#pragma once
// A delivery of the module library made in a test: twelve leads of their own lengths, lead l's sample i
// = LeadValue(l, i) unless set otherwise, any lead nullable.
#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/cardio_module/cardio_module_abi.h"

namespace veltrum::cm::test {

/// A value that tells the lead (1..12) and the delivered index apart, inside +-1000.
inline std::int16_t LeadValue(int lead, int i) { return static_cast<std::int16_t>(lead * 50 + i % 40); }

struct TestDelivery {
  explicit TestDelivery(int count) {
    for (int l = 1; l <= 12; ++l) SetCount(l, count);
  }
  void SetCount(int lead, int count) {
    auto& v = samples[lead - 1];
    v.resize(count);
    for (int i = 0; i < count; ++i) v[i] = LeadValue(lead, i);
  }
  void SetNull(int lead) { nulls[lead - 1] = true; }
  const cm_lead* Leads() {
    for (int l = 0; l < 12; ++l)
      leads[l] = {nulls[l] ? nullptr : samples[l].data(), static_cast<std::int32_t>(samples[l].size())};
    return leads.data();
  }
  std::array<std::vector<std::int16_t>, 12> samples;
  std::array<bool, 12> nulls{};
  std::array<cm_lead, 12> leads{};
};

}  // namespace veltrum::cm::test
