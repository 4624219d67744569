#!/usr/bin/env bash
# Runs a daemon build ("core", "coresf") with command lines an operator might
# type and checks what it prints, what it logs and how it exits: the builds
# share the option table. The log is the syslog socket of the simulated
# run's sandbox, kept in a file by the simulation's log reader.
#
#   core-command-line.sh <daemon> <log-file program> [parse-only]
set -u
core=$(realpath "$1")
log_reader=$(realpath "$2")
name=$(basename "$core")
# "parse-only": only the lines the parser refuses (a build without console
# keys would not end after a good one).
parse_only=${3:-}
failures=0

# A folder of its own as the test programs make theirs
# (tests/support/OwnedFolder.h): descriptor 9 holds its lock while this
# script lives, so that tools/test removes it once a killed run left it.
# The programs started here get no copy of the descriptor.
work=$(mktemp -d /tmp/zarn-test-command-line-XXXXXX) || exit 1
exec 9>"$work/owner.lock.new"
flock -x 9
echo "$$ ${ZARN_TEST_RUN:-}" >&9
mv "$work/owner.lock.new" "$work/owner.lock"
export ZARN_SANDBOX=$work/sandbox
mkdir -p "$ZARN_SANDBOX/dev"
# The reader ends with this script, however it ends.
"$log_reader" "$work/syslog" --socket "$ZARN_SANDBOX/dev/log" 9>&- &
reader=$!
trap 'kill $reader 2>/dev/null; wait $reader 2>/dev/null; rm -rf "$work"' EXIT
# How long the script waits for what it expects, in seconds: the test
# programs' common deadline (tests/support/WaitTimeout.h), as a loaded
# machine may hold the reader up for long.
patience=30
deadline=$((SECONDS + patience))
until [ -S "$ZARN_SANDBOX/dev/log" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
cd "$work" || exit 1

fail() {
  echo "FAIL: $name $*"
  failures=$((failures + 1))
}

# expect <exit status> <expected stdout> <expected log text or ""> <arguments...>
# The console gets "q", so a daemon that starts also ends.
expect() {
  local status=$1 expected=$2 logged=$3
  shift 3
  : > "$work/syslog"
  local out got
  out=$(printf q | exec -a "$name" "$core" "$@" 9>&-)
  got=$?
  if [ "$got" -ne "$status" ] || [ "$out" != "$expected" ]; then
    fail "$@"
    echo "  exit status $got, expected $status"
    echo "  output:   $(printf '%q' "$out")"
    echo "  expected: $(printf '%q' "$expected")"
  fi
  if [ -n "$logged" ]; then
    local deadline=$((SECONDS + patience))
    until [ "$SECONDS" -ge "$deadline" ]; do
      grep -qF -- "$logged" "$work/syslog" && return
      sleep 0.05
    done
    grep -qF -- "$logged" "$work/syslog" && return
    fail "$@"
    echo "  not logged: $logged"
    echo "  log: $(tr '\0' '\n' < "$work/syslog" | head -c 2000)"
  fi
}

# What the parser prints on the terminal: the program's name, the level, its
# tag, the index as code and the text, in the error colour.
error_text() { printf '\033[22;31m%s;ERROR;ArgumentParser;%08X;%s\033[m' "$name" "$1" "$2"; }

help=$(printf 'Usage: %s [OPTIONS]\n\n' "$name"
       printf '%-40s%s\n' \
         "Option" "Description" \
         "--help" "Show this message" \
         "--usirf enp3s0" "User ethernet interface name" \
         "--dbpath /var/db.sqlite3" "Location of the database" \
         "--userns /var/run/netns/user" "User network namespace" \
         "--ctrlns /var/run/netns/ctrl" "Control network namespace" \
         "--boardemu" "Enables board emulation by shifting board IPs" \
         "--enctrl" "Enables the internal control VLAN network on UP1-3" \
         "--skipreset" "Disables the control of reset lines at HW initialization")

expect 255 "$help" "" --help
expect 255 "$help" "" --usrif eth0 --help --bogus
expect 255 "$(error_text 0 'Missing option: --usirf enp3s0')" ""
expect 255 "$(error_text 0 'Missing option: --usirf enp3s0')" "" --dbpath /tmp/db --skipreset
expect 255 "$(error_text 1 '--dbpath needs a parameter')" "" --dbpath
expect 255 "$(error_text 3 '--ctrlns needs a parameter')" "" --usrif eth0 --ctrlns
expect 255 "$(error_text 1 'Invalid argument: -x')" "" -x
expect 255 "$(error_text 3 'Invalid argument: --usirf')" "" --usrif eth0 --usirf enp3s0
expect 255 "$(error_text 1 'Invalid argument: --bogus')" "" --bogus
if [ -z "$parse_only" ]; then
# Without a database the boot fails, which the exit status does not show.
expect 0 "" "4;SW;0x00000000;BOOT: Failed to init database, erasing database" --usrif eth0
# --boardemu is taken as the database path here, not as the flag. The
# matrix build programs its switch fabric, which says so on the console.
started=""
[ "$name" = core ] && started="Setting phy1 to autoneg disabled..."
expect 0 "$started" "" --usrif eth0 --dbpath --boardemu
[ -f "$work/--boardemu" ] || fail "--usrif eth0 --dbpath --boardemu: no database file \"--boardemu\""
expect 0 "" "" --usrif eth0 --dbpath "$work/db.sqlite3" --ctrlns /run/netns/ctrl --boardemu --enctrl --skipreset
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures command line(s) failed"
  exit 1
fi
echo "all command lines behaved"
