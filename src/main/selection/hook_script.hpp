#pragma once
// The scripts that hand a selection window its data by calling the page's
// hook. Outside text reaches a script only as a JSON string literal.
#include <cstdint>
#include <string>

namespace velbrook::host {

// Whether the call waits 100 ms first, giving a newly loaded page's set-up
// time to define its hook.
enum class HookTiming { Now, After100ms };

// setToolbarData({text, x, y}), after the 100 ms timer.
std::string toolbar_data_script(const std::string& text, std::int32_t x, std::int32_t y);
// setTranslationData({text, mode}).
std::string translation_data_script(const std::string& text, const std::string& mode, HookTiming timing);

}  // namespace velbrook::host
