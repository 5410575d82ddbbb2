#pragma once
// The two windows of the selection feature: their labels, pages and build
// options. Both are built hidden and shown once they are in place.
#include "framework/context.hpp"

#include <string>

namespace velbrook::host {

inline constexpr char kToolbarLabel[] = "toolbar";
inline constexpr char kTranslationLabel[] = "translation";

// The mode that titles the translation window "翻译"; every other mode is an AI reply.
inline constexpr char kTranslateMode[] = "translate";

framework::WindowConfig toolbar_window_config();
framework::WindowConfig translation_window_config(const std::string& mode);

// "翻译" for exactly "translate" (byte for byte), otherwise "AI回复".
std::string translation_window_title(const std::string& mode);

}  // namespace velbrook::host
