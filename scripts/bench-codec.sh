#!/usr/bin/env bash
# Frame codec benchmark on a recorded movie (for example the orvell.fbr that bench-capture.sh left):
# the recorder's encoder at both efforts re-encodes its pictures, and ffmpeg's libvpx-vp9 (realtime,
# as `ffmpeg -f x11grab ... -c:v libvpx-vp9 -deadline realtime` would) encodes exactly the same
# pictures at the movie's frame rate. Prints figures; never fails on one.
#
#   ORVELL_BUILD=build/release scripts/bench-codec.sh MOVIE.fbr [fps]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${ORVELL_BUILD:-build/release}" && pwd)
movie=$1
fps=${2:-10}
bench="$build/tests/movie/orvell-codec-bench"
work=$(mktemp -d /tmp/orvell-bench-codec.XXXXXX)
uptime
for effort in strong fast; do
  echo "recorder's encoder, $effort:"
  EFFORT=$effort "$bench" "$movie" | sed 's/^/  /'
done
size=$("$build/tools/orvell-movie" info "$movie" | awk -F': ' '/^width/{w=$2} /^height/{h=$2} END{print w "x" h}')
echo "ffmpeg libvpx-vp9 realtime on the same pictures ($size, $fps fps):"
EFFORT=fast "$bench" "$movie" --raw 2>/dev/null |
  /usr/bin/time -f "%U %S %e" -o "$work/ffmpeg.time" ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo \
    -pix_fmt bgr0 -video_size "$size" -framerate "$fps" -i - -c:v libvpx-vp9 -deadline realtime -y "$work/same.webm"
read -r fu fs fe < "$work/ffmpeg.time"
seconds=$("$build/tools/orvell-movie" info "$movie" | awk -F': ' '/^duration_ms/{print $2 / 1000}')
bytes=$(stat -c %s "$work/same.webm")
echo "  bytes: $bytes"
echo "  bytes_per_minute: $(python3 -c "print(round($bytes*60/$seconds))")"
echo "  cpu_s: $(python3 -c "print(round($fu+$fs,2))") (user $fu, system $fs; wall $fe s)"
rm -rf "$work"
