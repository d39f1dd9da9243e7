#include "interpretation/conclusion/rule_base.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "interpretation/conclusion/condition_texts.h"
#include "interpretation/conclusion/rule_base_check.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

// The rule files, in the order of the load report.
enum RuleFileId { fUs0, fUs1, fUs2, fUs3, fUs4, fUs5, fUs6, fUsp, fUs7, fUs8, fUd0, fUd5, fUd6, fUd9, fUd10,
                  fUd91, fUd92, kRuleFileCount };
constexpr std::array<std::string_view, kRuleFileCount> kFileNames = {
    rulefiles::kUs0, rulefiles::kUs1, rulefiles::kUs2, rulefiles::kUs3, rulefiles::kUs4, rulefiles::kUs5,
    rulefiles::kUs6, rulefiles::kUsp, rulefiles::kUs7, rulefiles::kUs8, rulefiles::kUd0, rulefiles::kUd5,
    rulefiles::kUd6, rulefiles::kUd9, rulefiles::kUd10, rulefiles::kUd91, rulefiles::kUd92};
bool IsStaticFile(int id) { return id <= fUs8; }

// The rule files open at the moment (a load keeps one open while it reads its records).
std::array<std::FILE*, kRuleFileCount>& OpenFiles() {
  static std::array<std::FILE*, kRuleFileCount> files{};
  return files;
}

// Closes the open rule files of one group; the close result goes into RuleIOResult when asked.
void CloseOpenFiles(bool statics, bool storeResult) {
  for (int id = 0; id < kRuleFileCount; ++id) {
    std::FILE*& f = OpenFiles()[static_cast<std::size_t>(id)];
    if (f == nullptr || IsStaticFile(id) != statics) continue;
    const int r = std::fclose(f) == 0 ? 0 : status::kReadError;
    if (storeResult) Glob().RuleIOResult = static_cast<std::int16_t>(r);
    f = nullptr;
  }
}

int OpenStatus(int e) {
  switch (e) {
    case ENOENT: return status::kFileNotFound;
    case ENOTDIR: return status::kPathNotFound;
    case EACCES:
    case EPERM: return status::kAccessDenied;
    default: return status::kReadError;
  }
}

