#pragma once
// The readers of a tele-ECG job folder (unit tele_qor_work): the measurement's DATA.xml, the patient's
// DATA.xml and the samples in Data.bin, behind TTeleJobReaders for the job run of the work-mode switch.
// The folder comes from an outside system, so every reader treats its files as untrusted: a DATA.xml
// above 1 MiB, malformed, in an encoding other than UTF-8 or windows-1251, or without ROOT, a number that
// is not one, and a Data.bin of fewer than 8 channels or with channel descriptors past its end raise one
// TTeleJobError naming the file or the element. No DOCTYPE or entity is processed beyond the predefined
// entities and character references (a reference to any other refuses the document), and nothing is
// ever fetched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "archive/glob.h"
#include "platform/date_time.h"

namespace veltrum::acquisition {

/// The measurement description (DATA.xml of the job folder).
struct TMeasurementInfo {
  TDateTime DateTimeOfCreated = 0;
  std::string ObjectID;  ///< the patient's object identifier (code page 1251); empty when not given
};

/// The patient description (DATA.xml of the patient folder). Texts in code page 1251.
struct TPatientInfo {
  std::string DateOfCreated;  ///< as found in the file, not converted to a date
  std::string Name;
  TDateTime BirthDate = 0;  ///< 0 when not given
  bool Gender = true;       ///< true = male
  std::string Address;
  int Constitution = 0;  ///< 0 Нормостеник, 1 Гиперстеник, 2 Астеник
  int Diagnose1 = -1, Diagnose2 = -1;
};

/// A reader's failure; what() is UTF-8.
class TTeleJobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What the job run asks of the readers.
class TTeleJobReaders {
 public:
  virtual ~TTeleJobReaders() = default;
  virtual TMeasurementInfo ReadMeasurement(const std::string& measurementFolder) = 0;
  virtual TPatientInfo ReadPatient(const std::string& patientFolder) = 0;
  /// Fills a zeroed sample array from Data.bin.
  virtual void ReadChannels(const std::filesystem::path& dataBin, tarr& leads) = 0;
};

/// The name of both descriptions in their folders.
inline constexpr const char* kDataXml = "DATA.xml";
/// The largest DATA.xml read.
inline constexpr std::uintmax_t kDataXmlMaxBytes = 1u << 20;

/// 100-ns ticks from 0001-01-01 00:00 as a date-time, in integers: days = ticks div 864 000 000 000
/// − 693 593, the rest of the day as the fraction. False for a count outside years 1..9999.
bool TicksToDateTime(std::int64_t ticks, TDateTime& out);
/// The local date and time now.
TDateTime NowDateTime();

/// The measurement description from the bytes of its DATA.xml; `fileTime` is the file's modification
/// time (none when not available), `now` what an invalid tick count gives. `file` names it in errors.
TMeasurementInfo ParseMeasurementInfo(std::span<const std::uint8_t> xml, const std::string& file,
                                      std::optional<TDateTime> fileTime, TDateTime now);
/// The patient description from the bytes of its DATA.xml. A birth tick count that is a number but no
/// valid date gives 0, as a missing one does (the job then asks for the birth year). A diagnosis outside
/// the 16-bit range the examination stores it in is refused like a text that is no number.
TPatientInfo ParsePatientInfo(std::span<const std::uint8_t> xml, const std::string& file);

/// The descriptions read from folder + "DATA.xml" (a separator is added to the folder when missing).
TMeasurementInfo ReadMeasurementInfo(const std::string& folder, const std::function<TDateTime()>& now = NowDateTime);
TPatientInfo ReadPatientInfo(const std::string& folder);

/// Data.bin from the start of the stream into `leads` (all 12 × 2700 zeroed first): frames 1 .. 2700 of
/// C values, lead I = s0, II = s1, the limb leads derived with halves to even, V1..V6 = s2..s7. A frame cut
/// by the end of the file reads the rest as 0; frames after 2700 are not read. Returns the frames read.
int ReadChannels(std::istream& stream, tarr& leads);
/// The same from the file.
int ReadChannelsFile(const std::filesystem::path& dataBin, tarr& leads);

/// The readers the job run of the workstation uses.
class TTeleQORReaders final : public TTeleJobReaders {
 public:
  TMeasurementInfo ReadMeasurement(const std::string& measurementFolder) override;
  TPatientInfo ReadPatient(const std::string& patientFolder) override;
  void ReadChannels(const std::filesystem::path& dataBin, tarr& leads) override;
};

}  // namespace veltrum::acquisition
