/*
 * Accepts a number inside the archive only with a non-blank name or an input month from 1 to 12.
 */
#include "archive/stored_examination.h"

#include "platform/codepage.h"

namespace veltrum {

bool StoredExamination(const TPacientInfo& p) {
  if (p.PacientNum() < 1 || p.PacientNum() > p.DBSize()) return false;
  return !codepage::Trim(p.FIO()).empty() || (p.InputMonth() >= 1 && p.InputMonth() <= 12);
}

}  // namespace veltrum
