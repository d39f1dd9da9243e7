#include "ui/windows/program/tele_job.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/exam_store.h"
#include "archive/simulator_mark.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum::ui {
namespace {

namespace fs = std::filesystem;

// The messages to the sender, saved as one text file of the job folder at a time.
class JobMessages {
 public:
  explicit JobMessages(std::string folder) : folder_(std::move(folder)) {}
  void Add(const std::string& line) { lines_.push_back(line); }
  void AddUtf8(const char* line) { lines_.push_back(Ansi(line)); }
  void Clear() { lines_.clear(); }
  bool Empty() const { return lines_.empty(); }
  /// Writes the lines (CR LF) as folder/name; a failure is shown to the user.
  void Save(std::string_view name) const {
    std::string text;
    for (const std::string& l : lines_) text += l + "\r\n";
    const fs::path file = fs::path(folder_) / name;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (const int s = WriteWholeFileAtomic(file, bytes))
      Messages().Show(MessageKind::Error, Ansi("Не удалось записать файл ") + codepage::Utf8ToAnsi1251(file.string()) +
                                              ": " + codepage::Utf8ToAnsi1251(status::Text(s)));
  }

 private:
  std::string folder_;
  std::vector<std::string> lines_;
};

// The core's messages shown while the store holds the folder's lock (the analysis', the store's own),
// shown through the sink it replaced once the lock is let go: no box waits for the user while another
// program's store waits for the folder. The core shows boxes with OK only.
class MessagesAfterLock : public MessageSink {
 public:
  MessagesAfterLock() : previous_(SetMessages(this)) {}
  ~MessagesAfterLock() { Tell(); }
  MessagesAfterLock(const MessagesAfterLock&) = delete;
  MessagesAfterLock& operator=(const MessagesAfterLock&) = delete;
  bool Show(MessageKind kind, const std::string& text) override {
    kept_.emplace_back(kind, text);
    return true;
  }
  /// Puts the sink back and shows the messages kept, in their order.
  void Tell() {
    if (previous_ == nullptr) return;
    SetMessages(previous_);
    previous_ = nullptr;
    for (const auto& [kind, text] : kept_) Messages().Show(kind, text);
    kept_.clear();
  }

 private:
  MessageSink* previous_;
  std::vector<std::pair<MessageKind, std::string>> kept_;
};

// A failed save of the examination: told to the sender in Text.err and to the user.
void ReportSaveFailure(JobMessages& msg, int status, const std::string& file) {
  const std::string text = Ansi("ЭКГ не сохранена в архиве: ") + codepage::Utf8ToAnsi1251(StoreFailureText(status, file));
  msg.Clear();
  msg.Add(text);
  msg.Save("Text.err");
  Messages().Show(MessageKind::Error, text);
}

// The examination stored, but not read back from the archive: the sender and the user are told that it
// is there, and why the run stops.
void ReportReadBackFailure(JobMessages& msg, std::int32_t number, int status) {
  const std::string text = Ansi("ЭКГ сохранена в архиве под номером ") + std::to_string(number) +
                           Ansi(", но не прочитана из него: ") + codepage::Utf8ToAnsi1251(status::Text(status, status::Operation::File));
  msg.Clear();
  msg.Add(text);
  msg.Save("Text.err");
  Messages().Show(MessageKind::Error, text);
}

// Step 5: the patient data that must be there; false (Text.err written) when any is missing.
bool PatientComplete(const TPatientInfo& p, JobMessages& msg) {
  if (p.Name.empty()) msg.AddUtf8("Не введены Ф.И.О. пациента!");
  if (p.BirthDate == 0) msg.AddUtf8("Не введен год рождения пациента!");
  if (msg.Empty()) return true;
  msg.Save("Text.err");
  return false;
}

// Steps 6 and 7: the new examination with the patient data and the samples.
void FillExamination(TVeltrumECG_DB& db, const TMeasurementInfo& m, const TPatientInfo& p, const tarr& samples) {
  db.NewRecord();
  TPacientInfo& pi = db.Pacient();
  pi.SetInputDate(m.DateTimeOfCreated);
  pi.SetFIO(p.Name);
  int y = 0, mo = 0, d = 0;
  DecodeDate(p.BirthDate, y, mo, d);
  pi.SetBirthYear(static_cast<std::int16_t>(y % 100));
  pi.SetSex(p.Gender ? sMale : sFemale);
  pi.SetAddress(p.Address);
  pi.SetConstitution(static_cast<std::int16_t>(p.Constitution));
  pi.SetDiagnosCode1(static_cast<std::int16_t>(p.Diagnose1));
  pi.SetDiagnosCode2(static_cast<std::int16_t>(p.Diagnose2));
  pi.SetT_WithOut_Filter(samples);
  Otved oo;
  oo.Strok1 = 12;
  oo.nkat_w = pi.PacientNum();
  oo.ecg_type = 1;
  pi.SetOO(oo);
  Glob().ProcessMode = 3;
}

// Step 9: the analysis; a failure inside it is a refusal with the comment "отказ".
void Analyse(TVeltrumECG_DB& db, const TWorkWindows& w) {
  AnalysisGlobals& g = Glob();
  try {
    w.ECGWork->Processing();
  } catch (...) {
    g.AnalysisFailed = true;
  }
  if (g.AnalysisFailed) g.AnIsh.Q.Assign(AnsiToOemStr(Ansi("отказ")));
  TakeAnalysisResult(db.Pacient());
}

// Step 11: the conclusion for the sender: the doctor's, else the computer's.
void WriteResult(TVeltrumECG_DB& db, const TWorkWindows& w, JobMessages& msg) {
  msg.Clear();
  msg.AddUtf8("   ЗАКЛЮЧЕНИЕ");
  const std::vector<std::uint8_t>& doctor = db.Pacient().DoctorDecision();
  if (!doctor.empty()) {
    for (const std::string& line : w.ECGWork->ProtocolItemTexts(doctor)) msg.Add(line);
  } else {
    for (const DecisionLine& line : db.DMain) msg.Add(line.text);
  }
  msg.Save("Result.txt");
}

void RefreshRow(const TWorkWindows& w, std::int32_t n) {
  if (w.Katalog != nullptr) w.Katalog->LoadOnePacientRec(n);
}

}  // namespace

