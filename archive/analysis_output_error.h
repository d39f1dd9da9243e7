#pragma once
// What an analysis raises when its output could not be written (the conclusion file t_zakl.txt), or when
// it did not run because the data folder's lock was not held (veltrum.lck): the codes and the comment
// left in memory belong to no conclusion of this examination. A batch that stores what the analysis
// left writes nothing over the examination when it sees this; any other exception raised inside the
// analysis counts as a refused analysis.
#include <stdexcept>
#include <string>

#include "platform/status.h"

namespace veltrum {

class TAnalysisOutputError : public std::runtime_error {
 public:
  /// `status` the I/O status, `file` the file's name as the user knows it; the text is UTF-8.
  TAnalysisOutputError(int status, const std::string& file)
      : std::runtime_error(status::TextAboutFile(status, file)), status_(status), file_(file) {}
  int Status() const { return status_; }
  const std::string& File() const { return file_; }

 private:
  int status_;
  std::string file_;
};

}  // namespace veltrum
