#pragma once
// Keeps a window out of the taskbar. On Windows the tool-window style that
// Qt::Tool gives is enough; an X11 window manager also needs
// _NET_WM_STATE_SKIP_TASKBAR, set before the window is mapped.
class QWindow;

namespace velbrook::platform {

// Call before the window is mapped (from its show event); elsewhere than on
// X11 it does nothing.
void hint_skip_taskbar(QWindow& window);

}  // namespace velbrook::platform
