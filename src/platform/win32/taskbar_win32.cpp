#include "platform/taskbar.hpp"

namespace velbrook::platform {

// The tool-window style that Qt::Tool gives keeps the window out of the taskbar.
void hint_skip_taskbar(QWindow&) {}

}  // namespace velbrook::platform
