#pragma once
// The printer replaced by a folder of PDF files, for machines without a printer and for the system test:
// when the environment variable VELTRUM_PRINT_FOLDER names a folder, every job sent to "the default
// printer" is written there as the next free print-NNN.pdf instead. Unset (the default), printing goes to
// the system's default printer as before.
#include <QString>

namespace veltrum::ui {

inline constexpr const char* kPrintFolderVariable = "VELTRUM_PRINT_FOLDER";

/// The folder named by VELTRUM_PRINT_FOLDER; empty when the variable is unset or empty.
QString PrintFolder();
/// The first print-NNN.pdf (NNN from 001) not yet in `folder`.
QString NextPrintFile(const QString& folder);

}  // namespace veltrum::ui
