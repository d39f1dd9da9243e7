#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <fstream>

namespace veltrum {
namespace {

TEST(FileNames, NameIsFoundWithoutRegardToCase) {
  const auto dir = std::filesystem::temp_directory_path() / ("veltrum_fn_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "T_zakl.txt") << "1";
  std::ofstream(dir / "otv.dta") << "x";
  EXPECT_EQ(ResolveInFolder(dir, "t_zakl.txt").filename(), "T_zakl.txt");
  EXPECT_EQ(ResolveInFolder(dir, "Otv.dta").filename(), "otv.dta");
  EXPECT_TRUE(FileExistsInFolder(dir, "OTV.DTA"));
  // A file that is not there gets its usual spelling, for creating it.
  EXPECT_EQ(ResolveInFolder(dir, "dgncodes.dta"), dir / "dgncodes.dta");
  EXPECT_FALSE(FileExistsInFolder(dir, "dgncodes.dta"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veltrum
