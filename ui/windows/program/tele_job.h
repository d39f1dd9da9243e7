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

#include "acquisition/tele/tele_qor_work.h"
#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

// The readers and what they read live with the tele-ECG device layer.
using acquisition::TMeasurementInfo;
using acquisition::TPatientInfo;
using acquisition::TTeleJobError;
using acquisition::TTeleJobReaders;

/// The job folder with "/" separators and a trailing "/".
std::string JobFolderPath(std::string folder);
/// The patient folder: the job folder's fourth ancestor + "/Objects/" + the object identifier (code page
/// 1251, made a UTF-8 path component). The identifier comes from outside: ".", "..", one holding "/" or
/// "\" or a control character, or longer than 255 bytes raises TTeleJobError, so the run never reads
/// outside the job tree.
std::string PatientFolderPath(const std::string& jobFolder, const std::string& objectId);

/// Steps 1 to 11 of the run on the job folder; the caller ends the program afterwards (step 12). Uses the
/// ECG work window (analysis, modal run, protocol texts, statistics), the archive window's catalogue and
/// the doctor-wait window of `w`.
void RunTeleQORJob(const std::string& jobFolder, TTeleJobReaders& readers, TVeltrumECG_DB& db, const TWorkWindows& w,
                   const TScreenArea& screen);

}  // namespace veltrum::ui
