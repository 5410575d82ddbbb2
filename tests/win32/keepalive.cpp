// Keeps Wine's background services alive between test programs, so that they
// are started once with their output sent to /dev/null rather than again by
// each test with CTest's output pipes.
#include <windows.h>

int main() {
  for (;;) Sleep(60'000);
}