// The folder of one load, opened once: every rule file is opened relative to this handle, so a folder
// renamed or swapped meanwhile does not mix the files of two bases. The handle holds a shared lock on
// the folder; a compile removes the base it replaced only under the exclusive one, so a load that began
// on the old base reads it to the end.
class FolderHandle {
 public:
  explicit FolderHandle(const std::filesystem::path& dir) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error_ = fd_ < 0 ? errno : 0;
    if (fd_ >= 0) ::flock(fd_, LOCK_SH);  // a file system without locks still reads; a swap is then retried
  }
  ~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }
  int error() const { return error_; }
  /// True when the path still names the folder this handle opened.
  bool StillAt(const std::filesystem::path& dir) const {
    struct stat a{}, b{};
    return fd_ >= 0 && ::fstat(fd_, &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// One load: the folder, whether it is the system's load (checks, debug log, open files) or a plain
// read for the tools, and what it found.
struct LoadRun {
  std::filesystem::path dir;
  bool system = true;
  RuleLoadReport report;
  std::unique_ptr<FolderHandle> folder = std::make_unique<FolderHandle>(dir);

  std::filesystem::path PathOf(int id) const { return ResolveInFolder(dir, kFileNames[static_cast<std::size_t>(id)]); }

  // The check after an open or a record read; true when it succeeded.
  bool Check(int id, int st) {
    if (system) CheckRuleFileIO(PathOf(id).string(), st);
    if (st == 0) return true;
    const std::string name(kFileNames[static_cast<std::size_t>(id)]);
    const bool listed = std::any_of(report.failed.begin(), report.failed.end(),
                                    [&name](const RuleLoadReport::Failure& f) { return f.file == name; });
    if (!listed) report.failed.push_back({name, st});  // the final read of us0.dta is not listed twice
    (IsStaticFile(id) ? report.staticsFailed : report.dynamicsFailed) = true;
    return false;
  }

  // Opens a rule file of the folder (any case of its name); only a regular file is read: a folder, a
  // device or a pipe in its place is refused without blocking. Status 0 or an I/O status.
  int OpenIn(int id, std::FILE*& f, std::int64_t& size) const {
    f = nullptr;
    if (folder->fd() < 0) return OpenStatus(folder->error());
    const std::string name = PathOf(id).filename().string();
    const int fd = ::openat(folder->fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenStatus(errno);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (f = ::fdopen(fd, "rb")) == nullptr) {
      ::close(fd);
      return status::kAccessDenied;
    }
    size = static_cast<std::int64_t>(st.st_size);
    return 0;
  }

  // Opens a rule file; nullptr (after the check) when it cannot be opened.
  std::FILE* Open(int id, std::int64_t& size) {
    std::FILE* f = nullptr;
    const int st = OpenIn(id, f, size);
    if (!Check(id, st)) return nullptr;
    if (system) OpenFiles()[static_cast<std::size_t>(id)] = f;
    return f;
  }

  void Close(int id, std::FILE* f) {
    if (system) {
      std::FILE*& slot = OpenFiles()[static_cast<std::size_t>(id)];
      if (slot == nullptr) return;  // a failed check closed it already
      slot = nullptr;
    }
    std::fclose(f);
  }

  // Reads records 1, 2, ... of a table file: until the end of the file (limit 0), or exactly `limit`
  // records. A record past the table's capacity refuses the file. Returns the records read and false
  // when the file could not be opened.
  template <class Rec, int Cap>
  bool ReadTable(int id, RuleTable<Rec, Cap>& t, int limit, int& read) {
    read = 0;
    std::int64_t size = 0;
    std::FILE* f = Open(id, size);
    if (f == nullptr) return false;
    const auto records = (size + static_cast<std::int64_t>(Rec::kSize) - 1) / static_cast<std::int64_t>(Rec::kSize);
    const std::int64_t wanted = limit > 0 ? limit : records;
    std::array<std::uint8_t, Rec::kSize> buf{};
    for (std::int64_t k = 1; k <= wanted; ++k) {
      if (k > Cap) {
        Check(id, kRuleFileTooLong);
        break;
      }
      if (std::fread(buf.data(), 1, buf.size(), f) != buf.size()) {
        Check(id, status::kReadError);
        break;
      }
      if (!Check(id, 0)) break;
      t[static_cast<int>(k)] = Rec::Decode(buf.data());
      t.Count = ++read;
    }
    Close(id, f);
    return true;
  }

  // A one-record file read into its record: false when it could not be opened; failedRead set when
  // the record could not be read.
  template <class Rec>
  bool ReadOne(int id, Rec& r, bool& failedRead) {
    auto table = std::make_unique<RuleTable<Rec, 1>>();
    int read = 0;
    const bool opened = ReadTable(id, *table, 1, read);
    failedRead = opened && read == 0;
    if (read == 1) r = (*table)[1];
    Count(id, read);
    return opened;
  }

  template <class Rec, int Cap>
  bool ReadAll(int id, RuleTable<Rec, Cap>& t, int limit = 0) {
    int read = 0;
    const bool opened = ReadTable(id, t, limit, read);
    Count(id, read);
    return opened;
  }

  void Count(int id, int n) {
    for (auto& [file, count] : report.counts)
      if (file == kFileNames[static_cast<std::size_t>(id)]) count = n;
  }
};

RuleLoadReport EmptyReport() {
  RuleLoadReport r;
  for (std::string_view name : kFileNames) r.counts.emplace_back(std::string(name), 0);
  return r;
}

// Step 1: the statics group stops at the first file that cannot be opened and at a failed read of usp.dta.
bool LoadStatics(LoadRun& run, RuleBase& rb) {
  bool failedRead = false;
  return run.ReadOne(fUs0, rb.StaticProgram, failedRead) && run.ReadAll(fUs1, rb.FeatureConds) &&
         run.ReadAll(fUs2, rb.ValueConds) && run.ReadAll(fUs3, rb.ColumnConds) &&
         run.ReadAll(fUs4, rb.LeadPairConds) && run.ReadAll(fUs5, rb.CompoundConds) &&
         run.ReadAll(fUs6, rb.CountConds) && run.ReadOne(fUsp, rb.StatementGroups, failedRead) && !failedRead &&
         run.ReadAll(fUs7, rb.Statements) && run.ReadAll(fUs8, rb.StatementRefs);
}

// Step 3: the dynamics group stops at the first file that cannot be opened.
bool LoadDynamics(LoadRun& run, RuleBase& rb) {
  bool failedRead = false;
  return run.ReadOne(fUd0, rb.DynamicProgram, failedRead) && run.ReadAll(fUd5, rb.DynCompoundConds) &&
         run.ReadAll(fUd6, rb.DynCountConds);
}

// Step 4: the dynamics extras, likewise.
bool LoadDynamicsExtras(LoadRun& run, RuleBase& rb) {
  bool failedRead = false;
  return run.ReadAll(fUd9, rb.DynamicsConds) && run.ReadAll(fUd10, rb.PresenceConds) &&
         run.ReadAll(fUd91, rb.DynamicsRemarks, 4) && run.ReadOne(fUd92, rb.DynamicsTable, failedRead);
}

// A truth-dump file is created empty when it is missing (as a new file: never through a link left under
// its name); failures there are not checked.
void EnsureDumpFile(const std::filesystem::path& dir, std::string_view name) {
  if (!FileExistsInFolder(dir, name)) WriteNewFile(ResolveInFolder(dir, name), {});
}

}  // namespace

RuleBase& Rules() {
  static RuleBase rb;
  return rb;
}

RuleLoadReport LoadRuleBase() { return LoadRuleBase(Startup().USDir); }

namespace {

// Step 6: a set that read without an I/O error but does not fit together fails like one that did not
// read; its files are listed with their fault. The system's load records a statics fault as the check
// after a read does (RuleLoadError, the debug log).
void AddFaults(LoadRun& run, const RuleBase& rb) {
  const bool staticsRead = !run.report.staticsFailed, dynamicsRead = !run.report.dynamicsFailed;
  for (const RuleBaseFault& f : CheckRuleBase(rb, run.report)) {
    if (f.dynamics ? !dynamicsRead : !staticsRead) continue;  // judged only where the whole group was read
    run.report.failed.push_back({f.file, status::kRuleFileDamaged, f.text});
    (f.dynamics ? run.report.dynamicsFailed : run.report.staticsFailed) = true;
    if (run.system && !f.dynamics) CheckRuleFileIO(ResolveInFolder(run.dir, f.file).string(), status::kRuleFileDamaged);
  }
}

RuleLoadReport LoadOnce(const std::filesystem::path& usDir, bool& swapped) {
  RuleBase& rb = Rules();
  rb = RuleBase{};
  LoadRun run{usDir, true, EmptyReport()};
  if (LoadStatics(run, rb)) EnsureDumpFile(usDir, rulefiles::kUss);
  ResetDynamicTruth();
  LoadDynamics(run, rb);  // the extras are a group of their own, loaded even when this one stopped
  if (LoadDynamicsExtras(run, rb)) EnsureDumpFile(usDir, rulefiles::kUsd);
  // Step 5: the final read of the program decides RuleLoadError as written ...
  ResetStaticTruth();
  bool failedRead = false;
  run.ReadOne(fUs0, rb.StaticProgram, failedRead);
  AddFaults(run, rb);
  // ... but a broken statics set must not read as a sound one: every ECG would then get the norm line.
  if (run.report.staticsFailed) Glob().RuleLoadError = 1;
  rb.StaticsFailed = run.report.staticsFailed;
  rb.DynamicsFailed = run.report.dynamicsFailed;
  run.report.ruleLoadError = Glob().RuleLoadError;
  swapped = !run.folder->StillAt(usDir);
  return run.report;
}

}  // namespace

RuleLoadReport LoadRuleBase(const std::filesystem::path& usDir) {
  // A compile swaps in a whole new folder and removes the old one; a load that the removal cut short
  // reads the new folder again.
  constexpr int kAttempts = 5;
  RuleLoadReport report;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    bool swapped = false;
    report = LoadOnce(usDir, swapped);
    if (report.failed.empty() || !swapped) break;
  }
  return report;
}

