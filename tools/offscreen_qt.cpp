#include "tools/offscreen_qt.h"

#include <QByteArray>
#include <QtGlobal>

#include "platform/single_instance.h"

namespace veltrum::tool {

void PrepareOffscreenQt(bool force) {
  if (force || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QByteArray(RuntimeFolder().c_str()));
}

}  // namespace veltrum::tool
