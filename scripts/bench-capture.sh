#!/usr/bin/env bash
# Screen-capture benchmark: the real recorder and ffmpeg's x11grab (VP9, realtime) capture the same
# private 1920x1080 Xvfb screen at 10 frames a second, at the same time, while a scripted browsing
# session (Chromium on local pages: scrolling, following links, typing addresses) runs on it. Then
# both movies are exported/measured and the figures printed. Reports figures; never fails on one.
#
#   ORVELL_BUILD=build/release SECONDS_TO_RECORD=60 scripts/bench-capture.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${ORVELL_BUILD:-build/release}" && pwd)
seconds=${SECONDS_TO_RECORD:-60}
work=$(mktemp -d /tmp/orvell-bench-capture.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The pages of the session: long, colourful, linked to each other.
for n in 1 2 3 4; do
  {
    echo "<html><head><title>Shop page $n</title><style>body{font-family:sans-serif;margin:0}"
    echo "header{background:hsl($((n * 80)),60%,40%);color:white;padding:20px;font-size:32px}"
    echo ".card{display:inline-block;width:280px;height:220px;margin:12px;border-radius:8px;"
    echo "background:linear-gradient(135deg,hsl($((n * 50)),70%,60%),hsl($((n * 50 + 120)),70%,40%))}</style></head><body>"
    echo "<header>Walking boots, page $n</header><p><a href='page$((n % 4 + 1)).html'>Next page</a></p>"
    for i in $(seq 1 40); do
      echo "<div class=card><h3 style='color:white;padding:8px'>Boot model $n-$i</h3></div>"
      echo "<p>Product $i: sturdy leather, waterproof membrane, size guide and reviews from walkers who tried it on long trails.</p>"
    done
    echo "</body></html>"
  } > "$work/page$n.html"
done

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
export DISPLAY=$display

chromium --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" --window-position=0,0 \
  --window-size=1920,1080 "file://$work/page1.html" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --name "Shop page" >/dev/null 2>&1 && break; sleep 0.2; done
sleep 2

# The session: scroll, follow a link now and then, type an address.
browse() {
  local end=$((SECONDS + seconds)) n=1
  xdotool mousemove 900 600 click 1
  while [ $SECONDS -lt $end ]; do
    for _ in 1 2 3 4; do xdotool key Page_Down; sleep 1; done
    xdotool key Home; sleep 1
    n=$((n % 4 + 1))
    xdotool key ctrl+l; sleep 0.3
    xdotool type --delay 60 "file://$work/page$n.html"; xdotool key Return; sleep 2
  done
}

echo "bench-capture: recording $display for $seconds s with both programs" >&2
"$build/tests/capture/orvell-capture-bench" "$display" "$seconds" 10 "$work/orvell.fbr" > "$work/orvell.txt" &
orvell_pid=$!
/usr/bin/time -f "%U %S %e" -o "$work/ffmpeg.time" ffmpeg -nostdin -hide_banner -loglevel info -stats \
  -f x11grab -framerate 10 -video_size 1920x1080 -i "$display" -t "$seconds" \
  -c:v libvpx-vp9 -deadline realtime -y "$work/ffmpeg.webm" 2> "$work/ffmpeg.log" &
ffmpeg_pid=$!
browse
wait "$orvell_pid" "$ffmpeg_pid"

read -r fu fs fe < "$work/ffmpeg.time"
ffmpeg_frames=$(tr '\r' '\n' < "$work/ffmpeg.log" | grep -o 'frame= *[0-9]*' | tail -1 | tr -dc 0-9)
ffmpeg_drop=$(tr '\r' '\n' < "$work/ffmpeg.log" | grep -o 'drop=[0-9]*' | tail -1 | tr -dc 0-9)
ffmpeg_bytes=$(stat -c %s "$work/ffmpeg.webm")
echo "orvell recorder:"
sed 's/^/  /' "$work/orvell.txt"
echo "ffmpeg x11grab libvpx-vp9 realtime:"
echo "  frames: $ffmpeg_frames (of $((seconds * 10)) due)"
echo "  dropped (ffmpeg's own count): ${ffmpeg_drop:-0}"
echo "  bytes: $ffmpeg_bytes"
echo "  bytes_per_minute: $(python3 -c "print(round($ffmpeg_bytes*60/$fe))")"
echo "  cpu_s: $(python3 -c "print(round($fu+$fs,2))") (user $fu, system $fs)"
echo "  wall_s: $fe"
echo "export of the recorder's movie:"
for kind in webm mp4; do
  "$build/tools/orvell-movie" export "$work/orvell.fbr" "$work/export.$kind" 2>&1 | tail -1 | sed 's/^/  /'
done
"$build/tools/orvell-movie" sheet "$work/orvell.fbr" "$work/sheet.png" 12
echo "files: $work (orvell.fbr, ffmpeg.webm, export.*, sheet.png)"
trap - EXIT
cleanup
