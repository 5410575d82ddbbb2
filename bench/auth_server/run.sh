#!/bin/sh
# Bounded /health load on the sign-in callback server over loopback.
# Usage: bench/auth_server/run.sh [duration, default 10s] [connections, default 32]
# Builds an optimised standalone server from src/auth_server (with the text
# helpers of src/core, which need Qt Core only), starts it on a free port,
# runs wrk against /health and stops it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${BENCH_OUT:-$root/build/bench-auth-server}
duration=${1:-10s}
connections=${2:-32}
mkdir -p "$out"

# The server's own files, the platform helper they call (sockets kept from
# child processes) and the text helpers every layer uses.
sources="$(ls "$root"/src/auth_server/*.cpp | grep -v '/auth_server_thread\.cpp$') $root/src/platform/system_files.cpp"
sources="$sources $root/src/core/text.cpp"
# shellcheck disable=SC2046 # the flags are words of their own
c++ -std=c++20 -O2 -DNDEBUG -DBOOST_ASIO_NO_DEPRECATED -fPIC -I"$root/src" $(pkg-config --cflags Qt6Core) \
  "$here/health_server.cpp" $sources -o "$out/health_server" -pthread $(pkg-config --libs Qt6Core)

"$out/health_server" 0 >"$out/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT INT TERM
port=
for _ in $(seq 100); do
  port=$(sed -n 's|^Auth callback server listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$out/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "server did not start:"; cat "$out/server.log"; exit 1; }

echo "server: pid $server, port $port, $(nproc) processors"
wrk -t2 -c"$connections" -d"$duration" --latency "http://127.0.0.1:$port/health"
