#pragma once
// The sex of a passport on the tools' command lines: "М"/"Ж" as the passport stores them, or M/F (either
// case), so the same letters work for import-wfdb and synth.
#include <string>

#include "archive/glob.h"

namespace veltrum::tool {

/// Sets sex from a letter; false for anything else.
inline bool ParseSex(const std::string& s, TSex& sex) {
  if (s == "М" || s == "м" || s == "M" || s == "m") sex = sMale;
  else if (s == "Ж" || s == "ж" || s == "F" || s == "f") sex = sFemale;
  else return false;
  return true;
}

}  // namespace veltrum::tool
