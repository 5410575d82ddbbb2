#pragma once
// Synthesised key events for the whole desktop: the three keys of a paste.
// Events go to whichever window holds the keyboard focus.
#include <optional>
#include <string>

namespace velbrook::platform {

enum class Key { Control, V, Return };

enum class KeyDirection {
  Press,    // key-down only
  Release,  // key-up only
  Click,    // key-down and key-up in one injection
};

// A failed injection: the kind of failure and its message.
struct KeyError {
  std::string kind;
  std::string message;
};

// One keyboard simulator, created for one paste. It injects what it is asked
// and keeps no state: which keys are held is the caller's business.
class KeyInjector {
 public:
  virtual ~KeyInjector() = default;
  // Injects the events of one key operation at once; none on success.
  virtual std::optional<KeyError> send(Key key, KeyDirection direction) = 0;
  // Releases every modifier key that is down on the keyboard right now (the
  // user's own Shift or Ctrl of a hotkey, for instance); none on success.
  virtual std::optional<KeyError> release_held_modifiers() = 0;
};

}  // namespace velbrook::platform
