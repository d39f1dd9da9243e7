#pragma once
// File names inside the data and rule-base folders are resolved without regard to case,
// so that files written under either spelling are found ("T_zakl.txt" and "t_zakl.txt" are one file).
#include <filesystem>
#include <string_view>

namespace veltrum {

/// The existing entry of folder whose name equals name without regard to ASCII case;
/// folder / name (the usual spelling, for creating it) when there is none.
std::filesystem::path ResolveInFolder(const std::filesystem::path& folder, std::string_view name);

/// True when a file of that name (any case) exists in the folder.
bool FileExistsInFolder(const std::filesystem::path& folder, std::string_view name);

}  // namespace veltrum
