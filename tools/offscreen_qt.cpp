/*
 * Prepares the environment Qt reads when the application object is made, and writes finished
 * pictures to disk.
 */
#include "tools/offscreen_qt.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <span>

#include "platform/record_file.h"
#include "platform/single_instance.h"

namespace veltrum::tool {

void PrepareOffscreenQt(bool force) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool offscreen = platform == "offscreen" || platform.startsWith("offscreen:");
  // Without force a named platform such as "xcb" stays; with it, anything but offscreen is
  // replaced.
  if (platform.isEmpty() || (force && !offscreen)) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QByteArray(RuntimeFolder().c_str()));
}

bool SavePng(const QImage& image, const std::string& path) {
  QByteArray png;
  QBuffer buffer(&png);
  // The PNG is encoded in memory first, so a failed encoding never touches the file at path.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  return WriteWholeFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                              static_cast<std::size_t>(png.size()))) == 0;
}

}  // namespace veltrum::tool
