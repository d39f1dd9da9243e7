// veltrum: the 12-lead resting ECG workstation.
// Usage: veltrum [DATA_FOLDER] [-S|-SINGLE] [-L|-LAST] [-A|-ARCHIVE] [-QOR]
#include <QApplication>

#include <string>
#include <vector>

#include "app/program_entry.h"
#include "platform/single_instance.h"
#include "ui/windows/message_boxes.h"

int main(int argc, char** argv) {
  // 1. One instance: a second start ends at once, without a message.
  veltrum::SingleInstance instance;
  if (instance.Acquire(veltrum::RuntimeFolder() / veltrum::kInstanceLockName) == veltrum::InstanceLock::AlreadyRunning)
    return 0;
  QApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  veltrum::ui::QtMessageBoxes boxes;
  return veltrum::app::RunWorkstation(app, QCoreApplication::applicationDirPath().toStdString(), args, boxes);
}
