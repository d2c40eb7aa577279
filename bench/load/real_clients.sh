#!/usr/bin/env bash
# What a game client receives in a room of twelve real clients: twelve
# headless `torvane` runs through one torvane-netem link (no loss, no delay)
# that counts every datagram towards them, against a one-shard server.
#   bench/load/real_clients.sh [SECONDS] [extra server args...]
# Prints per client and second: datagrams, UDP payload bytes, and bytes with
# the IP and UDP headers (28 a datagram). The autopilot dies and plays again,
# so the room is full for most of the run, not all of it.
# Environment: BUILD (default build-release), PORT (default 28700; the link
# listens on PORT + 10), SERVER_CPUS (taskset list for the server).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-40}
shift $(( $# < 1 ? $# : 1 ))
build=${BUILD:-build-release}
port=${PORT:-28700} link=$(( ${PORT:-28700} + 10 ))
pin=()
[ -n "${SERVER_CPUS:-}" ] && pin=(taskset -c "$SERVER_CPUS")
log=/tmp/torvane-real-clients-$port
"${pin[@]}" "$build/src/server/torvane-server" --host 127.0.0.1 --port "$port" --http-port -1 --threads 1 --host-matches off "$@" \
  > "$log-server.log" 2>&1 &
server=$!
"$build/tests/netem/torvane-netem" --server "127.0.0.1:$port" --port "$link" > "$log-link.log" 2>&1 &
netem=$!
trap 'kill $server $netem 2>/dev/null || true' EXIT
sleep 0.5
start=$(date +%s.%N)
clients=()
for i in $(seq 1 12); do
  "$build/src/app/torvane" --headless --unlock-all --server "127.0.0.1:$link" --seconds "$seconds" --seed "$i" \
    --prefs "$log-prefs-$i.json" > "$log-client-$i.log" 2>&1 &
  clients+=($!)
done
wait "${clients[@]}"
end=$(date +%s.%N)
kill -INT $netem
wait $netem || true
grep "netem: down:" "$log-link.log" | python3 -c "
import re, sys
line = sys.stdin.read()
datagrams, payload = int(re.search(r'(\d+) delivered', line).group(1)), int(re.search(r'\((\d+) bytes\)', line).group(1))
per = 12 * ($end - $start)
print(f'per client: {datagrams / per:.1f} datagrams/s, {payload / per:.0f} B/s payload, '
      f'{(payload + 28 * datagrams) / per:.0f} B/s with IP/UDP headers ({$end - $start:.1f} s, 12 clients)')
"
