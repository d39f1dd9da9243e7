#pragma once
// The Qt set-up of the tools that draw (report, trace): the offscreen platform and a runtime folder of
// our own where the session has none (Qt warns "XDG_RUNTIME_DIR not set" otherwise), so that stderr
// holds only what concerns the user. Call before the QApplication is made. Their pictures are saved here.
#include <QImage>

#include <string>

namespace veltrum::tool {

/// `force`: the offscreen platform even when QT_QPA_PLATFORM names another one. The offscreen platform
/// named with its options (`offscreen:configfile=FILE`, a screen of another size) is kept as given.
void PrepareOffscreenQt(bool force);

/// The image as a PNG file, written whole through a temporary file beside it; false when it failed.
bool SavePng(const QImage& image, const std::string& path);

}  // namespace veltrum::tool
