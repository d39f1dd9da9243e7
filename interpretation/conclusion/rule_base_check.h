#pragma once
// The check of a rule base read from its folder: do the records fit their files and each other, and does
// the statics hold a statement that can be written? A file of random bytes, of 0xFF, cut short at a record
// boundary or emptied reads without an I/O error, but then every ECG would get the norm line; such a set
// is refused as a load failure instead.
//
//   record k of a table           carries Num = k (the compiler writes every record with its number)
//   a reference (type t, num n)   t in 1..7, 9, 10 names a record 1..Count of that type's table
//   the program (us0.dta, ud0.dta) switches to types 1..10, names only records its tables hold and,
//                                 when it has entries, evaluates one
//   the statics                   hold a statement with a phrase that the program evaluates and the
//                                 print order lists
#include <string>
#include <vector>

#include "interpretation/conclusion/rule_base.h"

namespace veltrum {

/// One file found damaged: its name (as in the folder, e.g. "us7.dta") and what is wrong (Russian, UTF-8).
struct RuleBaseFault {
  std::string file;
  std::string text;
  bool dynamics = false;  ///< a file of the dynamics set (ud*.dta)
};

/// The faults of a rule base whose files were read; none for a sound one. Files that failed to read are
/// not judged again (their tables are what could be read).
std::vector<RuleBaseFault> CheckRuleBase(const RuleBase& rb, const RuleLoadReport& read);

}  // namespace veltrum
