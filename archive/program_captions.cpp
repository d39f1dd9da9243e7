/*
 * Builds two captions around the version text, the long one extending the short one, and stores
 * both in the start-up globals.
 */
#include "archive/program_captions.h"

#include "archive/glob.h"

namespace veltrum {

std::string ShortCaptionText(const std::string& versionText) {
  // versionText is joined in unconverted, so it must already be ASCII or code page 1251.
  return Ansi("ВЕЛТРУМ-") + versionText + Ansi(":Стандартная ЭКГ") + "   " + Ansi(kOwnerNotice);
}

std::string LongCaptionText(const std::string& versionText) {
  return ShortCaptionText(versionText) + " " + Ansi(kContactLine);
}

void SetProgramCaptions() {
  Startup().ShortCaption = ShortCaptionText(GetVersionText());
  Startup().LongCaption = LongCaptionText(GetVersionText());
}

}  // namespace veltrum
