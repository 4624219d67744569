#!/usr/bin/env bash
# What the start-up's integrity check of the settings database costs: the
# time of SQLite's "PRAGMA integrity_check(1)" (build/bench/bench_objecttree,
# BM_IntegrityCheck), beside its "PRAGMA quick_check(1)" (BM_QuickCheck,
# which compares no index with its table), on a database that "core" wrote
# on the simulated chassis, once after a first start (the tables and the
# persisted properties only) and once after a controller stored what the
# tables take: a route to every video and audio output, a name of the given
# length on every port (a stored name takes up to 2047 characters), all 100
# user EDIDs and the given number of presets (the tables set no limit); then
# once more with the given number of presets added directly
# (bench/daemon/add-presets.sh; making them through BX3 takes minutes).
#
#   bench/daemon/database-check.sh [core binary] [presets] [name length] [added presets]
#
# The check runs on the closed file, warm in the page cache, as the daemon
# runs it before it reads anything else. Prints the file's size and pages
# and the benchmark's time of one check (median of 9 repetitions).
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
core=$(realpath "${1:-$top/build/src/daemon/core}")
presets=${2:-32}
name_length=${3:-60}
added=${4:-20000}
check=$(realpath "${ZARN_BENCH_CHECK:-$top/build/bench/bench_objecttree}")

if [ -z "${ZARN_BENCH_INSIDE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
  exec env ZARN_BENCH_INSIDE=1 "${ns[@]}" "$0" "$core" "$presets" "$name_length" "$added"
fi

ip link set lo up
ip link add usr0 type dummy 2>/dev/null || ip link add usr0 type veth peer name usr0-peer
ip link set usr0 up

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; [ -n "${ZARN_BENCH_KEEP:-}" ] && cp "$database" "$ZARN_BENCH_KEEP"; rm -rf "$work"' EXIT
sandbox=$work/sandbox
database=$sandbox/db.sqlite3

signature=4096
# ask <request>: the reply lines of one signed request on the open
# connection (fd 3), without the frame.
ask() {
  signature=$((signature + 1))
  printf '%04X#%s\r\n' "$signature" "$1" >&3
  local line
  while IFS= read -r -t 10 line <&3; do
    line=${line%$'\r'}
    case $line in
      "{"*) ;;
      "}"*) return 0 ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
  echo "no reply to $1" >&2
  return 1
}

start_core() {
  ZARN_SANDBOX=$sandbox "$core" --usrif usr0 --dbpath "$database" </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 4000); do
    if { exec 3<>/dev/tcp/127.0.0.1/6107; } 2>/dev/null; then return 0; fi
    sleep 0.005
  done
  echo "no BX3 port within 20 s" >&2
  exit 1
}

stop_core() {
  exec 3>&-
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
}

fill() {
  local name
  name=$(head -c "$name_length" /dev/zero | tr '\0' N)
  for layer in VIDEO AUDIO; do
    local ports
    ports=$(ask "GET /MEDIA/NAMES/$layer.*" | sed -n "s|^p[rw] /MEDIA/NAMES/$layer\.\([IO][0-9]*\)=.*|\1|p")
    for port in $ports; do
      ask "SET /MEDIA/NAMES/$layer.$port=1;$name" >/dev/null
      case $port in
        O*) ask "CALL /MEDIA/XP/$layer:switch(I1:$port)" >/dev/null ;;
      esac
    done
  done
  for slot in $(seq 100); do
    ask "CALL /EDID:copy(F48:U$slot)" >/dev/null
  done
  for preset in $(seq "$presets"); do
    ask "CALL /MEDIA/PRESET:create(P$preset,VIDEO,AUDIO)" >/dev/null
  done
}

measure() {  # measure <label>
  local label=$1 size times
  size=$(stat -c %s "$database")
  times=$(ZARN_BENCH_DATABASE=$database "$check" --benchmark_filter='BM_(Integrity|Quick)Check' \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '$1 ~ /_median$/ { sub(/^BM_/, "", $1); sub(/Check_median$/, "", $1); printf "%s %s %s   ", $1, $2, $3 }')
  printf '%-44s %9d bytes (%d pages of 4096)   %s\n' "$label" "$size" $((size / 4096)) "$times"
}

start_core
stop_core
measure "after a first start"

start_core
fill
stop_core
measure "filled ($presets presets, names of $name_length)"

"$top/bench/daemon/add-presets.sh" "$database" "$added" $((presets + 1))
measure "filled, and $added presets more"
