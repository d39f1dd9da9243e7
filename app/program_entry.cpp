#include "app/program_entry.h"

#include "app/veltrum_windows.h"
#include "archive/glob.h"
#include "archive/program_captions.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/message_box.h"
#include "ui/document/print_service.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/qt_russian.h"

namespace veltrum::app {

int RunWorkstation(QApplication& app, const std::string& programDir, const std::vector<std::string>& args,
                   ui::MessageBoxes& boxes) {
  // 2.
  SetPrinterMetrics(ui::QtPrintService::ToDefaultPrinter()->Metrics(ui::PageOrientation::Portrait));
  // 3.
  SetProgramCaptions();
  // 4.
  QApplication::setApplicationName(QStringLiteral("Veltrum12"));
  // Qt's own dialogs, buttons and menus speak Russian too.
  ui::InstallQtRussian(app);
  ui::MessageBoxSink sink(boxes);
  MessageSink* previous = SetMessages(&sink);
  // A wait for the data folder's lock another program holds is shown, and the user may cancel it.
  ui::TLockWaitWindow lockWait;
  LockWaiter* previousWaiter = SetLockWaiter(&lockWait);
  InstallRuleBaseService();
  InstallConclusionWriter();
  // 5.
  int result = 1;
  {
    TVeltrumWindows windows(programDir, args, boxes);
    if (!windows.FBase().Terminated()) {
      // 6. Closing the strip ends the loop.
      QObject::connect(&windows.FBase(), &ui::TFBase::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
      windows.FBase().show();
      result = app.exec();
    }
  }
  SetLockWaiter(previousWaiter);
  SetMessages(previous);
  return result;
}

}  // namespace veltrum::app
