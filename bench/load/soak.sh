#!/usr/bin/env bash
# The soak: 84 rooms (1,008 simulated peers) for 10 minutes against one
# torvane-server shard. Passes with no unplanned disconnect and flat memory:
# the server's resident memory at the end of the last minute within 5 % of
# that at the end of the second. Not part of scripts/test.
#   bench/load/soak.sh [SECONDS]   (default 600; BUILD, PORT as for run_once.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
log=$(mktemp)
LOAD_ARGS="--report-every 60" bench/load/run_once.sh 1 84 "$seconds" 2> "$log" | tee "$log.json"
cat "$log"
python3 - "$log" "$log.json" "$seconds" <<'PY'
import json, re, sys
lines = open(sys.argv[1]).read().splitlines()
rss = {int(m.group(1)): float(m.group(3)) for l in lines
       if (m := re.match(r"progress t=(\d+)s disconnects=(\d+) server_rss_bytes=([\d.]+)", l))}
result = json.load(open(sys.argv[2]))
last = max(rss)
second = 120 if 120 in rss else min(rss)
drift = rss[last] / rss[second] - 1
ok = result["unplanned_disconnects"] == 0 and abs(drift) <= 0.05
print(f"soak: {result['peers']} peers, {sys.argv[3]} s, disconnects={result['unplanned_disconnects']}, "
      f"rss at {second}s={rss[second]/1e6:.1f} MB, at {last}s={rss[last]/1e6:.1f} MB ({drift*100:+.2f} %), "
      f"delivered={result['delivered_fraction']:.5f}, p99={result['p99_ms']:.2f} ms: {'PASS' if ok else 'FAIL'}")
sys.exit(0 if ok else 1)
PY