void InstallRuleBaseService() {
  services::Interpretation().LoadRuleBase = [] { LoadRuleBase(); };
}

RuleLoadReport ReadRuleFiles(const std::filesystem::path& usDir, RuleBase& rb) {
  rb = RuleBase{};
  LoadRun run{usDir, false, EmptyReport()};
  bool failedRead = false;
  run.ReadOne(fUs0, rb.StaticProgram, failedRead);
  run.ReadAll(fUs1, rb.FeatureConds);
  run.ReadAll(fUs2, rb.ValueConds);
  run.ReadAll(fUs3, rb.ColumnConds);
  run.ReadAll(fUs4, rb.LeadPairConds);
  run.ReadAll(fUs5, rb.CompoundConds);
  run.ReadAll(fUs6, rb.CountConds);
  run.ReadOne(fUsp, rb.StatementGroups, failedRead);
  run.ReadAll(fUs7, rb.Statements);
  run.ReadAll(fUs8, rb.StatementRefs);
  run.ReadOne(fUd0, rb.DynamicProgram, failedRead);
  run.ReadAll(fUd5, rb.DynCompoundConds);
  run.ReadAll(fUd6, rb.DynCountConds);
  run.ReadAll(fUd9, rb.DynamicsConds);
  run.ReadAll(fUd10, rb.PresenceConds);
  run.ReadAll(fUd91, rb.DynamicsRemarks, 4);
  run.ReadOne(fUd92, rb.DynamicsTable, failedRead);
  AddFaults(run, rb);
  rb.StaticsFailed = run.report.staticsFailed;
  rb.DynamicsFailed = run.report.dynamicsFailed;
  return run.report;
}

