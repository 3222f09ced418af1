#!/usr/bin/env bash
# Renders the SVG art and packs it into the program's data folder.
#   render_art.sh <rsvg-convert> <art_pack> <art source folder> <data folder> <work folder>
# Every file name written here is one the program asks for; the tests in
# tests/tools/art check the whole set.
set -euo pipefail
rsvg="$1"; pack="$2"; src="$3"; data="$4"; work="$5"
mkdir -p "$data" "$work"

# render <svg> <out.png> <width> <height>
render() { "$rsvg" -w "$3" -h "$4" -f png -o "$2" "$1"; }

# Icon packs: every SVG of a folder, in name order, at one size.
icon_pack() {
    local dir="$1" size="$2" out="$3"
    local tmp="$work/$(basename "$out" .pak)"
    mkdir -p "$tmp"
    local pngs=()
    for svg in "$dir"/*.svg; do
        local png="$tmp/$(basename "$svg" .svg).png"
        render "$svg" "$png" "$size" "$size"
        pngs+=("$png")
    done
    "$pack" icon "$out" "${pngs[@]}"
}
icon_pack "$src/icons/card" 28 "$data/icon.low.pak"
icon_pack "$src/icons/card" 56 "$data/icon.hgh.pak"
icon_pack "$src/icons/folder" 32 "$data/folder.low.pak"
icon_pack "$src/icons/folder" 64 "$data/folder.hgh.pak"

# The list selection: one 16 x 264 frame cut into its nine parts
# (corners 5 x 5, edges 6 wide or 254 high), one file for every screen.
sel="$work/selection"
mkdir -p "$sel"
render "$src/skin/selection.svg" "$sel/frame.png" 16 264
cut=(
    "0 0 5 5"      # 0 top-left corner
    "0 5 5 254"    # 1 left edge
    "0 259 5 5"    # 2 bottom-left corner
    "5 0 6 5"      # 3 top edge
    "5 5 6 254"    # 4 centre
    "5 259 6 5"    # 5 bottom edge
    "11 0 5 5"     # 6 top-right corner
    "11 5 5 254"   # 7 right edge
    "11 259 5 5"   # 8 bottom-right corner
)
parts=()
for i in "${!cut[@]}"; do
    "$pack" crop "$sel/frame.png" "$sel/$i.png" ${cut[$i]}
    parts+=("colour:$sel/$i.png")
done
"$pack" skin "$data/selection.pak" "${parts[@]}"

# Scroll bars: thirteen images at 1x (low, 15 wide) and 2x (hgh, 30 wide).
# Images 5 and 7 are the opacity of the thumb caps 4 and 6.
scroll_pack() {
    local scale="$1" out="$2" dir="$work/scrollbar.$1"
    mkdir -p "$dir"
    local name w h
    while read -r name w h; do
        render "$src/skin/scrollbar/$name.svg" "$dir/$name.png" $((w * scale)) $((h * scale))
    done <<'LIST'
up 15 18
down 15 18
track 15 16
thumb 15 8
cap-top 15 5
cap-bottom 15 5
up-pressed 15 18
down-pressed 15 18
thumb-drag 15 8
cap-top-drag 15 5
cap-bottom-drag 15 5
LIST
    "$pack" skin "$out" colour:"$dir/up.png" colour:"$dir/down.png" colour:"$dir/track.png" \
        colour:"$dir/thumb.png" colour:"$dir/cap-top.png" opacity:"$dir/cap-top.png" \
        colour:"$dir/cap-bottom.png" opacity:"$dir/cap-bottom.png" \
        colour:"$dir/up-pressed.png" colour:"$dir/down-pressed.png" colour:"$dir/thumb-drag.png" \
        colour:"$dir/cap-top-drag.png" colour:"$dir/cap-bottom-drag.png"
}
scroll_pack 1 "$data/scrollbar.low.pak"
scroll_pack 2 "$data/scrollbar.hgh.pak"

# Single pictures at the 240 and the 480 size. The message pictures are
# drawn with white as the transparent colour, so they stand on white.
picture() {
    local svg="$1" name="$2" w="$3" h="$4" back="$5"
    for k in 240 480; do
        local f=$((k / 240))
        render "$svg" "$work/$name.$k.png" $((w * f)) $((h * f))
        "$pack" flatten "$work/$name.$k.png" "$data/$name.$k.png" "$back"
    done
}
picture "$src/pictures/select_icon.svg" select_icon 40 40 F2F7FC
picture "$src/pictures/Yell.svg" Yell 240 160 FFFFFF
picture "$src/pictures/Info.svg" Info 240 160 FFFFFF

# Backgrounds for every screen class and orientation suffix. Each picture
# covers the largest screen of its kind; its ornament stays inside the
# smallest one, because the pictures are drawn from their top-left corner.
#   class suffix width height smallest-width smallest-height
background() {
    local template="$1" name="$2"
    local class suffix w h mw mh
    while read -r class suffix w h mw mh; do
        local size=$(( (mw < mh ? mw : mh) * 55 / 100 ))
        local svg="$work/$name.$class.$suffix.svg"
        sed -e "s/@W@/$w/g" -e "s/@H@/$h/g" \
            -e "s/@CX@/$((mw / 2))/g" -e "s/@CY@/$((mh * 60 / 100))/g" \
            -e "s/@BOTTOM@/$mh/g" -e "s/@RIGHT@/$mw/g" \
            -e "s/@S@/$((size / 100)).$(printf '%02d' $((size % 100)))/g" "$template" >"$svg"
        render "$svg" "$work/$name.$class.$suffix.png" "$w" "$h"
        "$pack" flatten "$work/$name.$class.$suffix.png" "$data/$name.$class.$suffix.png" FFFFFF
    done <<'LIST'
176 por 176 220 176 220
176 lan 220 176 220 176
176 sqr 176 176 176 176
176 pwd 176 320 176 320
176 lwd 320 176 320 176
240 por 240 320 240 320
240 lan 320 240 320 240
240 sqr 240 240 240 240
240 pwd 320 480 240 400
240 lwd 480 320 400 240
320 por 320 427 320 427
320 lan 427 320 427 320
320 sqr 320 320 320 320
320 pwd 320 480 320 480
320 lwd 480 320 480 320
480 por 480 640 480 640
480 lan 640 480 640 480
480 sqr 480 480 480 480
480 pwd 480 864 480 800
480 lwd 864 480 800 480
LIST
}
background "$src/pictures/listbk.svg.in" listbk
background "$src/pictures/zf_wm_back.svg.in" zf_wm_back
