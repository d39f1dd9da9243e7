#include "tools/offscreen_qt.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/single_instance.h"

namespace veltrum::tool {
namespace {

QtMessageHandler g_previous = nullptr;

void WithoutPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("propagateSizeHints"))) return;
  if (g_previous != nullptr) g_previous(type, context, text);
}

}  // namespace

void PrepareOffscreenQt(bool force) {
  if (force || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QByteArray(RuntimeFolder().c_str()));
  if (g_previous == nullptr) g_previous = qInstallMessageHandler(WithoutPlatformNotices);
}

}  // namespace veltrum::tool
