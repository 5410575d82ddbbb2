# Sourced by scripts/run and scripts/test: starts Xvfb with openbox on a free
# display number and exports DISPLAY; stop_display ends both.
start_display() {
  local n
  for n in $(seq 60 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      export DISPLAY=":$n"
      openbox >/dev/null 2>&1 &
      OPENBOX_PID=$!
      sleep 0.5
      return 0
    fi
  done
  echo "no free display number for Xvfb" >&2
  return 1
}

stop_display() {
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
