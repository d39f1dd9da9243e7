/*
 * Settles whether the loaded last number can stand, and if not moves it to the catalogue's newest
 * examination. Tests on the position object come first, and the catalogue is loaded only when they
 * raise doubt. The result keeps both numbers, from which the user's line is built.
 */
#include "archive/last_num_check.h"

#include "archive/catalog_arr.h"
#include "archive/glob.h"
#include "platform/date_time.h"
#include "platform/message_box.h"

namespace veltrum {
namespace {

bool InDoubt(const TPosObj& pos) {
  if (pos.Loaded() == lsOldLoaded) return true;
  // Must precede EncodeDate, which needs a real calendar date; a date equal to today raises no
  // doubt.
  if (!IsValidDate(pos.Year(), pos.Month(), pos.Day())) return true;
  return EncodeDate(pos.Year(), pos.Month(), pos.Day()) > Today();
}

// The catalogue's messages (a file it cannot open) are not the last number's business: the archive
// check and the examination object report such files.
class QuietMessages {
 public:
  QuietMessages() : previous_(SetMessages(&sink_)) {}
  ~QuietMessages() { SetMessages(previous_); }
  QuietMessages(const QuietMessages&) = delete;
  QuietMessages& operator=(const QuietMessages&) = delete;

 private:
  // Declared before previous_, so it is constructed before its address is handed to SetMessages.
  RecordingMessageSink sink_;
  MessageSink* previous_;
};

// The loaded catalogue of the folder, unfiltered, with no last number told.
void LoadCatalogue(TCatalogArr& cat, const std::string& folder) {
  QuietMessages quiet;
  cat.SetDBPath(folder);
  cat.SetActive(true);
}

bool IsLater(const TCatalogArr& cat, std::int32_t newest, std::int32_t loaded) {
  // Testing below 1 first keeps a negative number out of the unsigned cast.
  if (loaded < 1 || static_cast<std::uint32_t>(loaded) > cat.DBSize()) return true;
  const TShortInfoRec old = cat.GetShortInfo(loaded - 1);
  if (old.FIO.Empty()) return true;
  const TShortInfoRec neu = cat.GetShortInfo(newest - 1);
  // On equal dates, loaded 7 stays against newest 3 but gives way to 9.
  return neu.Date > old.Date || (neu.Date == old.Date && newest > loaded);
}

}  // namespace

LastNumCheck CheckLastNum(TPosObj& pos, const std::string& folder) {
  LastNumCheck c;
  c.loaded = pos.Num();
  c.inDoubt = InDoubt(pos);
  // Here newest stays 0 without the catalogue having been consulted.
  if (!c.inDoubt) return c;
  TCatalogArr cat;
  LoadCatalogue(cat, folder);
  if (!cat.DBLoaded() || cat.LastNum() < 1) return c;
  c.newest = cat.LastNum();
  if (c.newest == c.loaded || !IsLater(cat, c.newest, c.loaded)) return c;
  pos.SetNum(c.newest);
  c.replaced = true;
  return c;
}

std::string LastNumCheckText(const LastNumCheck& check) {
  if (!check.replaced) return {};
  return Ansi("Номер последнего исследования взят по каталогу: ") + std::to_string(check.newest) +
         Ansi(" (в файле номера было ") + std::to_string(check.loaded) + ")";
}

}  // namespace veltrum
