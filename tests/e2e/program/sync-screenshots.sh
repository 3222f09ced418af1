#!/bin/bash
# Screenshots of the sync screens for docs/screens: the Sync screen with a
# device last seen, the other device's password asked, "Use it here too?"
# and what a merge brought.
# Usage: sync-screenshots.sh BIN OUTDIR SIZE   (SIZE e.g. 240x320, 480x640, 640x480)
bin=$1; out=$2; size=$3
dev=$(mktemp -d)
mkdir -m 700 $dev/card
run() {  # run DEVICE SCRIPT
  ZAFORA_BACKEND=headless ZAFORA_DEVICE_DIR=$dev/$1 ZAFORA_SCREEN=$size ZAFORA_STORAGE_CARD=$dev/card \
    ZAFORA_TIMEZONE=Europe/Berlin ZAFORA_SCRIPT=$2 $bin || { echo "sync-screenshots: $2 failed" >&2; rm -rf $dev; exit 1; }
}
printf 'expect Interface language\nkey left-soft\ntype pw\nkey down\ntype pw\nkey left-soft\nexpect Folders\n' > $dev/first.txt
run desk $dev/first.txt
cp -a $dev/desk $dev/handheld
rm -f $dev/handheld/zafora.lock
login='expect Enter the password
type pw
key enter
expect Folders'
sync_on() {  # sync_on NAME
  printf 'key right-soft\ntap-text Sync…\nexpect Sync through\nkey right\nkey down\nkey ctrl-a\ntype %s\nkey left-soft\nexpect To start syncing\ntype pw\nkey enter\nexpect Folders\n' "$1"
}
cat > $dev/a.txt <<EOS
$login
$(sync_on desk)
away
return
expect Enter the password
EOS
run desk $dev/a.txt
cat > $dev/b.txt <<EOS
$login
$(sync_on handheld)
key right-soft
tap-text Sync…
expect desk:
shot $out/sync-$size.png
key right-soft
key right-soft
tap-text Change Password
type pw
key down
type pw2
key down
type pw2
key left-soft
expect Your password has been changed
key left-soft
key right-soft
tap-text New folder
key back
key back
key back
key back
key back
key back
key back
key back
key back
key back
type Garden
key left-soft
expect Garden
away
return
expect Enter the password
EOS
run handheld $dev/b.txt
cat > $dev/c.txt <<EOS
expect Enter the password
type pw
key enter
expect The password was changed on 'handheld'
shot $out/sync-password-$size.png
type pw2
key enter
expect Use it here too?
shot $out/sync-use-here-$size.png
key left-soft
expect Your password has been changed
key left-soft
expect Changes from the other devices
shot $out/sync-merged-$size.png
EOS
run desk $dev/c.txt
rm -rf $dev
