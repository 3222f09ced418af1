#!/usr/bin/env bash
# The Syncthing pair itself, with plain files: a file written on one side
# arrives on the other (both ways, and a change of it), the temporary
# bundle names that the README tells users to ignore stay where they were
# written, the instances talk over 127.0.0.1 alone, and they leave no
# process or port behind, whether the test ends well or fails half-way.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/syncthing_pair.sh"

# Fails (exit 1) when a process of `pids` still runs, a port of `ports` is
# still held or `folder` still exists.
expect_nothing_left() {
  local pids=$1 ports=$2 folder=$3 pid port
  for pid in $pids; do
    if kill -0 "$pid" 2>/dev/null; then echo "FAIL: process $pid still runs" >&2; return 1; fi
  done
  for port in $ports; do
    if [[ -n "$(ss -Htln "( sport = :$port )")" ]]; then echo "FAIL: port $port still held" >&2; return 1; fi
  done
  if [[ -e "$folder" ]]; then echo "FAIL: $folder is left behind" >&2; return 1; fi
}

# A test that fails with both instances running: its exit still stops them,
# frees their ports and removes its folder.
if [[ "${1:-}" == --fail-midway ]]; then
  st_init
  st_start "$ST_WORK/card-a/Zafora Sync" "$ST_WORK/card-b/Zafora Sync"
  echo "${ST_PID[*]}|${ST_GUI[*]} ${ST_LISTEN[*]}|$ST_WORK" >"$2"
  false
fi

st_init
a="$ST_WORK/card-a/Zafora Sync"
b="$ST_WORK/card-b/Zafora Sync"
st_start "$a" "$b"
for dir in "$a" "$b"; do printf '.*.zbundle.tmp\n' >"$dir/.stignore"; done
st_wait_in_sync

head -c 100000 /dev/urandom >"$a/one.zbundle"
echo "from b" >"$b/two.zbundle"
printf 'half written' >"$a/.0123456789abcdef0123456789abcdef.zbundle.tmp"
st_wait_in_sync
cmp "$a/one.zbundle" "$b/one.zbundle"
cmp "$a/two.zbundle" "$b/two.zbundle"
if [[ -e "$b/.0123456789abcdef0123456789abcdef.zbundle.tmp" ]]; then
  echo "FAIL: a temporary bundle was carried despite the ignore pattern" >&2
  exit 1
fi

# Every socket of both instances, of any state, is on 127.0.0.1: no
# discovery, relay or NAT traffic, no listener on other addresses.
pids_pattern="pid=(${ST_PID[0]}|${ST_PID[1]}),"
outside="$(ss -Htuanp | grep -E "$pids_pattern" |
  awk '$5 !~ /^127\.0\.0\.1:/ || ($6 !~ /^127\.0\.0\.1:/ && $6 !~ /^(0\.0\.0\.0|\*|\[::\]):\*$/)')" || true
if [[ -n "$outside" ]]; then
  echo "FAIL: sockets beyond 127.0.0.1: $outside" >&2
  exit 1
fi

# A replaced file (a new bundle renamed over the old one) arrives whole.
head -c 5000 /dev/urandom >"$a/.one.tmp"
mv "$a/.one.tmp" "$a/one.zbundle"
st_wait_in_sync
cmp "$a/one.zbundle" "$b/one.zbundle"

pids="${ST_PID[*]}"
ports="${ST_GUI[*]} ${ST_LISTEN[*]}"
st_stop
[[ -z "$ST_KILLED" ]] || { echo "FAIL: instances $ST_KILLED did not shut down when asked" >&2; exit 1; }
expect_nothing_left "$pids" "$ports" ""

record="$ST_WORK/failed-run"
if bash "$0" --fail-midway "$record" >"$ST_WORK/failed-run.log" 2>&1; then
  echo "FAIL: the failing run reported success" >&2
  exit 1
fi
IFS='|' read -r pids ports folder <"$record"
expect_nothing_left "$pids" "$ports" "$folder"
echo "The Syncthing pair carries files and leaves nothing behind."
