#!/usr/bin/env bash
# Two devices keep one safe in step through Syncthing, as users set it up:
# the second device folder is a copy of the first (which already syncs, so
# both start with one replica identity), each device has its own
# storage card whose "Zafora Sync" folder Syncthing shares with the other,
# and `zafora-cli sync` writes and merges the bundles there. The devices
# change the safe apart (new cards on both, different fields of one card,
# the same field, a delete against a later edit and an edit against a later
# delete, a move); after a few rounds of sync both hold the same content,
# and nothing is lost: the losing value of the field changed on both is in
# the card's history, the deleted card in Recently deleted. Then a password
# change on one device reaches the other with its new sync key.
#
#   sync_test.sh ZAFORA_CLI
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/syncthing_pair.sh"
cli_program="$1"

st_init
a="$ST_WORK/device-a"
b="$ST_WORK/device-b"
sync_a="$ST_WORK/card-a/Zafora Sync"
sync_b="$ST_WORK/card-b/Zafora Sync"

# Fails the test, with what each device's sync runs printed.
fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$ST_WORK"/sync-?.log; do
    [[ -f "$log" ]] && { echo "--- ${log##*/}" >&2; cat "$log" >&2; }
  done
  exit 1
}

# zafora-cli on device folder $2 with standard input $1; the command's
# output on standard output, its error output shown on failure.
run_cli() {
  local input=$1 device=$2
  shift 2
  if ! printf '%s' "$input" | ZAFORA_DEVICE_DIR="$device" "$cli_program" "$@" 2>"$ST_WORK/cli.err"; then
    fail "zafora-cli $* on ${device##*/}: $(cat "$ST_WORK/cli.err")"
  fi
}

# The same with the device's password on the first two lines (create reads
# the new password twice).
declare -A password=()
cli() {
  local pw=${password[$1]:-pw}
  run_cli "$pw"$'\n'"$pw"$'\n' "$@"
}

# Every folder and card with its values, identities and stamps.
content() { cli "$1" export --format json -o -; }

# The value of field $3 of the card titled $2 in folder $1 of an export on stdin.
field_of() {
  jq -r --arg f "$1" --arg c "$2" --arg n "$3" \
    '.folders[] | select(.name == $f) | .cards[] | select(any(.fields[]; .name == "Site" and .value == $c))
     | .fields[] | select(.name == $n) | .value'
}

# A new "Web site" card: device, folder, site (its title), login, more options.
web_site() { cli "$1" add "$2" "Web site" --field "Site=$3" --field "Login=$4" "${@:5}" >/dev/null; }

sync_round() {
  cli "$a" sync "$sync_a" >>"$ST_WORK/sync-a.log"
  cli "$b" sync "$sync_b" >>"$ST_WORK/sync-b.log"
  st_wait_in_sync
}

st_start "$sync_a" "$sync_b"
for dir in "$sync_a" "$sync_b"; do printf '.*.zbundle.tmp\n' >"$dir/.stignore"; done

cli "$a" create --language en >/dev/null
for folder in Email Bank Web; do cli "$a" mkdir "$folder" >/dev/null; done
web_site "$a" Email Mail alice --field URL=https://mail.example
web_site "$a" Bank Checking account --field Password=start
web_site "$a" Email Forum fan
web_site "$a" Email Shop buyer
web_site "$a" Email Old dusty
# Sync runs on the first device before its folder is copied (as when a
# user adds a device later), so the copy starts with its replica identity.
cli "$a" sync "$sync_a" >>"$ST_WORK/sync-a.log"
st_wait_in_sync
cp -a "$a" "$b"

# Apart, in this order (a later change has a later stamp).
web_site "$a" Web NewOnA a
web_site "$b" Bank NewOnB b
cli "$a" edit Email Mail --field Login=alice-a >/dev/null
cli "$b" edit Email Mail --field URL=https://mail.example/b >/dev/null
cli "$a" edit Bank Checking --field Password=from-a >/dev/null
cli "$b" edit Bank Checking --field Password=from-b >/dev/null
cli "$a" rm Email Shop >/dev/null
cli "$b" edit Email Shop --field Login=buyer-b >/dev/null
cli "$b" edit Email Old --field Login=dusty-b >/dev/null
cli "$a" rm Email Old >/dev/null
cli "$a" mv Email Forum Web >/dev/null

