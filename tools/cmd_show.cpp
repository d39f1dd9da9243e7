// veltrum-tool show DIR N [--samples]: examination N of the archive as one JSON object (UTF-8).
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/pacient_info.h"
#include "archive/veltrum_ecg_db.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tools/commands.h"
#include "tools/exam_report.h"
#include "tools/tool_lock.h"
#include "ui/document/rtf_reader.h"
#include "ui/document/style_sheet.h"

namespace veltrum::tool {
namespace {

// Loads one examination without starting Qt's application object and turns it into a single JSON
// object. RunShow makes the checks and sets the exit code on every path; Describe runs only for a
// loaded, stored examination and calls the helpers for the lead mask and the optional samples. The
// whole run goes through the folder-reading wrapper, which shares the exit code variable with it.
struct ShowArgs {
  std::string Dir;
  int Number = 0;
  bool Samples = false;
};

// The leads of the lead table; a recording that writes no channel leads holds all twelve.
int LeadMask(const Otved& o) {
  // Bit k stands for lead k, so bit 0 stays unused: leads 1 and 2 give 2 | 4 = 6. Entries outside
  // 1..12 are skipped, and repeated leads set the same bit.
  int mask = 0;
  for (int k = 1; k <= 12; ++k)
    if (o.Ot1[k] >= 1 && o.Ot1[k] <= 12) mask |= 1 << o.Ot1[k];
  return mask == 0 ? kAllLeadsMask : mask;
}

nlohmann::json Samples(const tarr& t) {
  // The keys are in lead order but 0-based, while the samples are 1-based, hence lead - 1 below.
  // nlohmann::json sorts object keys, so the printed order differs from this one and readers must
  // look leads up by name.
  static const char* kKeys[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
  nlohmann::json s = nlohmann::json::object();
  for (int lead = 1; lead <= 12; ++lead) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 1; i <= ECGLen; ++i) a.push_back(t[lead][i]);
    s[kKeys[lead - 1]] = std::move(a);
  }
  return s;
}

nlohmann::json Describe(TPacientInfo& pat, bool samples) {
  nlohmann::json j;
  j["number"] = pat.PacientNum();
  // dump() throws on invalid UTF-8, so text stored in code page 1251 has to be converted before it
  // enters the object.
  j["name"] = codepage::Ansi1251ToUtf8(pat.FIO());
  // A year that was not given becomes null, which keeps the key present.
  j["birth_year"] = BirthYearGiven(pat.FIO(), pat.BirthYear()) ? nlohmann::json(pat.BirthYear()) : nullptr;
  // Any value other than sFemale is shown as "M".
  j["sex"] = pat.Sex() == sFemale ? "F" : "M";
  j["input_date"] = FormatIsoDate(pat.InputDate());
  j["doctor"] = codepage::Ansi1251ToUtf8(pat.Doctor());
  j["area"] = codepage::Ansi1251ToUtf8(pat.Area());
  j["lead_mask"] = LeadMask(pat.OO());
  j["ecg_type"] = pat.OO().ecg_type;
  j["channels"] = pat.OO().Strok1;
  nlohmann::json codes = nlohmann::json::array();
  // Empty slots are dropped and the order is kept: slots 5, 0, 7 give [5, 7].
  for (int k = 1; k <= 10; ++k)
    if (pat.FZaklu().zakl[k] != 0) codes.push_back(pat.FZaklu().zakl[k]);
  j["result_codes"] = codes;
  j["has_doctor_conclusion"] = !pat.DoctorDecision().empty();
  // The doctor's conclusion is our RTF (d<N>.dta); shown as its plain text.
  if (!pat.DoctorDecision().empty()) {
    const auto& rtf = pat.DoctorDecision();
    // A view into the record's own bytes, without a copy, so pat must not be reloaded while it is
    // read.
    const std::string_view bytes(reinterpret_cast<const char*>(rtf.data()), rtf.size());
    const ui::RtfReadResult read = ui::ReadRtf(bytes, ui::WorkStyleSheet());
    std::string text;
    // Only paragraphs add text, each followed by a line break; other kinds of item are left out.
    for (const ui::Item& item : read.document.Items())
      if (const auto* p = std::get_if<ui::Paragraph>(&item)) text += p->PlainText().toStdString() + "\n";
    j["doctor_conclusion"] = text;
  }
  if (samples) j["samples"] = Samples(pat.T_WithOut_Filter());
  return j;
}

void RunShow(const ShowArgs& args, int& exitCode) {
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) {
    std::cerr << "Архив не найден в папке " << args.Dir << "\n";
    exitCode = kExitRefused;
    return;
  }
  auto pat = std::make_unique<TPacientInfo>();
  // Automatic loading is switched off before the number is set, so that the explicit LoadInfo
  // below supplies the status to check.
  pat->SetAutoLoadInfo(false);
  pat->SetDBPath(args.Dir);
  pat->SetPacientNum(args.Number);
  // An impossible number never reaches LoadInfo; it takes the same status, and so the same
  // refusal, as one LoadInfo itself reports as outside the archive.
  const int s = args.Number >= 1 && args.Number <= pat->DBSize() ? pat->LoadInfo(true) : status::kOutsideArchive;
  if (s == status::kOutsideArchive) {
    std::cerr << status::Text(s) << "\n";
    exitCode = kExitRefused;
    return;
  }
  // Any other nonzero status is a failure with exit code 1, not a refusal.
  if (s != 0) {
    ReportLoadFailure(*pat, s);
    exitCode = 1;
    return;
  }
  // Tested after loading, because a number within range may still hold no stored examination.
  if (!StoredExamination(*pat)) {
    std::cerr << NotStoredText(args.Number) << "\n";
    exitCode = kExitRefused;
    return;
  }
  std::cout << Describe(*pat, args.Samples).dump() << "\n";
  exitCode = 0;
}

}  // namespace

void AddShowCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ShowArgs>();
  CLI::App* cmd = app.add_subcommand("show", "print examination N as JSON");
  cmd->add_option("DIR", args->Dir, "data folder of the archive")->required();
  cmd->add_option("N", args->Number, "examination number")->required();
  cmd->add_flag("--samples", args->Samples, "add the 12 leads' samples 1..2500");
  // RunShow is passed as a callable, so the wrapper decides when it runs; args stays alive through
  // the captured shared_ptr.
  cmd->callback([args, &exitCode] { RunReadingFolder(args->Dir, exitCode, [&] { RunShow(*args, exitCode); }); });
}

}  // namespace veltrum::tool
