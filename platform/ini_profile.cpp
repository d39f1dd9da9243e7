#include "platform/ini_profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

constexpr std::string_view kIniName = "ecg.ini";


// Names are compared as the locale compares them (1251: Latin and Cyrillic letters alike).
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (codepage::UpperLocale1251(a[i]) != codepage::UpperLocale1251(b[i])) return false;
  }
  return true;
}

// The file as lines without their line ends (LF or CR LF).
struct IniLines {
  std::vector<std::string> lines;
};

IniLines SplitLines(const std::vector<std::uint8_t>& bytes) {
  IniLines r;
  std::string cur;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      r.lines.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b));
    }
  }
  if (!cur.empty()) {
    if (cur.back() == '\r') cur.pop_back();
    r.lines.push_back(std::move(cur));
  }
  return r;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view t = codepage::Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return codepage::Trim(t.substr(1, close - 1));
}

// Key and raw value of a "key=value" line (comment lines start with ';').
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = codepage::Trim(line);
  if (t.empty() || t.front() == ';') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = codepage::Trim(t.substr(0, eq));
  value = codepage::Trim(t.substr(eq + 1));
  return true;
}

// Where a section's lines are: the header line and one past its last line; header -1 when missing.
struct SectionSpan {
  int header = -1;
  int end = 0;
};

SectionSpan FindSection(const IniLines& ini, std::string_view section) {
  SectionSpan s;
  const int n = static_cast<int>(ini.lines.size());
  for (int i = 0; i < n; ++i) {
    const auto name = SectionName(ini.lines[static_cast<std::size_t>(i)]);
    if (!name) continue;
    if (s.header >= 0) {
      s.end = i;
      return s;
    }
    if (SameName(*name, section)) s.header = i;
  }
  s.end = n;
  return s;
}

// Line index of key inside the section, or -1.
int FindKey(const IniLines& ini, const SectionSpan& s, std::string_view key) {
  for (int i = s.header + 1; i < s.end; ++i) {
    std::string_view k, v;
    if (SplitKeyLine(ini.lines[static_cast<std::size_t>(i)], k, v) && SameName(k, key)) return i;
  }
  return -1;
}

std::string_view DropQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// How a profile file stands: read, missing, or not read and why.
enum class TProfileState { Read, Missing, NotRegular, TooLarge, Unreadable };

struct ProfileRead {
  TProfileState state = TProfileState::Missing;
  int status = 0;  ///< the I/O status when Unreadable
  std::vector<std::uint8_t> bytes;
};

// Only a regular file of bounded size is read. It is opened without waiting (a FIFO never blocks) and
// judged by what was opened, so a link to a device or a file swapped in between is never read on.
ProfileRead ReadOpenProfile(int fd) {
  ProfileRead r;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {TProfileState::NotRegular, 0, {}};
  if (st.st_size > static_cast<off_t>(kMaxProfileBytes)) return {TProfileState::TooLarge, 0, {}};
  // One byte more than the bound: a file that grew meanwhile is still found too large.
  r.bytes.resize(kMaxProfileBytes + 1);
  std::size_t have = 0;
  while (have < r.bytes.size()) {
    const ssize_t n = ::read(fd, r.bytes.data() + have, r.bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {TProfileState::Unreadable, status::kReadError, {}};
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > kMaxProfileBytes) return {TProfileState::TooLarge, 0, {}};
  r.bytes.resize(have);
  r.state = TProfileState::Read;
  return r;
}

ProfileRead ReadProfileBytes(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT || errno == ENOTDIR ? TProfileState::Missing : TProfileState::Unreadable, status::FromErrno(errno), {}};
  ProfileRead r = ReadOpenProfile(fd);
  ::close(fd);
  return r;
}

// The parsed profile, read again only when the file changed (another file, size or time stamp), so
// that a key lookup costs a stat, not a read of the file. File times are coarse (a clock tick): a file
// changed in the last two seconds could change again unseen under the same times, so it is read anew on
// every lookup until it has settled.
class ProfileCache {
 public:
  std::shared_ptr<const IniLines> Lines(const std::filesystem::path& file) {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    const std::lock_guard lock(mutex_);
    Entry& e = entries_[file.string()];
    if (exists && e.lines && e.settled && SameFile(e.st, st)) return e.lines;
    const ProfileRead r = ReadProfileBytes(file);
    e.lines = r.state == TProfileState::Read ? std::make_shared<const IniLines>(SplitLines(r.bytes)) : nullptr;
    e.st = st;
    e.settled = exists && Settled(st);
    return e.lines;
  }

