#pragma once
// What a recording of the cardio module stores: the buffers of the recording window and the one step
// that copies a delivery of the module library into them. Samples are signal units (100 = 1 mV), every
// stored sample within -1000..1000.
//
//   mode     LS given to the library                     stored
//   0        8190 (all twelve)                           FT, all twelve leads, 1..2500
//   1        910 (I, II, III, V1, V2, V3)                FT, the leads of LS, 1..2500
//   2        7280 (aVR, aVL, aVF, V4, V5, V6)            FT, the leads of LS, 1..2500
//   3        one lead of the caller's set, else 4 (II)   LongECG 1..7500 from the first lead, 7501.. = 7500th
//   4        as 3                                        LongECG 1..7500, every second sample, 7501.. = 7500th
//   5        as 3                                        LongECG 1..22500, every second sample
//   6,10,11  the caller's set                            TestECG[TestECGNum], channels 1..3 from the first
//   7,8,9    896 (V1, V2, V3)                              three leads of LS, 1..1250
//   above    the caller's set                            nothing
#include <cstdint>
#include <optional>

#include "acquisition/cardio_module/cardio_module_abi.h"
#include "archive/glob.h"
#include "platform/checked_array.h"

namespace veltrum::cm {

/// The buffers a recording fills; they keep their content from one recording to the next.
struct TRecordBuffers {
  tarr FT{};                               ///< the 10-s recording, leads 1..12, samples 1..2500
  CheckedArray<TTestECG, 1, 3> TestECG{};  ///< three test recordings, 3 channels x 1250
  TLongECG LongECG{};                      ///< the long-lead recording, 22500 samples
};

constexpr std::uint16_t kAllLeads = 8190;
constexpr std::uint16_t kGroup1Leads = 910;
constexpr std::uint16_t kGroup2Leads = 7280;
constexpr std::uint16_t kRightChestLeads = 896;
constexpr std::uint16_t kLeadII = 4;

/// The lead set handed to the library for a mode and the caller's set (table above).
std::uint16_t RecordLeadSet(std::uint8_t mode, std::uint16_t leadMask);

/// Samples the module delivers for a mode: what its buffer takes (0 for a mode that stores nothing).
std::int32_t DeliveryLength(std::uint8_t mode);

/// |x| >= 1000 becomes 1000 with the sign of x.
std::int16_t LimitSample(std::int16_t x);

/// The samples of the shortest lead `mode` stores when it holds some, but fewer than the analysis needs
/// for any finding (kMinStoredSamples); none when every stored lead is long enough, or one of them was
/// not delivered at all (empty, a null array), or there is no delivery.
std::optional<std::int32_t> TooShortLead(std::uint8_t mode, std::uint16_t LS, const cm_lead* delivery);

/// Copies one delivery (twelve leads, lead I first) into the buffers of `mode`. Each lead is read up to
/// its own count; a row longer than its lead is filled with the lead's last stored sample, samples
/// beyond the row are ignored. False, with nothing stored, when a lead the mode stores is empty or too
/// short (below kMinStoredSamples), or when a test recording names no test buffer (TestECGNum outside
/// 1..3).
bool StoreDelivery(std::uint8_t mode, std::uint16_t LS, std::uint8_t TestECGNum, const cm_lead* delivery,
                   TRecordBuffers& buffers);

}  // namespace veltrum::cm
