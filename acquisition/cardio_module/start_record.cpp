/*
 * Takes one recording through the module library and keeps its outcome. StartRecord loads the
 * library, creates a monitor with this object as `user` and runs it; during that run
 * RecordDataCallback stores the leads in Buffers and sets the flags that StartRecord judges
 * afterwards. mr starts at 2 and becomes 1 only at the very end, so each early return counts as no
 * recording.
 */
#include "acquisition/cardio_module/start_record.h"

#include "acquisition/cardio_module/comm_dll.h"
#include "archive/glob.h"

namespace veltrum::cm {

void TCardioRecorder::RecordDataCallback(void* user, const cm_lead* leads) {
  auto* self = static_cast<TCardioRecorder*>(user);
  if (self == nullptr) return;
  // Set before storing, so it stays true even when StoreDelivery fails. A further call overwrites
  // the counts and the result of the one before.
  self->delivery_ = true;
  for (int l = 0; l < 12; ++l)
    self->delivered_[l] = leads == nullptr || leads[l].samples == nullptr || leads[l].count < 0 ? 0 : leads[l].count;
  // Nothing may leave through the library's frames.
  try {
    self->stored_ = StoreDelivery(self->RegMode, self->LS, self->TestECGNum, leads, self->Buffers);
    self->tooShort_ = self->stored_ ? std::nullopt : TooShortLead(self->RegMode, self->LS, leads);
  } catch (...) {
    self->stored_ = false;
  }
}

void TCardioRecorder::StartRecord(std::uint8_t Mode, std::uint16_t LeadMask, std::uint8_t Flag,
                                  MessageSink& messages) {
  // 1.
  RegMode = Mode;
  // RegMode and LS must be set before Exec, since the callback reads them.
  LS = RecordLeadSet(Mode, LeadMask);
  mr = 2;
  delivery_ = stored_ = noData_ = simulated_ = false;
  tooShort_.reset();
  delivered_.fill(0);
  // 2. to 4.; the library is closed when `dll` goes (7.).
  const std::filesystem::path file = Module ? CommDllPath(programDir_, *Module) : CommDllPath(programDir_);
  TCommDll dll;
  switch (dll.Load(file)) {
    case TCommDll::TLoad::NotLoaded: messages.Show(MessageKind::Information, "DLL not found..."); return;
    case TCommDll::TLoad::NoFunction: messages.Show(MessageKind::Information, "Function not exists..."); return;
    case TCommDll::TLoad::Ok: break;
  }
  // Copied now because `dll` closes on return; it is thus known even when no monitor is created.
  simulated_ = dll.Simulated;
  // 5.
  cm_monitor* monitor = dll.Create(Mode, LS, Flag, &TCardioRecorder::RecordDataCallback, this);
  if (monitor == nullptr) {
    messages.Show(MessageKind::Warning, Ansi("Нет связи с кардиомодулем!"));
    return;
  }
  const int result = dll.Exec(monitor);
  // 6.
  dll.Destroy(monitor);
  // A result other than 1 leaves mr at 2 even if leads were delivered.
  if (result != 1) return;
  // OK without stored leads is no recording; noData_ tells it apart from a cancelled one.
  if (!delivery_ || !stored_) {
    noData_ = true;
    return;
  }
  mr = 1;
}

}  // namespace veltrum::cm
