#!/bin/bash
# Screenshots of masked secrets and one-time codes on the card view for
# docs/screens, at a fixed UTC time so that the code shown is always the same.
# Usage: secrets-screenshots.sh BIN OUTDIR SIZE   (SIZE e.g. 240x320, 480x640, 640x480)
bin=$1; out=$2; size=$3
dev=$(mktemp -d)
cat > $dev/s.txt <<EOS
expect Interface language
key left-soft
type secret
key down
type secret
key left-soft
expect Folders
tap-text Samples
tap-text Office computer
expect amorgan
key down
key down
shot $out/secret-masked-$size.png
key *
shot $out/secret-shown-$size.png
key *
key up
key up
key enter
key right-soft
shot $out/hide-this-value-$size.png
tap-text Cancel
key right-soft
tap-text Add Field
shot $out/add-secret-or-code-$size.png
tap-text One-time code
key ctrl-a
type Two-step sign-in
key enter
type otpauth://totp/Example:amorgan?secret=GEZDGNBVGY3TQOJQ&digits=9
key enter
expect 6, 7 or 8 digits
shot $out/seed-refused-$size.png
key left-soft
key ctrl-a
type otpauth://totp/Example:amorgan?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ
key enter
wait 12
shot $out/one-time-code-$size.png
EOS
ZAFORA_BACKEND=headless ZAFORA_DEVICE_DIR=$dev/device ZAFORA_SCREEN=$size ZAFORA_SCRIPT=$dev/s.txt \
    ZAFORA_START_TIME=2009-02-13T23:31:30 ZAFORA_TIMEZONE=UTC $bin
rc=$?
rm -rf $dev
exit $rc
