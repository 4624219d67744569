#!/usr/bin/env bash
# How long "core" takes from exec to its first answered BX3 request on the
# simulated chassis, and how much memory it holds once it answers.
#
#   bench/daemon/core-startup.sh [core binary] [runs] [presets]
#
# Each run starts the daemon in a network namespace of its own (only
# loopback and the user interface exist there): first on an empty sandbox
# (the database and the files are made), then again on that sandbox (a
# restart). With a number of presets, the settings database gets that many
# before the restart (bench/daemon/add-presets.sh: the rows the create method
# writes on a first start's routes). The request is "GET /SYS.GitHash", sent
# every 5 ms until it is answered. Prints the median and the range of each, in milliseconds, the
# resident set size (VmRSS) and thread count one second after the answer, and
# how long the daemon takes from SIGTERM to its exit.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
core=$(realpath "${1:-$top/build/src/daemon/core}")
runs=${2:-5}
presets=${3:-0}

if [ -z "${ZARN_BENCH_INSIDE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
  exec env ZARN_BENCH_INSIDE=1 "${ns[@]}" "$0" "$core" "$runs" "$presets"
fi

ip link set lo up
ip link add usr0 type dummy 2>/dev/null || ip link add usr0 type veth peer name usr0-peer
ip link set usr0 up

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# One signed request on a new connection (bash's own TCP, so that no program
# start is measured); true once the framed reply has come.
probe() {
  exec 3<>/dev/tcp/127.0.0.1/6107 || return 1
  printf '0001#GET /SYS.GitHash\r\n' >&3
  local line
  while IFS= read -r -t 5 line <&3; do
    if [[ $line == "}"* ]]; then exec 3>&-; return 0; fi
  done
  exec 3>&-
  return 1
}

# start_once <sandbox>: prints "<ms to first answer> <VmRSS kB> <threads> <ms SIGTERM to exit>"
start_once() {
  local sandbox=$1 start pid answered=0 elapsed rss threads
  start=$(now_ns)
  ZARN_SANDBOX=$sandbox "$core" --usrif usr0 --dbpath "$sandbox/db.sqlite3" </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 4000); do
    if probe 2>/dev/null; then answered=1; break; fi
    sleep 0.005
  done
  elapsed=$(( ($(now_ns) - start) / 1000000 ))
  if [ "$answered" -ne 1 ]; then
    kill -TERM "$pid"; wait "$pid" || true
    echo "no answer within 20 s" >&2
    exit 1
  fi
  sleep 1
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$pid/status")
  start=$(now_ns)
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$elapsed $rss $threads $(( ($(now_ns) - start) / 1000000 ))"
}

summary() {  # summary <label> <numbers...>
  local label=$1
  shift
  printf '%s\n' "$@" | sort -n | awk -v label="$label" '
    { v[NR] = $1 } END { printf "%-28s median %6d   min %6d   max %6d\n", label, v[int((NR + 1) / 2)], v[1], v[NR] }'
}

first=() restart=() rss=() threads=() stops=()
for run in $(seq "$runs"); do
  sandbox=$work/sandbox-$run
  read -r ms kb count stop < <(start_once "$sandbox")
  first+=("$ms") rss+=("$kb") threads+=("$count") stops+=("$stop")
  "$top/bench/daemon/add-presets.sh" "$sandbox/db.sqlite3" "$presets"
  read -r ms kb count stop < <(start_once "$sandbox")
  restart+=("$ms") stops+=("$stop")
done

echo "core: $core ($runs runs, $presets presets at the restarts)"
summary "exec to answer, empty (ms)" "${first[@]}"
summary "exec to answer, restart (ms)" "${restart[@]}"
summary "VmRSS after start (kB)" "${rss[@]}"
summary "threads after start" "${threads[@]}"
summary "SIGTERM to exit (ms)" "${stops[@]}"
