#pragma once
// The bytes of every file of a folder, to see that a failed or refused run left it as it was.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace veltrum::test_support {

/// The store's commit record: how many stores of the folder completed. A failed or refused store, or one
/// that changed nothing, leaves it as it was; a test comparing around a store that completed skips it.
inline const std::string kCommitRecord = "veltrum.cmt";

/// Every entry of a folder with its bytes, but the lock the tools take (veltrum.lck) and the names in
/// `skip`.
inline std::map<std::string, std::string> FolderBytes(const std::filesystem::path& dir,
                                                      const std::set<std::string>& skip = {}) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "veltrum.lck" || skip.count(name) != 0) continue;
    if (e.is_directory()) {
      files[e.path().filename().string()] = "<folder>";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

/// The names of the files whose bytes differ between two pictures of a folder.
inline std::set<std::string> ChangedFiles(const std::map<std::string, std::string>& a,
                                          const std::map<std::string, std::string>& b) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.insert(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.insert(name);
  return names;
}

}  // namespace veltrum::test_support
