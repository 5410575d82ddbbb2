# Sourced by scripts/run and scripts/test-session: starts Xvfb with openbox on
# a free display number and exports DISPLAY; stop_display ends both.
start_display() {
  local attempt
  for attempt in 1 2 3 4 5; do
    start_server || continue
    openbox >/dev/null 2>&1 &
    OPENBOX_PID=$!
    window_manager_up && return 0
    echo "openbox did not come up on $DISPLAY; starting another display" >&2
    stop_display
  done
  echo "no display with a window manager" >&2
  return 1
}

# openbox is up once it has set the desktops on the root window (a first
# start on a busy machine is slow).
window_manager_up() {
  for _ in $(seq 600); do
    kill -0 "$OPENBOX_PID" 2>/dev/null || return 1
    xdotool get_desktop >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Starts one Xvfb on a number picked at random from a range that no other
# display here uses, and exports its DISPLAY once the server holds the
# number's lock and a client can connect. Xvfb's own choice (the lowest free
# number) is the number another server has just given up, and with servers
# ending in other network namespaces at that moment a new one was left
# without the socket its clients connect to ("server already running").
# A number in use ends the server and the call fails.
start_server() {
  local n=$((200 + RANDOM % 800))
  # -noreset: the check's client leaving would otherwise reset the server,
  # and a client connecting during the reset (openbox) is turned away.
  Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    kill -0 "$XVFB_PID" 2>/dev/null || return 1
    if [ "$(cat "/tmp/.X$n-lock" 2>/dev/null | tr -d ' ')" = "$XVFB_PID" ] &&
      DISPLAY=":$n" timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb :$n takes no connections" >&2
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  return 1
}

stop_display() {
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
