#pragma once
// The tele-ECG job run: one measurement folder prepared by an outside tele-ECG system becomes an
// examination, is analysed, waits for a doctor and answers the sender through text files in the folder
// (Text.err, Text.msg, Result.txt: one line each, code page 1251, CR LF). The readers of the folder's
// files sit behind TTeleJobReaders; they raise TTeleJobError (or any std::exception) when a file cannot
// be read, which stops the run where it occurs. No Qt here.
//
// On this platform the folder's separators are "/" ("\" is replaced), and a failed save is told to the
// sender and the user instead of passing silently; pos.dta advances only after the examination is stored.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/program/work_windows.h"

namespace veltrum::ui {

/// The measurement description (DATA.xml of the job folder).
struct TMeasurementInfo {
  TDateTime DateTimeOfCreated = 0;
  std::string ObjectID;  ///< the patient's object identifier
};

/// The patient description (DATA.xml of the patient folder). Texts in code page 1251.
struct TPatientInfo {
  std::string Name;
  TDateTime BirthDate = 0;  ///< 0 when not given
  bool Gender = true;       ///< true = male
  std::string Address;
  int Constitution = 0;
  int Diagnose1 = -1, Diagnose2 = -1;
};

/// A reader's failure; what() is UTF-8.
class TTeleJobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTeleJobReaders {
 public:
  virtual ~TTeleJobReaders() = default;
  virtual TMeasurementInfo ReadMeasurement(const std::string& measurementFolder) = 0;
  virtual TPatientInfo ReadPatient(const std::string& patientFolder) = 0;
  /// Fills a zeroed sample array from Data.bin.
  virtual void ReadChannels(const std::filesystem::path& dataBin, tarr& leads) = 0;
};

/// The job folder with "/" separators and a trailing "/".
std::string JobFolderPath(std::string folder);
/// The patient folder: the job folder's fourth ancestor + "/Objects/" + the object identifier.
std::string PatientFolderPath(const std::string& jobFolder, const std::string& objectId);

/// Steps 1 to 11 of the run on the job folder; the caller ends the program afterwards (step 12). Uses the
/// ECG work window (analysis, modal run, protocol texts, statistics), the archive window's catalogue and
/// the doctor-wait window of `w`.
void RunTeleQORJob(const std::string& jobFolder, TTeleJobReaders& readers, TVeltrumECG_DB& db, const TWorkWindows& w,
                   const TScreenArea& screen);

}  // namespace veltrum::ui
