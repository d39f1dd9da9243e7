#pragma once
// The program entry of the workstation after the single-instance check: the printer reset, the
// captions (archive/program_captions.h), the application's title, every window created once, and the
// message loop.
#include <QApplication>

#include <string>
#include <vector>

#include "ui/windows/message_boxes.h"

namespace veltrum::app {

/// Steps 2 to 6 with the application made: the printer choice reset to the default printer, the captions
/// into the start-up globals, the title "Veltrum12", the wait window for a data folder's lock another
/// program holds (ui/windows/lock_wait.h), the windows (TVeltrumWindows), the message loop until
/// the strip closes. Messages of the core go through `boxes`. Exit code 0, or 1 when start-up found no archive.
int RunWorkstation(QApplication& app, const std::string& programDir, const std::vector<std::string>& args,
                   ui::MessageBoxes& boxes);

}  // namespace veltrum::app
