#pragma once
// Creates an empty archive: a data folder that the program opens without any message.
#include <filesystem>
#include <string>

namespace veltrum {

/// Results of MakeArchive.
constexpr int kMakeArchiveOk = 0;
constexpr int kMakeArchiveBadSize = 1;      ///< size outside 1..65535
constexpr int kMakeArchiveExists = 2;       ///< the folder already holds an archive or one of its files
constexpr int kMakeArchiveWriteFailed = 3;  ///< the folder or a file could not be written

constexpr int kMaxArchiveSize = 65535;

/// Creates dir when missing and writes into it:
///  - every per-examination file zero-filled at size records (dan.dta, dan2.dta, kat.dta, Otv.dta,
///    dgncodes.dta, ekg2.dta, ekgd.dta, ekgp.dta);
///  - pos.dta, pos_1.dta and pos_2.dta holding number 0 and today's date;
///  - nast.nsi, uca.nsi, wra.nsi and dgn.nsi as one zero-filled record each (an empty settings
///    record and empty lists, which read without error where a 0-byte file would not).
/// Refuses, writing nothing, when size is outside 1..65535, when dir already holds kat.dta, ekg2.dta
/// or dan.dta (any case) or any other file it would create, or when dir cannot be written; on a
/// failure part way it removes every file and folder it created. errorText: a Russian message (UTF-8).
int MakeArchive(const std::filesystem::path& dir, int size, std::string& errorText);

}  // namespace veltrum
