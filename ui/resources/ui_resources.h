#pragma once
// The program's resources (ui/resources/veltrum.qrc) live in this static library; a window that reads
// them first makes sure they are registered.

namespace veltrum::ui {

void InitResources();

}  // namespace veltrum::ui