 private:
  static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  }
  static bool Settled(const struct stat& st) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + 2 < now.tv_sec;
  }
  struct Entry {
    struct stat st {};
    std::shared_ptr<const IniLines> lines;
    bool settled = false;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

ProfileCache& Profiles() {
  static ProfileCache cache;
  return cache;
}

std::optional<std::string> LookUp(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  const std::shared_ptr<const IniLines> lines = Profiles().Lines(file);
  if (!lines) return std::nullopt;
  const IniLines& ini = *lines;
  const SectionSpan s = FindSection(ini, section);
  if (s.header < 0) return std::nullopt;
  const int at = FindKey(ini, s, key);
  if (at < 0) return std::nullopt;
  std::string_view k, v;
  SplitKeyLine(ini.lines[static_cast<std::size_t>(at)], k, v);
  return std::string(DropQuotes(v));
}

// The new key line goes after the last non-empty line of its section.
void SetKeyLine(IniLines& ini, std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  const SectionSpan s = FindSection(ini, section);
  if (s.header < 0) {
    if (!ini.lines.empty() && !codepage::Trim(ini.lines.back()).empty()) ini.lines.emplace_back();
    std::string header(1, '[');
    header.append(section).push_back(']');
    ini.lines.push_back(std::move(header));
    ini.lines.push_back(std::move(line));
    return;
  }
  const int at = FindKey(ini, s, key);
  if (at >= 0) {
    ini.lines[static_cast<std::size_t>(at)] = std::move(line);
    return;
  }
  int insertAt = s.end;
  while (insertAt > s.header + 1 && codepage::Trim(ini.lines[static_cast<std::size_t>(insertAt - 1)]).empty()) --insertAt;
  ini.lines.insert(ini.lines.begin() + insertAt, std::move(line));
}

std::vector<std::uint8_t> JoinLines(const IniLines& ini) {
  std::vector<std::uint8_t> out;
  for (const std::string& l : ini.lines) {
    out.insert(out.end(), l.begin(), l.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

int EnsureFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  if (folder.empty()) return 0;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec == std::errc::permission_denied ? status::kAccessDenied : status::kPathNotFound;
  return 0;
}

std::filesystem::path ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::filesystem::path(pw->pw_dir) / ".config";
  return ".config";
}

}  // namespace

std::filesystem::path EcgIniPath() { return ResolveInFolder(ConfigHome() / "veltrum", kIniName); }

std::optional<std::string> ProfileFault(const std::filesystem::path& file) {
  const ProfileRead r = ReadProfileBytes(file);
  std::string why;
  switch (r.state) {
    case TProfileState::Read:
    case TProfileState::Missing: return std::nullopt;
    case TProfileState::NotRegular: why = "это не обычный файл"; break;
    case TProfileState::TooLarge: why = "он больше " + std::to_string(kMaxProfileBytes / 1024) + " КиБ"; break;
    case TProfileState::Unreadable: why = status::Text(r.status, status::Operation::File); break;
  }
  return "Файл настроек " + file.string() + " не прочитан (" + why + "): настройки взяты по умолчанию";
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view def) {
  auto v = LookUp(file, section, key);
  return v ? *v : std::string(def);
}

int ReadProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int def) {
  const auto v = LookUp(file, section, key);
  if (!v || v->empty()) return def;
  std::string_view digits = *v;
  if (digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return def;
  return value;
}

bool ReadProfileBool(const std::filesystem::path& file, std::string_view section, std::string_view key, bool def) {
  return ReadProfileInt(file, section, key, def ? 1 : 0) != 0;
}

int WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view value) {
  const ProfileValue one{std::string(section), std::string(key), std::string(value)};
  return WriteProfileValues(file, std::span(&one, 1));
}

int WriteProfileValues(const std::filesystem::path& file, std::span<const ProfileValue> values) {
  if (int s = EnsureFolder(file)) return s;
  // A profile that is not read (unreadable, no regular file, too large) is never replaced by one
  // holding only the new keys.
  const ProfileRead r = ReadProfileBytes(file);
  if (r.state == TProfileState::Unreadable) return r.status;
  if (r.state == TProfileState::NotRegular || r.state == TProfileState::TooLarge) return status::kAccessDenied;
  IniLines ini = SplitLines(r.bytes);
  for (const ProfileValue& v : values) SetKeyLine(ini, v.section, v.key, v.value);
  return WriteWholeFileAtomic(file, JoinLines(ini));
}

int WriteProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int value) {
  return WriteProfileString(file, section, key, std::to_string(value));
}

int WriteProfileBool(const std::filesystem::path& file, std::string_view section, std::string_view key, bool value) {
  return WriteProfileInt(file, section, key, value ? 1 : 0);
}

}  // namespace veltrum
