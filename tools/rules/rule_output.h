#pragma once
// A compiled rule base as the compiler hands it out and the decompiler takes it in: the tables of the
// rule-base folder, the diagnosis list dia.dta (when the source has one) and the name map, a text file
// beside the rule files that keeps the source names (the system never reads it).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/records.h"
#include "interpretation/conclusion/rule_base.h"
#include "tools/rules/rule_vocabulary.h"

namespace veltrum::rules {

/// names.map: a first line "source TAB <path of the source file>" when the source is known, then one
/// line per named record, "<kind word> TAB <number> TAB <name> [TAB <fixed role>]", then one line per
/// file written beside it, "file TAB <name> TAB <size in bytes> TAB <CRC-32, 8 hex digits>", UTF-8.
inline constexpr std::string_view kNameMapFile = "names.map";
/// A name map is read only up to this size (it is a few hundred kilobytes for a full base).
inline constexpr std::size_t kMaxNameMapBytes = 16u << 20;

struct NameMapEntry {
  std::string name;
  std::string fixedRole;
  friend bool operator==(const NameMapEntry&, const NameMapEntry&) = default;
};
using NameMap = std::map<std::pair<Kind, int>, NameMapEntry>;

struct CompiledRules {
  std::unique_ptr<RuleBase> rules = std::make_unique<RuleBase>();
  std::optional<Tdia> diagnoses;
  NameMap names;
  std::string source;  ///< the source file compiled (absolute path); names the base in names.map
};

/// The bytes of every file of a compiled rule base, named as in the folder (dia.dta only when present,
/// the name map last).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> EncodeRuleFiles(const CompiledRules& c);

/// Writes one file of a new rule-base folder; 0 or an I/O status.
using RuleFileWriter = std::function<int(const std::filesystem::path&, std::span<const std::uint8_t>)>;

/// Writes the seventeen rule files, dia.dta (when present) and the name map as the folder dir: into a
/// new folder beside it, which then takes dir's place in one rename (an existing dir is exchanged with
/// it and removed; the other files of an existing dir, such as the truth dumps, are carried over). A
/// failure removes the new folder and leaves dir as it was, so a reader finds the old base or the new
/// one, never a mix. An existing dir that is neither empty nor a rule-base folder (no us0.dta, no name
/// map) is refused with status::kAccessDenied. Returns 0 or the status of the first failed file, whose
/// name goes into failedFile. `write` writes each file (a test makes it fail; empty: the plain writer).
int WriteRuleFiles(const CompiledRules& c, const std::filesystem::path& dir, std::string& failedFile,
                   const RuleFileWriter& write = {});

/// CRC-32 (IEEE 802.3, as zlib and PNG) of bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

/// One file of a folder that is not the one its name map recorded.
struct FileMismatch {
  std::string file;
  std::string text;  ///< Russian, UTF-8
};
/// Compares every file the name map of dir lists with its recorded size and checksum; none when they
/// all match or when there is no name map (a base not written by this compiler).
std::vector<FileMismatch> VerifyRecordedFiles(const std::filesystem::path& dir);

/// Reads the rule files, dia.dta and the name map of a folder (each file on its own).
CompiledRules ReadCompiledRules(const std::filesystem::path& dir, RuleLoadReport& report);

std::string FormatNameMap(const NameMap& m);
NameMap ParseNameMap(const std::string& text);

}  // namespace veltrum::rules
