#!/usr/bin/env bash
# Rooms at p99 <= 10 ms with >= 99.9 % delivered, for one shard count: runs
# bench/load/run_once.sh for each room count given and prints one line each.
#   bench/load/sweep.sh THREADS ROOMS... (e.g. bench/load/sweep.sh 2 400 500 600)
set -euo pipefail
cd "$(dirname "$0")/../.."
threads=$1
shift
for rooms in "$@"; do
  json=$(bench/load/run_once.sh "$threads" "$rooms" "${SECONDS_PER_RUN:-20}")
  python3 - "$threads" "$json" <<'PY'
import json, sys
t, j = sys.argv[1], json.loads(sys.argv[2])
ok = j["p99_ms"] <= 10 and j["delivered_fraction"] >= 0.999
print(f'threads={t} rooms={j["rooms"]} delivered={j["delivered_fraction"]:.5f} p50={j["p50_ms"]:.2f}ms '
      f'p99={j["p99_ms"]:.2f}ms p99.9={j["p999_ms"]:.2f}ms server_cpu={j.get("server_cpu_cores", -1):.2f} '
      f'client_cpu={j["client_cpu_cores"]:.2f} client_threads={j["client_threads"]} '
      f'rss/room={j.get("server_bytes_per_room", -1)/1024:.1f}KB {"PASS" if ok else "fail"}', flush=True)
PY
done
