#!/usr/bin/env bash
# Adds presets P<first>..P<first + count - 1> under /MEDIA/PRESET to a
# settings database of the 16-slot frame, with sqlite3, as the create method
# writes them on the untouched routes of a first start: VIDEO and AUDIO
# (24 and 88 ports), every source unmuted, every destination unmuted and
# unconnected.
#
#   bench/daemon/add-presets.sh <database> <count> [first]
set -euo pipefail

database=$1
count=$2
first=${3:-1}
[ "$count" -gt 0 ] || exit 0
last=$((first + count - 1))
sqlite3 "$database" "BEGIN;
  WITH RECURSIVE n(i) AS (SELECT $first UNION ALL SELECT i + 1 FROM n WHERE i < $last)
    INSERT INTO nodes (parent, name) SELECT '/MEDIA/PRESET/', 'P' || i FROM n;
  WITH RECURSIVE r(k, text) AS (SELECT 1, 'u;' UNION ALL SELECT k + 1, text || 'u;' FROM r WHERE k < 88),
    d(k, text) AS (SELECT 1, 'u0;' UNION ALL SELECT k + 1, text || 'u0;' FROM d WHERE k < 88),
    lists(prop, value) AS (
      SELECT 'VideoSource', text FROM r WHERE k = 24 UNION ALL
      SELECT 'VideoDestination', text FROM d WHERE k = 24 UNION ALL
      SELECT 'AudioSource', text FROM r WHERE k = 88 UNION ALL
      SELECT 'AudioDestination', text FROM d WHERE k = 88)
    INSERT INTO props SELECT nodes.id, prop, value FROM nodes, lists
      WHERE nodes.parent = '/MEDIA/PRESET/' AND nodes.id NOT IN (SELECT nodeid FROM props);
  COMMIT;"
