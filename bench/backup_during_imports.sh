#!/usr/bin/env bash
# How long `cbcdesk backup` takes on a data folder, and whether imports wait for it: imports
# (`cbcdesk replay` of one transmission) in a loop, first with no backup running, then for as long as a
# backup runs. Each import is timed from start to exit, so opening the database counts too. An import
# that fails (a lock it waited for too long) is counted and shown.
#
#   bench/backup_during_imports.sh BUILD DATA_DIR [RECORD_NO]
#
# DATA_DIR is a data folder of its own (made with `cbcdesk init`, its shuju/main.db replaced by the
# database to measure): the imports add result sets to it and the backup lands in its backup/.
# Run it under nice, alone: the figures are wall-clock times.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 BUILD DATA_DIR [RECORD_NO]" >&2; exit 2; }
app=$1/src/app/cbcdesk
data=$2
record=${3:-1}
fixture=$(cd "$(dirname "$0")/.." && pwd)/tests/import/fixtures/transmission.bin
[ -x "$app" ] || { echo "no $app: build the cbcdesk target first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ms() { date +%s%3N; }

# Prints the import's time in ms; a failed import prints "failed <ms>".
import_once() {
  local start end
  start=$(now_ms)
  if "$app" replay --data-dir "$data" --record "$record" "$fixture" >"$work/replay.log" 2>&1; then
    end=$(now_ms)
    echo $((end - start))
  else
    end=$(now_ms)
    echo "failed $((end - start))"
    sed 's/^/    /' "$work/replay.log" >&2
  fi
}

summary() {
  grep -c '^failed' "$1" >"$work/failed" || true
  grep -v '^failed' "$1" | sort -n | awk -v failed="$(cat "$work/failed")" '{ t[++n] = $1 }
       END {
         if (n == 0) { printf "no import finished, %d failed\n", failed; exit }
         printf "%d imports, median %d ms, slowest %d ms, %d failed\n", n, t[int((n + 1) / 2)], t[n], failed
       }'
}

echo "Database: $(du -h "$data/shuju/main.db" | cut -f1)"
for _ in $(seq 1 10); do import_once; done >"$work/alone"
echo "Imports, no backup running:      $(summary "$work/alone")"

start=$(now_ms)
"$app" backup --data-dir "$data" >"$work/backup.log" 2>&1 &
backup=$!
: >"$work/during"
while kill -0 "$backup" 2>/dev/null; do import_once >>"$work/during"; done
status=0
wait "$backup" || status=$?
end=$(now_ms)
echo "Imports while the backup ran:    $(summary "$work/during")"
echo "Backup: exit $status after $(((end - start) / 1000)).$(((end - start) % 1000 / 100)) s"
sed 's/^/    /' "$work/backup.log"
