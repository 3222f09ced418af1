#!/bin/bash
# Screenshots of the program's screens for docs/screens.
# Usage: screenshots.sh BIN OUTDIR SIZE   (SIZE e.g. 240x320, 480x640, 640x480)
bin=$1; out=$2; size=$3
dev=$(mktemp -d)
cat > $dev/s.txt <<EOS
expect Interface language
shot $out/language-$size.png
key left-soft
type secret
key down
type secret
shot $out/new-safe-$size.png
key left-soft
expect Folders
shot $out/folders-$size.png
key up
key enter
expect Poor password
shot $out/attention-$size.png
key back
expect Folders
key down
key right-soft
shot $out/main-menu-$size.png
tap-text New folder
shot $out/new-folder-$size.png
key right-soft
key right-soft
tap-text Delete
shot $out/delete-question-$size.png
key right-soft
key right-soft
tap-text Change Password
shot $out/change-password-$size.png
key right-soft
key right-soft
tap-text Settings
shot $out/settings-$size.png
key right-soft
key right-soft
tap-text About
shot $out/about-$size.png
key left-soft
type r
expect Harbor Trust
shot $out/find-$size.png
key back
key back
expect Folders
tap-text Samples
expect Gym locker
key down
key down
key enter
expect amorgan
key down
key down
key enter
key ctrl-a
type Office2024
shot $out/strength-$size.png
key right-soft
tap-text Generator...
expect Strength
shot $out/generator-$size.png
key right
shot $out/passphrase-$size.png
key left
key down
key down
key down
key down
key down
key down
key enter
key ctrl-a
type #\$%&* a1 !!
expect Left out
shot $out/symbol-set-$size.png
key enter
wait 61
expect Enter the password
shot $out/locked-$size.png
type wrong
key enter
shot $out/wrong-password-$size.png
EOS
ZAFORA_BACKEND=headless ZAFORA_DEVICE_DIR=$dev/device ZAFORA_SCREEN=$size ZAFORA_SCRIPT=$dev/s.txt $bin
rc=$?
# History and Recently deleted, in the same safe: two visits change a card,
# then its history, one version, and a deleted card and folder.
cat > $dev/h.txt <<EOS
expect Enter the password
type secret
key enter
expect Folders
tap-text Samples
expect Gym locker
key enter
key enter
type 9
key enter
key left-soft
key enter
key down
key enter
key ctrl-a
type 1357
key enter
key left-soft
key enter
key right-soft
tap-text History
expect changed
shot $out/history-$size.png
key down
key enter
expect Before
shot $out/version-$size.png
key right-soft
key right-soft
key left-soft
key down
key right-soft
tap-text Delete
key left-soft
key left-soft
expect Folders
key up
key right-soft
tap-text Delete
key left-soft
key right-soft
tap-text Recently Deleted
expect Recently Deleted
shot $out/recently-deleted-$size.png
EOS
if [ $rc -eq 0 ]; then
  ZAFORA_BACKEND=headless ZAFORA_DEVICE_DIR=$dev/device ZAFORA_SCREEN=$size ZAFORA_SCRIPT=$dev/h.txt $bin
  rc=$?
fi
rm -rf $dev
exit $rc
