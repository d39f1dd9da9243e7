#pragma once
// The simulated telephone-ECG receiver and tele-ECG system: they write temp12.bin and a whole job tree
// from a generator record exactly as the outside programs leave them, and, on request, with one fault.
//
// A job tree under ROOT:
//   ROOT/Measurements/2010/03/M0001/DATA.xml   the measurement (its object identifier, its ticks)
//   ROOT/Measurements/2010/03/M0001/Data.bin   8 channels (I, II, V1..V6), 2500 frames
//   ROOT/Objects/<id>/DATA.xml                  the patient
// The job folder's fourth ancestor is ROOT, where the job run looks for Objects/.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/glob.h"

namespace veltrum::acquisition::sim {

using Bytes = std::vector<std::uint8_t>;

enum class TTeleFault {
  None,
  // temp12.bin
  Truncated,  ///< 12 × 1000 + 6 values: not a multiple of 12
  Short,      ///< 12 × 40 values: none taken
  Long,       ///< 12 × 3000 values
  Empty,      ///< no bytes at all
  // the job tree
  MissingDataBin,  ///< no Data.bin in the job folder
  CutFrame,        ///< Data.bin ends inside its last frame
  FewChannels,     ///< Data.bin with 7 channels
  BadTicks,        ///< "12a" as the measurement's ticks
  ExternalEntity,  ///< the patient's name is an external entity naming ROOT/marker.txt
  NestedEntities,  ///< a DOCTYPE of nested entity declarations, each ten of the one before
  EscapingId,      ///< the object identifier "../../escape"
};

/// The fault of a command-line name ("truncated", "cut-frame", ...); none for an unknown name.
std::optional<TTeleFault> TeleFaultByName(std::string_view name);
/// The names of every fault, for usage texts.
std::string TeleFaultNames();

/// The marker that ROOT/marker.txt of the external-entity fault holds; a reader that fetched the entity
/// would show it.
inline constexpr const char* kEntityMarker = "VELTRUM-ENTITY-MARKER-7F3A";

/// The default record of the simulators: a generator ECG (leads 1..12, samples 1..2500).
tarr SimulatedEcg(std::uint64_t seed = 1);

/// temp12.bin of the record: per lead 24 values of lead-in, the 2500 samples, 25 of lead-out (the
/// receiver's frame), or the fault's length.
Bytes Temp12Bytes(const tarr& ecg, TTeleFault fault = TTeleFault::None);
/// temp12.bin of n values per lead, value k of lead L being L × 1000 + k (tests of what is taken).
Bytes Temp12Numbered(int valuesPerLead, int extraValues = 0);

/// Data.bin of C channels and `frames` frames from the record (channel 0 lead I, 1 lead II, 2..7 V1..V6,
/// further channels 0); `cutBytes` bytes taken off the end.
Bytes DataBinBytes(const tarr& ecg, int channels, int frames, int cutBytes = 0);

/// The patient of the simulated job.
struct TSimPatient {
  std::string Name = "ИВАНОВ И.И.";  ///< UTF-8
  int BirthYear = 1956, BirthMonth = 4, BirthDay = 12;
  std::string Gender = "м";
  std::string Constitution = "астеник";
  std::string Address = "г. Москва";
  int Diagnose1 = 3, Diagnose2 = 25;
};

/// 100-ns ticks from 0001-01-01 of a calendar date and time.
std::int64_t TicksOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

/// DATA.xml of a measurement and of a patient (UTF-8).
std::string MeasurementXml(const std::string& objectId, const std::string& ticks);
std::string PatientXml(const TSimPatient& p);

/// Writes the job tree under root with the fault; returns the job folder (empty and `error` set on a
/// failed write).
std::filesystem::path WriteTeleJob(const std::filesystem::path& root, const tarr& ecg, TTeleFault fault,
                                   std::string& error, const TSimPatient& patient = {});

}  // namespace veltrum::acquisition::sim
