# Sourced by scripts/run and scripts/test-session: starts Xvfb with openbox on
# a free display number and exports DISPLAY; stop_display ends both.
start_display() {
  local number_file n=""
  number_file="$(mktemp)"
  # Xvfb picks the free number itself and writes it once it listens, so two
  # displays started at the same moment never take the same number.
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    n="$(cat "$number_file")"
    [ -n "$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
  openbox >/dev/null 2>&1 &
  OPENBOX_PID=$!
  sleep 0.5
  return 0
}

stop_display() {
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
