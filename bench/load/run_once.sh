#!/usr/bin/env bash
# One figure: torvane-server with THREADS shards on 127.0.0.1 and torvane-load
# with ROOMS rooms against it for SECONDS, printing torvane-load's JSON line.
#   bench/load/run_once.sh THREADS ROOMS [SECONDS] [extra server args...]
# Every simulated peer comes from this machine, so the server takes them all
# from one address.
# Environment: BUILD (default build-release), PORT (default 28000), LOAD_ARGS,
# REFERENCE_SERVER (another torvane-server binary to measure instead),
# SERVER_CPUS and CLIENT_CPUS (taskset lists, e.g. 2 and 3-6: the server and
# the load client on cores of their own; unset: wherever the kernel puts them).
# The server is told the room capacity of the run (--max-rooms, 12 peers a
# room), which is what it sizes its peer table by. MAX_PER_ADDRESS (default
# 4095) caps the connections from this one address; raise it past 341 rooms.
set -euo pipefail
cd "$(dirname "$0")/../.."
threads=$1 rooms=$2 seconds=${3:-20}
shift $(( $# < 3 ? $# : 3 ))
build=${BUILD:-build-release}
pin_server=() pin_client=()
[ -n "${SERVER_CPUS:-}" ] && pin_server=(taskset -c "$SERVER_CPUS")
[ -n "${CLIENT_CPUS:-}" ] && pin_client=(taskset -c "$CLIENT_CPUS")
port=${PORT:-28000}
http=$((port + 999))
if [ -n "${REFERENCE_SERVER:-}" ]; then
  # An older build without shards or /metrics, as a reference: read from /proc.
  "${pin_server[@]}" "$REFERENCE_SERVER" --host 127.0.0.1 --port "$port" "$@" > "/tmp/torvane-server-$port.log" 2>&1 &
  server=$!
  LOAD_ARGS="${LOAD_ARGS:-} --server-pid $server"
  ready="listening on"
else
  "${pin_server[@]}" "$build/src/server/torvane-server" --host 127.0.0.1 --port "$port" --http-port "$http" \
    --threads "$threads" --max-connections 20000 --max-per-address "${MAX_PER_ADDRESS:-4095}" \
    --max-rooms $((rooms + rooms / 4 + 8)) --max-peers-per-room 12 --host-matches off "$@" > "/tmp/torvane-server-$port.log" 2>&1 &
  server=$!
fi
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "${ready:-serving with}" "/tmp/torvane-server-$port.log" && break
  sleep 0.05
done
"${pin_client[@]}" "$build/bench/load/torvane-load" --server "127.0.0.1:$port" --http-port "$http" --rooms "$rooms" \
  --seconds "$seconds" --json ${LOAD_ARGS:-}