void CheckRuleFileIO(std::string_view file, int ioStatus) {
  AnalysisGlobals& g = Glob();
  g.RuleIOResult = static_cast<std::int16_t>(ioStatus);
  if (ioStatus == 0) {
    g.RuleLoadError = 0;
    return;
  }
  FDebug().AddLine(codepage::Utf8ToAnsi1251(file));
  g.RuleLoadError = 1;
  CloseOpenFiles(true, false);  // RuleIOResult keeps the failure
}

void CloseStaticRuleFiles() { CloseOpenFiles(true, true); }
void CloseDynamicRuleFiles() { CloseOpenFiles(false, true); }

int OpenRuleFileCount() {
  int n = 0;
  for (std::FILE* f : OpenFiles()) n += f != nullptr ? 1 : 0;
  return n;
}

const CheckedArray2<std::uint8_t, 1, 12, 1, 4>& OppositeLeads() {
  static const auto t = [] {
    CheckedArray2<std::uint8_t, 1, 12, 1, 4> a{};
    auto set = [&a](int lead, std::initializer_list<int> opposite) {
      int i = 1;
      for (int o : opposite) a[lead][i++] = static_cast<std::uint8_t>(o);
    };
    set(kLeadI, {kLeadIII, kLeadAVF});
    set(kLeadIII, {kLeadI, kLeadAVL, kLeadV1 + 1, kLeadV1 + 2});
    set(kLeadAVL, {kLeadIII, kLeadAVF});
    set(kLeadAVF, {kLeadI, kLeadAVL, kLeadV1 + 1, kLeadV1 + 2});
    set(kLeadV1, {kLeadIII, kLeadAVF, kLeadV1 + 4, kLeadV1 + 5});
    set(kLeadV1 + 1, {kLeadIII, kLeadAVF, kLeadV1 + 4, kLeadV1 + 5});
    set(kLeadV1 + 2, {kLeadIII, kLeadAVF});
    return a;
  }();
  return t;
}

std::string DynamicsRulesMissingLine() {
  return ConclusionText("-Правила динамики не загружены: изменения заключения не оценивались",
                        "-Dynamics rules not loaded: the changes of the conclusion were not assessed");
}

bool WriteDynamicsRulesMissing() {
  if (!Rules().DynamicsFailed) return false;
  Glob().ZaklFile.WriteLine(DynamicsRulesMissingLine());
  return true;
}

}  // namespace veltrum
