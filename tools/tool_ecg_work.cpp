#include "tools/tool_ecg_work.h"

#include "interpretation/conclusion/processing_order.h"
#include "platform/status.h"

namespace veltrum::tool {

void TToolECGWork::Processing() {
  const ProcessingOutcome out = ProcessExamination(db_, ProcessingCallsIn(db_, db_.DBPath()));
  if (out.current.IoStatus != 0)
    throw std::runtime_error(status::TextAboutFile(out.current.IoStatus, out.current.IoFile));
  if (out.conclusionFailed) throw std::runtime_error("Заключение не составлено");
}

}  // namespace veltrum::tool
