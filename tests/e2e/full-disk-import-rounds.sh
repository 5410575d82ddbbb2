#!/usr/bin/env bash
# Runs the case of full-disk-import.test.mjs for many rounds (20 unless
# given), outside the suite: a disk that fills during an import at a random
# point must never cost the local copy. Run from the repository's root after
# scripts/build, as root (the homes are tmpfs mounts).
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-20}"
VELBROOK_FILL_ROUNDS="$rounds" QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb \
  VELBROOK_BINARY="${VELBROOK_BINARY:-$PWD/build/debug/src/main/velbrook}" \
  VELBROOK_E2E_BINARY="${VELBROOK_E2E_BINARY:-$PWD/build/debug/src/main/velbrook-e2e}" \
  scripts/test-session node --test --experimental-websocket --test-concurrency=1 --test-force-exit \
  --test-timeout=3600000 tests/e2e/full-disk-import.test.mjs
