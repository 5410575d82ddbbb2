#include "platform/display_loss.hpp"

namespace velbrook::platform {

// A Windows desktop does not end under its programs: a logout ends them.
void keep_running_on_display_loss(void*) {}

bool display_connection_broken(void*) { return false; }

}  // namespace velbrook::platform
