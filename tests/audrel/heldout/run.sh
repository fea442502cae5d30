#!/usr/bin/env bash
# Runs heldout_client.c against libaudrel.so and a sound server of its own: a private PulseAudio
# whose only output is a null sink described as "HeldoutSpeakers", into which a 1000 Hz tone plays.
# The client is compiled here with the system's C compiler, against audrel.h and the shared library.
#   run.sh SOURCE_DIR LIBRARY_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
libdir=$(cd "$2" && pwd)
dir=$(mktemp -d /tmp/audrel-heldout-XXXXXX)
server_pid=
player_pid=
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

cc -std=c11 -Wall -Wextra -I"$src" "$src/tests/audrel/heldout/heldout_client.c" -o "$dir/heldout_client" \
  -L"$libdir" -laudrel -lm -Wl,-rpath,"$libdir"

mkdir -p "$dir/run"
cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/run/native auth-anonymous=1
load-module module-null-sink sink_name=heldout sink_properties=device.description=HeldoutSpeakers
set-default-sink heldout
PA
XDG_RUNTIME_DIR="$dir/run" HOME="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --system=false --log-level=error -F "$dir/server.pa" &
server_pid=$!
export PULSE_SERVER="unix:$dir/run/native"
unset AUDREL_ENDPOINTS
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

sox -n -r 48000 -c 2 -b 16 "$dir/tone.wav" synth 30 sine 1000 vol 0.5
paplay --device=heldout "$dir/tone.wav" &
player_pid=$!
# Wait until the tone is playing into the sink.
for _ in $(seq 100); do pactl list short sink-inputs | grep -q . && break; sleep 0.05; done

"$dir/heldout_client" HeldoutSpeakers 1000
