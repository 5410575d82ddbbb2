#pragma once
// After a window's first page load, the memory that start-up used and freed
// goes back to the system: the C library keeps freed heap pages otherwise.

namespace velbrook::framework {

class WebWindow;

void release_start_up_memory_after_load(WebWindow& window);

}  // namespace velbrook::framework