# Both write a bundle under the one replica identity they share: the
# second finds the first's bundle under its own name, or Syncthing makes a
# conflict copy of one that the next round finds. Either way a device takes
# a new identity, and the conflict copies go.
sync_round
sync_round
sync_round
grep -q "this device took a new one" "$ST_WORK/sync-a.log" "$ST_WORK/sync-b.log" ||
  fail "neither device found out that they shared a replica identity"
for dir in "$sync_a" "$sync_b"; do
  left="$(find "$dir" -name '*.sync-conflict-*')"
  [[ -z "$left" ]] || fail "conflict copies left: $left"
done

content "$a" >"$ST_WORK/a.json"
content "$b" >"$ST_WORK/b.json"
cmp -s "$ST_WORK/a.json" "$ST_WORK/b.json" ||
  fail "the devices differ: $(diff "$ST_WORK/a.json" "$ST_WORK/b.json" | head -40)"
[[ "$(cli "$a" list --json)" == "$(cli "$b" list --json)" ]] || fail "the lists differ"

# What each change must have left, on both devices (the exports are equal).
expect() {
  local folder=$1 card=$2 name=$3 want=$4 got
  got="$(field_of "$folder" "$card" "$name" <"$ST_WORK/a.json")"
  [[ "$got" == "$want" ]] || fail "$folder/$card $name is '$got', not '$want'"
}
expect Web NewOnA Login a
expect Bank NewOnB Login b
expect Email Mail Login alice-a
expect Email Mail URL https://mail.example/b
expect Bank Checking Password from-b
expect Email Shop Login buyer-b
expect Web Forum Login fan
expect Email Forum Login ""
expect Email Old Login ""
for device in "$a" "$b"; do
  cli "$device" deleted | grep -q '"Old" in "Email"' || fail "Old is not in Recently deleted on ${device##*/}"
done

# The losing value of the password changed on both is in the history of
# both: one of its versions, restored on a scratch copy, brings it back.
for device in "$a" "$b"; do
  found=""
  for k in $(cli "$device" history Bank Checking | awk '/"Password" changed/ { print $1 }'); do
    rm -rf "$ST_WORK/scratch"
    cp -a "$device" "$ST_WORK/scratch"
    cli "$ST_WORK/scratch" restore Bank Checking --version "$k" >/dev/null
    if [[ "$(content "$ST_WORK/scratch" | field_of Bank Checking Password)" == from-a ]]; then
      found=yes
      break
    fi
  done
  [[ -n "$found" ]] || fail "the password from-a is not in the history on ${device##*/}"
done
# A password change on the first device comes with a new sync key. The
# second cannot open the bundles sealed with it until it is given that
# password (line 2 of standard input): its own is tried in vain and nothing
# is merged. Given it, the second keeps the new key and its own password,
# and the first reads the second's bundles again.
run_cli $'pw\npw2\npw2\n' "$a" passwd >/dev/null
password[$a]=pw2
cli "$a" edit Email Mail --field Login=after-passwd >/dev/null
cli "$b" edit Bank NewOnB --field Login=b-before-key >/dev/null
cli "$a" sync "$sync_a" >/dev/null
st_wait_in_sync
cli "$b" sync "$sync_b" >"$ST_WORK/locked.log"
grep -q "skipped 1 bundle sealed with a key this safe does not hold" "$ST_WORK/locked.log" ||
  fail "a bundle under the new key was not skipped: $(cat "$ST_WORK/locked.log")"
st_wait_in_sync
run_cli $'pw\npw2\n' "$b" sync "$sync_b" >"$ST_WORK/adopt.log"
grep -q "took the newer sync key" "$ST_WORK/adopt.log" ||
  fail "the new sync key was not taken: $(cat "$ST_WORK/adopt.log")"
grep -q "The password was changed on" "$ST_WORK/adopt.log" ||
  fail "the password change was not told: $(cat "$ST_WORK/adopt.log")"
st_wait_in_sync
cli "$a" sync "$sync_a" >/dev/null
content "$a" >"$ST_WORK/a.json"
content "$b" >"$ST_WORK/b.json"
cmp -s "$ST_WORK/a.json" "$ST_WORK/b.json" ||
  fail "after the password change the devices differ: $(diff "$ST_WORK/a.json" "$ST_WORK/b.json" | head -40)"
expect Email Mail Login after-passwd
expect Bank NewOnB Login b-before-key

echo "Two devices synced through Syncthing hold the same safe, and nothing is lost."
