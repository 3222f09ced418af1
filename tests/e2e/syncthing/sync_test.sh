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
# the card's history, the deleted card in Recently deleted.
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

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# zafora-cli on device folder $1 with the password on standard input; the
# command's output on standard output, its error output shown on failure.
cli() {
  local device=$1
  shift
  if ! printf 'pw\npw\n' | ZAFORA_DEVICE_DIR="$device" "$cli_program" "$@" 2>"$ST_WORK/cli.err"; then
    fail "zafora-cli $* on ${device##*/}: $(cat "$ST_WORK/cli.err")"
  fi
}

# Every folder and card with its values, identities and stamps.
content() { cli "$1" export --format json -o -; }

# The value of field $3 of the card titled $2 in folder $1 of an export on stdin.
field_of() {
  jq -r --arg f "$1" --arg c "$2" --arg n "$3" \
    '.folders[] | select(.name == $f) | .cards[] | select(any(.fields[]; .name == "Site" and .value == $c))
     | .fields[] | select(.name == $n) | .value'
}

sync_round() {
  cli "$a" sync "$sync_a" >>"$ST_WORK/sync-a.log"
  cli "$b" sync "$sync_b" >>"$ST_WORK/sync-b.log"
  st_wait_in_sync
}

st_start "$sync_a" "$sync_b"
for dir in "$sync_a" "$sync_b"; do printf '.*.zbundle.tmp\n' >"$dir/.stignore"; done

cli "$a" create --language en >/dev/null
for folder in Email Bank Web; do cli "$a" mkdir "$folder" >/dev/null; done
web_site() { cli "$1" add "$2" "Web site" --field "Site=$3" --field "Login=$4" "${@:5}" >/dev/null; }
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
echo "Two devices synced through Syncthing hold the same safe, and nothing is lost."
