#include "ui/resources/ui_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitVeltrumResources() { Q_INIT_RESOURCE(veltrum); }

namespace veltrum::ui {

void InitResources() {
  static const bool done = (InitVeltrumResources(), true);
  (void)done;
}

}  // namespace veltrum::ui
