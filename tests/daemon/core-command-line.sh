#!/usr/bin/env bash
# Runs "core" with command lines an operator might type and checks what it
# prints and how it exits.
set -u
core=$1
esc=$'\e'
failures=0

# expect <exit status> <expected stdout> <arguments...>
expect() {
  local status=$1 expected=$2
  shift 2
  local out got
  out=$(exec -a core "$core" "$@")
  got=$?
  if [ "$got" -ne "$status" ] || [ "$out" != "$expected" ]; then
    echo "FAIL: core $*"
    echo "  exit status $got, expected $status"
    echo "  output:   $(printf '%q' "$out")"
    echo "  expected: $(printf '%q' "$expected")"
    failures=$((failures + 1))
  fi
}

error_line() {
  printf '%s' "${esc}[22;31mZARN-Controller;ERROR;ArgumentParser;$1;$2${esc}[m"
}

help=$(printf 'Usage: core [OPTIONS]\n\n'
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
not_built="${esc}[mZARN-Controller;NOTICE;SW;00000000;The daemon is not built yet; nothing is started.${esc}[m"

expect 255 "$help" --help
expect 255 "$help" --usrif eth0 --help --bogus
expect 255 "$(error_line 00000000 'Missing option: --usirf enp3s0')"
expect 255 "$(error_line 00000000 'Missing option: --usirf enp3s0')" --dbpath /tmp/db --skipreset
expect 255 "$(error_line 00000001 '--dbpath needs a parameter')" --dbpath
expect 255 "$(error_line 00000003 '--ctrlns needs a parameter')" --usrif eth0 --ctrlns
expect 255 "$(error_line 00000001 'Invalid argument: -x')" -x
expect 255 "$(error_line 00000003 'Invalid argument: --usirf')" --usrif eth0 --usirf enp3s0
expect 0 "$not_built" --usrif eth0
# --boardemu is taken as the database path here, not as the flag.
expect 0 "$not_built" --usrif eth0 --dbpath --boardemu
expect 0 "$not_built" --usrif eth0 --dbpath /tmp/db --userns /run/netns/user \
  --ctrlns /run/netns/ctrl --boardemu --enctrl --skipreset

if [ "$failures" -ne 0 ]; then
  echo "$failures command line(s) failed"
  exit 1
fi
echo "all command lines behaved"
