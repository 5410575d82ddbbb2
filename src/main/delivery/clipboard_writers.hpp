#pragma once
// The four ways a delivery puts one item on the clipboard. The two writers
// that take a path check it before the clipboard is touched; each wraps a
// failure of the clipboard in its own phrase followed by the cause.
#include "core/result.hpp"
#include "platform/clipboard.hpp"

#include <string>

namespace velbrook::host {

Result<void> set_clipboard_file(platform::Clipboard& clipboard, const std::string& path);
Result<void> set_clipboard_text(platform::Clipboard& clipboard, const std::string& text);
Result<void> set_clipboard_image_base64(platform::Clipboard& clipboard, const std::string& base64);
Result<void> set_clipboard_image_file(platform::Clipboard& clipboard, const std::string& path);

// Strict standard Base64 (canonical padding, no white space), or the reason
// the text is not.
Result<std::string> decode_base64(const std::string& text);

}  // namespace velbrook::host
