/*
 * Turns a compiled rule base into file bytes, installs those files as one folder, and reads or
 * checks such a folder again. Encoding gives a list of names and bytes with the name map last,
 * because the map records the size and checksum of the files before it. Writing fills a hidden
 * folder beside the target, carries over what else the old folder holds, and only then swaps the
 * names; a lock shared with the loads delays the deletion of the old base. Checking works from the
 * "file" lines of the map, which the name-map parser itself skips.
 */
#include "tools/rules/rule_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum::rules {
namespace {

template <class Rec>
std::vector<std::uint8_t> Bytes(const Rec& r) {
  std::vector<std::uint8_t> b(Rec::kSize);
  r.Encode(b.data());
  return b;
}

// Tables count from 1 while the buffer counts from 0, so record k lands at (k - 1) * kSize. Only
// the Count used records are written; an empty table gives a file of 0 bytes.
template <class Rec, int Cap>
std::vector<std::uint8_t> Bytes(const RuleTable<Rec, Cap>& t) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(t.Count) * Rec::kSize);
  for (int k = 1; k <= t.Count; ++k) t[k].Encode(b.data() + static_cast<std::size_t>(k - 1) * Rec::kSize);
  return b;
}

// The name-map line that records a written file.
std::string FileLine(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // Eight lower-case hex digits and the closing zero fit in 16. VerifyRecordedFiles compares size
  // and checksum as text, so this format and the one used there must stay the same.
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(bytes));
  return "file\t" + name + "\t" + std::to_string(bytes.size()) + "\t" + crc + "\n";
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> EncodeRuleFiles(const CompiledRules& c) {
  const RuleBase& rb = *c.rules;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  auto add = [&files](std::string_view name, std::vector<std::uint8_t> bytes) {
    files.emplace_back(std::string(name), std::move(bytes));
  };
  add(rulefiles::kUs0, Bytes(rb.StaticProgram));
  add(rulefiles::kUs1, Bytes(rb.FeatureConds));
  add(rulefiles::kUs2, Bytes(rb.ValueConds));
  add(rulefiles::kUs3, Bytes(rb.ColumnConds));
  add(rulefiles::kUs4, Bytes(rb.LeadPairConds));
  add(rulefiles::kUs5, Bytes(rb.CompoundConds));
  add(rulefiles::kUs6, Bytes(rb.CountConds));
  add(rulefiles::kUsp, Bytes(rb.StatementGroups));
  add(rulefiles::kUs7, Bytes(rb.Statements));
  add(rulefiles::kUs8, Bytes(rb.StatementRefs));
  add(rulefiles::kUd0, Bytes(rb.DynamicProgram));
  add(rulefiles::kUd5, Bytes(rb.DynCompoundConds));
  add(rulefiles::kUd6, Bytes(rb.DynCountConds));
  add(rulefiles::kUd9, Bytes(rb.DynamicsConds));
  add(rulefiles::kUd10, Bytes(rb.PresenceConds));
  add(rulefiles::kUd91, Bytes(rb.DynamicsRemarks));
  add(rulefiles::kUd92, Bytes(rb.DynamicsTable));
  if (c.diagnoses) add(files::kDia, Bytes(*c.diagnoses));
  std::string map = (c.source.empty() ? std::string() : "source\t" + c.source + "\n") + FormatNameMap(c.names);
  // Runs before the map itself is added to the list, so the map never records its own size or
  // checksum.
  for (const auto& [name, bytes] : files) map += FileLine(name, bytes);
  add(kNameMapFile, std::vector<std::uint8_t>(map.begin(), map.end()));
  return files;
}

namespace {

namespace fs = std::filesystem;

// Both the written names and the names found in the old folder pass through here, so an old
// US0.DTA counts as the us0.dta just written and is not copied in beside it.
std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// True for a folder the compile may replace: empty, or holding a rule base (us0.dta or a name map).
bool Replaceable(const fs::path& dir) {
  std::error_code ec;
  // A folder that cannot be listed does not count as empty; it then has to show one of the two
  // marker files.
  if (fs::is_empty(dir, ec) && !ec) return true;
  return FileExistsInFolder(dir, rulefiles::kUs0) || FileExistsInFolder(dir, kNameMapFile);
}

// Copies what the old folder holds beside the files the compile writes (truth dumps, a diagnosis list
// the source does not give, anything the user keeps there).
int CarryOver(const fs::path& from, const fs::path& to, const std::set<std::string>& written, std::string& failedFile) {
  std::error_code ec;
  // A failed listing also ends this loop with ec set, which the test after the loop turns into a
  // read error. Without it a half-listed folder would pass as fully copied, and the rest would be
  // lost with the old base.
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (written.count(Lower(name)) > 0) continue;
    // Subfolders go along with their contents, and a symbolic link is copied as a link, not as the
    // file it points to.
    fs::copy(it->path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      failedFile = name;
      return status::FromErrno(ec.value());
    }
  }
  if (ec) {
    failedFile = from.string();
    return status::kReadError;
  }
  return 0;
}

