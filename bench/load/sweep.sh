#!/usr/bin/env bash
# Rooms at p99 within a limit with >= 99.9 % delivered, for one shard count: runs
# bench/load/run_once.sh for each room count given and prints one line each.
#   bench/load/sweep.sh THREADS ROOMS... (e.g. bench/load/sweep.sh 2 400 500 600)
# The server runs on the cores of SERVER_CPUS and the load client on those of
# CLIENT_CPUS (taskset lists; defaults 1 and 2-5), so that the client never
# takes the server's core; each line says where they ran. SERVER_ARGS go to
# the server (e.g. --send-window-ms 0), BUILD picks the build to measure.
# A line passes at p99 <= P99_LIMIT_MS (default 10; give 10 + the send window
# for a server that gathers) with >= 99.9 % delivered.
set -euo pipefail
cd "$(dirname "$0")/../.."
threads=$1
shift
export SERVER_CPUS=${SERVER_CPUS:-1} CLIENT_CPUS=${CLIENT_CPUS:-2-5}
for rooms in "$@"; do
  # shellcheck disable=SC2086
  json=$(bench/load/run_once.sh "$threads" "$rooms" "${SECONDS_PER_RUN:-20}" ${SERVER_ARGS:-})
  python3 - "$threads" "$json" "$SERVER_CPUS" "$CLIENT_CPUS" "${P99_LIMIT_MS:-10}" <<'PY'
import json, sys
t, j, server_cpus, client_cpus, limit = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3], sys.argv[4], float(sys.argv[5])
ok = j["p99_ms"] <= limit and j["delivered_fraction"] >= 0.999
print(f'threads={t} rooms={j["rooms"]} delivered={j["delivered_fraction"]:.5f} p50={j["p50_ms"]:.2f}ms '
      f'p99={j["p99_ms"]:.2f}ms p99.9={j["p999_ms"]:.2f}ms server_cpu={j.get("server_cpu_cores", -1):.2f} '
      f'client_cpu={j["client_cpu_cores"]:.2f} client_threads={j["client_threads"]} '
      f'rss/room={j.get("server_bytes_per_room", -1)/1024:.1f}KB '
      f'deliveries/datagram={j.get("deliveries_per_datagram", -1):.2f} '
      f'server_on={server_cpus} client_on={client_cpus} {"PASS" if ok else "fail"}', flush=True)
PY
done
