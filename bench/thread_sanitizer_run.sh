#!/usr/bin/env bash
# hourlark under ThreadSanitizer with mixed kelo traffic: 8 clients at once
# run status, stopwatch, tracking, settings, entry and catalog commands
# against one program, then the program gets SIGTERM mid-traffic. Passes when
# ThreadSanitizer reports nothing and the program exits 0. Not part of
# scripts/test (a build of its own and about a minute of traffic).
#
#   bench/thread_sanitizer_run.sh [rounds per client, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOURLARK_UNIT_ONLY=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$(nproc)" --target hourlark kelo

home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home"
kelo="build-tsan/cli/kelo"
TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1" build-tsan/src/hourlark 2>"$home/hourlark.err" &
pid=$!
for _ in $(seq 100); do "$kelo" status >/dev/null 2>&1 && break; sleep 0.1; done

client() {
  local n=$1
  for r in $(seq "$rounds"); do
    "$kelo" status >/dev/null
    "$kelo" timers new "c$n-$r" >/dev/null
    "$kelo" timers list >/dev/null
    "$kelo" track stop >/dev/null
    "$kelo" track start >/dev/null
    "$kelo" track idle 5 >/dev/null
    "$kelo" settings set theme light >/dev/null
    "$kelo" entries list --limit 5 >/dev/null
    "$kelo" projects add "p$n-$r" >/dev/null 2>&1 || true
    "$kelo" report >/dev/null
  done
}
started=$SECONDS
clients=()
for n in $(seq 8); do
  client "$n" &
  clients+=($!)
done
# The signal comes when the first client is done: the others are in their
# last round, and a few more requests still run.
wait "${clients[0]}" || true
for n in $(seq 4); do "$kelo" status >/dev/null 2>&1 & done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
wait || true

if grep -q "WARNING: ThreadSanitizer" "$home/hourlark.err"; then
  cat "$home/hourlark.err"
  echo "ThreadSanitizer found a problem" >&2
  exit 1
fi
echo "no ThreadSanitizer report after $((SECONDS - started)) s of traffic; hourlark exited with $status"
test "$status" -eq 0