// Puts the complete new folder in dir's place: one exchange of the two names when dir exists (the
// old base then sits at `fresh` and is removed), else one rename.
int SwapIn(const fs::path& fresh, const fs::path& dir, bool exists) {
  if (!exists) return ::rename(fresh.c_str(), dir.c_str()) == 0 ? 0 : status::FromErrno(errno);
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return status::FromErrno(errno);
    // A file system without the exchange: two renames, with a moment in which dir is missing (a load
    // then fails and is not mixed).
    const fs::path old = fs::path(fresh).concat(".old");
    // The order is dir to ".old", fresh to dir, ".old" to fresh, so both ways end with the old
    // base at `fresh`, where the caller removes it.
    if (::rename(dir.c_str(), old.c_str()) != 0) return status::FromErrno(errno);
    if (::rename(fresh.c_str(), dir.c_str()) != 0) {
      // The status is taken before the old folder is renamed back, as that call may change errno.
      const int st = status::FromErrno(errno);
      ::rename(old.c_str(), dir.c_str());
      return st;
    }
    ::rename(old.c_str(), fresh.c_str());
  }
  return 0;
}

}  // namespace

namespace {

// Removes the replaced base once no load still reads it: a load holds a shared lock on its folder.
void RemoveReplaced(const fs::path& old) {
  // The exclusive lock is granted only when the shared locks on the folder are gone. When there
  // was no old base, `fresh` has itself been renamed away, so the open fails and the removal finds
  // nothing.
  const int fd = ::open(old.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) ::flock(fd, LOCK_EX);
  std::error_code e;
  fs::remove_all(old, e);
  if (fd >= 0) ::close(fd);
}

}  // namespace

int WriteRuleFiles(const CompiledRules& c, const std::filesystem::path& dirIn, std::string& failedFile,
                   const RuleFileWriter& write) {
  std::error_code ec;
  // Resolves symbolic links first, so that the later rename replaces the real folder and not a
  // link to it.
  fs::path dir = fs::weakly_canonical(fs::absolute(dirIn, ec), ec);
  // A path ending in a slash has an empty last part; its parent path is then the folder itself.
  if (dir.filename().empty()) dir = dir.parent_path();
  const fs::path parent = dir.parent_path();
  // The error is not looked at here: without the parent folder mkdtemp fails below and gives the
  // status.
  fs::create_directories(parent, ec);
  const bool exists = fs::exists(dir, ec);
  if (exists && (!fs::is_directory(dir, ec) || !Replaceable(dir))) {
    failedFile = dir.string();
    return status::kAccessDenied;
  }
  // For a folder "base" the pattern is ".base.new.XXXXXX". It lies in the same parent, since a
  // rename cannot cross file systems; mkdtemp replaces the six X in place.
  std::string leaf = dir.filename().string();
  leaf.insert(0, 1, '.');
  leaf.append(".new.XXXXXX");
  std::string pattern = (parent / leaf).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    failedFile = dir.filename().string();
    return status::FromErrno(errno);
  }
  const fs::path fresh = pattern;
  // mkdtemp makes a folder open to its owner only, so the mode of the old folder is taken over, or
  // 0755 for a new one. The mask 07777 drops the file-type bits.
  struct stat old {};
  ::chmod(fresh.c_str(), exists && ::stat(dir.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0755);
  const auto removeFresh = [&fresh] {
    std::error_code e;
    fs::remove_all(fresh, e);
  };
  std::set<std::string> written;
  for (const auto& [name, bytes] : EncodeRuleFiles(c)) {
    written.insert(Lower(name));
    if (const int s = write ? write(fresh / name, bytes) : WriteNewFile(fresh / name, bytes)) {
      removeFresh();
      failedFile = name;
      return s;
    }
  }
  // Comes after the writing loop, since CarryOver needs the full set of written names to know what
  // to leave behind.
  if (exists) {
    if (const int s = CarryOver(dir, fresh, written, failedFile)) {
      removeFresh();
      return s;
    }
  }
  // The new folder is synced before its name changes and the parent after the swap, because a
  // rename is a change to the parent folder.
  SyncToDisk(fresh, true);
  if (const int s = SwapIn(fresh, dir, exists)) {
    removeFresh();
    failedFile = dir.string();
    return s;
  }
  RemoveReplaced(fresh);  // the old base, now at the new folder's name
  SyncToDisk(parent, true);
  return 0;
}

