#pragma once
// The program's captions, which the program entry puts into the start-up globals (Startup().ShortCaption,
// Startup().LongCaption) and which head the strip, the journal, the reports and the statistics.
#include <string>

namespace veltrum {

/// The owner notice and the contact line that end the captions (UTF-8).
inline constexpr const char* kOwnerNotice = "(c) Команда разработчиков Велтрум-12";
inline constexpr const char* kContactLine = "Поддержка: администратор вашего медицинского учреждения";

/// "ВЕЛТРУМ-" + version + ":Стандартная ЭКГ", three blanks, the owner notice (code page 1251).
std::string ShortCaptionText(const std::string& versionText);
/// The short caption followed by a blank and the contact line.
std::string LongCaptionText(const std::string& versionText);
/// Both captions of this program's version into the start-up globals; the program and the tool alike
/// start with it, so every window and page they show is headed as the program heads it.
void SetProgramCaptions();

}  // namespace veltrum