std::string JobFolderPath(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The identifier becomes one path component: anything that could name another folder is refused.
std::string PatientFolderPath(const std::string& jobFolder, const std::string& objectId) {
  const std::string component = codepage::Ansi1251ToUtf8(objectId);
  const bool control = std::any_of(objectId.begin(), objectId.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
  if (objectId == "." || objectId == ".." || objectId.find_first_of("/\\") != std::string::npos || control ||
      component.size() > 255)
    throw TTeleJobError("Недопустимый идентификатор пациента в описании измерения: \"" +
                        (control ? std::string("(управляющие символы)") : component.size() > 255 ? std::string("(длиннее 255 байт)") : component) + "\"");
  fs::path f = fs::path(jobFolder).parent_path();  // without the trailing separator
  for (int i = 0; i < 4; ++i) f = f.parent_path();
  return (f / "Objects" / component).string();
}

void RunTeleQORJob(const std::string& jobFolder, TTeleJobReaders& readers, TVeltrumECG_DB& db, const TWorkWindows& w,
                   const TScreenArea& screen) {
  // 1 .. 3.
  const std::string folder = JobFolderPath(jobFolder);
  const TMeasurementInfo measurement = readers.ReadMeasurement(folder);
  const std::string patientFolder = PatientFolderPath(folder, measurement.ObjectID);
  // 4.
  JobMessages msg(folder);
  if (!FileExistsInFolder(folder, "Data.bin")) {
    msg.AddUtf8("Не получен файл с ЭКГ!");
    msg.Save("Text.err");
    return;
  }
  // 5.
  const TPatientInfo patient = readers.ReadPatient(patientFolder);
  if (!PatientComplete(patient, msg)) return;
  // 6, 7.
  tarr samples{};
  readers.ReadChannels(ResolveInFolder(folder, "Data.bin"), samples);
  FillExamination(db, measurement, patient, samples);
  // 8. to 10. are one store: the examination, the result of its analysis and the last number are kept
  // together or not at all (the number taken from pos.dta under the folder's lock). The archive window's
  // row is read once the store is over, and what is told meanwhile is told then.
  TPacientInfo& pi = db.Pacient();
  int s = 0;
  std::string failedFile;
  {
    MessagesAfterLock told;
    TExaminationStore store(db.DBPath());
    s = store.Status();
    if (s == 0) s = db.SaveNewRecord(true);
    if (s == 0) {
      Analyse(db, w);
      s = pi.SaveInfo(false, false);
    }
    s = store.Commit(s);
    failedFile = store.FailedFile();
  }
  // Read back once the store has committed: a failure here is not one of the store, which is kept.
  const int readBack = s == 0 ? pi.LoadInfo(true) : 0;
  if (s != 0) {
    db.LastNum().Load();
    pi.LoadInfo(true);
    RefreshRow(w, pi.PacientNum());
    return ReportSaveFailure(msg, s, failedFile);
  }
  if (readBack != 0) {
    RefreshRow(w, pi.PacientNum());
    return ReportReadBackFailure(msg, pi.PacientNum(), readBack);
  }
  RefreshRow(w, pi.PacientNum());
  w.ECGWork->AddStatInfo();
  // 11.
  msg.AddUtf8("ЭКГ получена. Ожидание действий врача.");
  msg.Save("Text.msg");
  if (w.DoctorWait != nullptr && w.DoctorWait->ShowModal() == 1) {
    msg.AddUtf8("Подождите! Врач просмотривает ЭКГ.");
    msg.Save("Text.msg");
    w.ECGWork->ShowModalAt(PlaceOverWorkArea(screen));
  }
  WriteResult(db, w, msg);
}

}  // namespace veltrum::ui