// The table holds the result of eight shift steps for each byte value, so the loop over the data
// takes one lookup per byte. The register starts inverted and is inverted again at the end; empty
// input therefore gives 0, recorded as "00000000".
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t v = n;
      for (int k = 0; k < 8; ++k) v = (v & 1u) != 0 ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      t[n] = v;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<FileMismatch> VerifyRecordedFiles(const std::filesystem::path& dir) {
  std::vector<FileMismatch> out;
  std::vector<std::uint8_t> bytes;
  const fs::path mapFile = ResolveInFolder(dir, kNameMapFile);
  std::error_code ec;
  if (!fs::is_regular_file(mapFile, ec)) return out;
  // The size is tested before the read, so an oversized map is never loaded into memory.
  if (fs::file_size(mapFile, ec) > kMaxNameMapBytes || ec || ReadWholeFile(mapFile, bytes) != 0) {
    out.push_back({std::string(kNameMapFile), "список файлов не читается"});
    return out;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string word, name, size, crc;
    // Lines without the word "file" and the three further fields are passed over; these are the
    // source line and the named records.
    if (!std::getline(f, word, '\t') || word != "file" || !std::getline(f, name, '\t') || !std::getline(f, size, '\t') ||
        !std::getline(f, crc))
      continue;
    const fs::path file = ResolveInFolder(dir, name);
    const auto actual = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
    // Asked before the sizes are compared: `actual` is 0 for a missing file too and would match
    // the recorded size of an empty table.
    if (!fs::is_regular_file(file, ec)) {
      out.push_back({name, "файла нет, а при компиляции он был записан"});
    } else if (std::to_string(actual) != size) {
      out.push_back({name, "размер " + std::to_string(actual) + " байт, при компиляции записано " + size});
    } else if (actual > kMaxNameMapBytes || ReadWholeFile(file, bytes) != 0) {
      out.push_back({name, "файл не читается"});
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", Crc32(bytes));
      if (crc != hex) out.push_back({name, "содержимое не совпадает с записанным при компиляции (контрольная сумма)"});
    }
  }
  return out;
}

// The report covers the rule tables only. A missing or too short diagnosis list leaves `diagnoses`
// empty, a missing name map leaves `names` empty, and `source` is not filled in.
CompiledRules ReadCompiledRules(const std::filesystem::path& dir, RuleLoadReport& report) {
  CompiledRules c;
  report = ReadRuleFiles(dir, *c.rules);
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(ResolveInFolder(dir, files::kDia), bytes) == 0 && bytes.size() >= Tdia::kSize)
    c.diagnoses = Tdia::Decode(bytes.data());
  if (ReadWholeFile(ResolveInFolder(dir, kNameMapFile), bytes) == 0)
    c.names = ParseNameMap(std::string(bytes.begin(), bytes.end()));
  return c;
}

// The map is sorted by kind and then number, so equal name maps give equal text. The role field
// and its tab are left out when there is no role.
std::string FormatNameMap(const NameMap& m) {
  std::string out;
  for (const auto& [key, e] : m) {
    out += std::string(Info(key.first).word) + "\t" + std::to_string(key.second) + "\t" + e.name;
    if (!e.fixedRole.empty()) out += "\t" + e.fixedRole;
    out += "\n";
  }
  return out;
}

NameMap ParseNameMap(const std::string& text) {
  NameMap m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::size_t start = 0;
    // Splits at each tab and keeps empty fields, so the position of a field stays its meaning.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    // Also passes over the source line, which has two fields. A "file" line falls out below, as
    // its second field is a file name and not a number.
    if (f.size() < 3) continue;
    const auto kind = KindOfMapWord(f[0]);
    char* end = nullptr;
    const long num = std::strtol(f[1].c_str(), &end, 10);
    if (!kind || *end != '\0' || f[2].empty()) continue;
    // When two lines name the same kind and number, the later one wins.
    m[{*kind, static_cast<int>(num)}] = {f[2], f.size() > 3 ? f[3] : std::string()};
  }
  return m;
}

}  // namespace veltrum::rules
