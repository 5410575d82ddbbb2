#pragma once
// The keyboard simulator: one SendInput call per key operation.
#include "platform/keyboard.hpp"

namespace velbrook::platform::win32 {

class Win32KeyInjector : public KeyInjector {
 public:
  std::optional<KeyError> send(Key key, KeyDirection direction) override;
  std::optional<KeyError> release_held_modifiers() override;
};

}  // namespace velbrook::platform::win32
