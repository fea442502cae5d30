# A private real machine for one run, to be sourced by a script (bash):
#
#   . scripts/real-machine.sh
#   real_machine_start DIR [HOST_RESOLVER_RULES]
#   ... programs run here on the private display and sound server, with Chromium as the default
#   ... web browser; real_machine_say_what_runs prints what was started
#   real_machine_stop          (also done by the EXIT trap that real_machine_start sets)
#
# What it starts, all under DIR and stopped again by process id:
#   - its own X server (Xvfb, REAL_MACHINE_SCREEN, default 1280x800x24, no TCP) and, when
#     REAL_MACHINE_WM names one (e.g. openbox), that window manager;
#   - its own sound server (PulseAudio on a socket of its own, anonymous access): a null sink
#     "speakers" for what the computer plays, and a microphone "mic" (a pipe source) that hears a
#     spoken think-aloud made by espeak-ng (REAL_MACHINE_VOICE_TEXT), repeated with a quarter of a
#     second of quiet between, paced at real time by a small feeder;
#   - XDG folders of its own in which a desktop entry makes Debian's Chromium the default web
#     browser, with a private profile folder and the given host resolver rules (so that the
#     service's host names reach the local service). --no-sandbox only when running as root.
# Exported for the programs of the run: DISPLAY, PULSE_SERVER, XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# XDG_DATA_HOME, XDG_CURRENT_DESKTOP.

REAL_MACHINE_PIDS=()
REAL_MACHINE_DIR=""

real_machine_say() { echo "real-machine: $*" >&2; }

# Waits until command "$@" succeeds, up to 10 s; false when it never did.
real_machine_wait() {
  local tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -ge 100 ] && return 1
    sleep 0.1
  done
}

real_machine_start_x() {
  local dir=$1 screen=${REAL_MACHINE_SCREEN:-1280x800x24}
  : > "$dir/display.txt"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3> "$dir/display.txt" > "$dir/xvfb.log" 2>&1 &
  REAL_MACHINE_PIDS+=($!)
  real_machine_wait grep -q '[0-9]' "$dir/display.txt" || { real_machine_say "Xvfb did not start (see $dir/xvfb.log)"; return 1; }
  export DISPLAY=":$(head -n 1 "$dir/display.txt")"
  if [ -n "${REAL_MACHINE_WM:-}" ]; then
    "$REAL_MACHINE_WM" > "$dir/wm.log" 2>&1 &
    REAL_MACHINE_PIDS+=($!)
    # The window manager is in charge once it names itself on the root window.
    real_machine_wait sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
      { real_machine_say "$REAL_MACHINE_WM did not start (see $dir/wm.log)"; return 1; }
  fi
}

real_machine_start_sound() {
  local dir=$1
  local text=${REAL_MACHINE_VOICE_TEXT:-"I am looking for walking boots in size forty-two. Let me open the boots page. This one looks good, the Ridge Walker. I will put it in my basket and go to the checkout."}
  # A runtime folder is its owner's only (the web engine of the screen view insists).
  mkdir -p -m 700 "$dir/pulse"
  export XDG_RUNTIME_DIR="$dir/pulse" PULSE_SERVER="unix:$dir/pulse/native"
  # The sound server's own files stay in DIR as well.
  HOME="$dir/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=false \
    --log-target=stderr \
    -L "module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
    -L "module-pipe-source source_name=mic file=$dir/pulse/mic.fifo format=s16le rate=16000 channels=1 source_properties=device.description=Microphone" \
    -L "module-always-sink" > "$dir/pulseaudio.log" 2>&1 &
  REAL_MACHINE_PIDS+=($!)
  real_machine_wait pactl info || { real_machine_say "PulseAudio did not start (see $dir/pulseaudio.log)"; return 1; }
  pactl set-default-sink speakers && pactl set-default-source mic

  espeak-ng -w "$dir/voice.wav" "$text" 2> /dev/null
  sox "$dir/voice.wav" -r 16000 -c 1 -b 16 -e signed -t raw "$dir/voice.raw"
  # The feeder keeps the pipe open (the source goes away when its writer closes it) and writes at
  # the pace a microphone would. The sound server reads the pipe only while someone records, so
  # the pipe is kept small and what does not fit is dropped: a recording hears the voice of now,
  # not seconds of it held back.
  python3 -c '
import errno, fcntl, os, sys, time
voice = open(sys.argv[2], "rb").read()
rate, block = 32000, 1600
fifo = os.open(sys.argv[1], os.O_WRONLY)
fcntl.fcntl(fifo, fcntl.F_SETPIPE_SZ, 4096)
os.set_blocking(fifo, False)
start, sent = time.monotonic(), 0
while True:
    for part in (voice, bytes(rate // 4)):
        for i in range(0, len(part), block):
            try:
                os.write(fifo, part[i:i + block])
            except BlockingIOError:
                pass
            sent += block
            ahead = start + sent / rate - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)
' "$dir/pulse/mic.fifo" "$dir/voice.raw" 2> /dev/null &
  REAL_MACHINE_PIDS+=($!)
}

real_machine_default_browser() {
  local dir=$1 rules=${2:-}
  mkdir -p "$dir/xdg-config" "$dir/xdg-data/applications" "$dir/chromium"
  export XDG_CONFIG_HOME="$dir/xdg-config" XDG_DATA_HOME="$dir/xdg-data" XDG_CURRENT_DESKTOP=none
  local flags="--disable-gpu --no-first-run --no-default-browser-check --disable-background-networking"
  flags+=" --disable-component-update --disable-sync --password-store=basic --user-data-dir=$dir/chromium"
  [ "$(id -u)" -eq 0 ] && flags="--no-sandbox $flags"  # Chromium refuses to run as root otherwise
  local resolver=""
  [ -n "$rules" ] && resolver="\"--host-resolver-rules=$rules\""
  cat > "$dir/xdg-data/applications/orvell-run-chromium.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Chromium (this run)
Exec=/usr/bin/chromium $flags $resolver %U
MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;
ENTRY
  cat > "$dir/xdg-config/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=orvell-run-chromium.desktop
x-scheme-handler/https=orvell-run-chromium.desktop
text/html=orvell-run-chromium.desktop
LIST
}

real_machine_start() {
  local dir=$1 rules=${2:-}
  REAL_MACHINE_DIR=$dir
  mkdir -p "$dir"
  trap real_machine_stop EXIT
  real_machine_start_x "$dir" && real_machine_start_sound "$dir" && real_machine_default_browser "$dir" "$rules"
}

real_machine_say_what_runs() {
  real_machine_say "X server $DISPLAY ($(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9x]*\).*/\1/p'))," \
    "sound server $PULSE_SERVER (default sink $(pactl get-default-sink), source $(pactl get-default-source))," \
    "default browser $(xdg-settings get default-web-browser 2>/dev/null || echo unknown)"
}

# Stops what real_machine_start started, newest first, by process id; programs still on the
# display (a browser left open) lose it with the X server.
real_machine_stop() {
  local i
  for ((i = ${#REAL_MACHINE_PIDS[@]} - 1; i >= 0; i--)); do
    kill -TERM "${REAL_MACHINE_PIDS[$i]}" 2> /dev/null || true
  done
  for pid in "${REAL_MACHINE_PIDS[@]}"; do wait "$pid" 2> /dev/null || true; done
  REAL_MACHINE_PIDS=()
}
