#pragma once
// The label of the main window, which docking moves and set-up creates.
namespace velbrook::host {

inline constexpr const char* kMainWindowLabel = "main";

}  // namespace velbrook::host
