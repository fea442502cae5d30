#!/usr/bin/env bash
# The main job: one complete test run of the recorder against the local Brindle service, on a
# private real machine.
#
# It sets the machine up and builds the release preset (scripts/setup.sh release), starts
# brindle-service (its test site moving on by itself every few seconds) and the FTP server on free
# ports of 127.0.0.1, and a private real machine (scripts/real-machine.sh): its own X server with a
# window manager, its own sound server whose microphone hears a spoken think-aloud, and Chromium as
# the default web browser, mapping the service's hosts to the local service. It writes a run folder
# (run/ in the checkout) with Orvell.cfg, the status text files and a machine profile that takes
# the browser, the screen and the sound from the real machine and points the service hosts at the
# two servers, and runs orvell with the screen view and a tester script: the setup wizard (the
# level check on the spoken voice, the test recording and its playback through the sound server),
# a recording while the site moves on, the movie finished, the uploads waited for, exit.
#
# The report tells what the service received (names, sizes, byte sums checked against the movie's
# logged checksum), the notifications in the order they came and where the log is; then the
# screenshots of the wizard's pages and the bar (RUN_DIR/screens/), the movie exported by
# orvell-movie to RUN_DIR/<job>.webm with its contact sheet and streams, the share of the site's
# header colour at mid-movie, the loudness of the recorded voice and of what the speakers played.
#
#   scripts/main-job.sh                          everything, from a fresh machine
#   ORVELL_BUILD=build/debug scripts/main-job.sh  use a build that exists (no set-up, no build)
#   RUN_DIR=/tmp/run RECORD_SECONDS=8 ...         another run folder, a longer recording
#   SITE_ADVANCE=5 ...                           seconds before the site's pages move on (default 3)
#   WIZARD_TESTER=FILE ...                       other steps through the setup wizard
#   scripts/main-job.sh --simulated              the same run on the simulated computer, headless
#                                                (no X server, sound server or browser needed)
#   scripts/main-job.sh --real                   the real run (the default)
#
# Exit status: 0 when the run ended as it should and the files arrived intact (and, on the real
# machine, the movie holds the site and the voice and the screenshots were taken), else non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

say() { echo "main-job: $*" >&2; }

mode=real
for arg in "$@"; do
  case "$arg" in
    --simulated) mode=simulated ;;
    --real) mode=real ;;
    *) say "unknown option $arg (--simulated or --real)"; exit 2 ;;
  esac
done

if [ -n "${ORVELL_BUILD:-}" ]; then
  build=$(cd "$ORVELL_BUILD" && pwd)
else
  say "setting up and building (scripts/setup.sh release)"
  scripts/setup.sh release
  build="$top/build/release"
fi
for binary in "$build/orvell" "$build/service/brindle-service"; do
  [ -x "$binary" ] || { say "missing $binary"; exit 2; }
done

run=${RUN_DIR:-$top/run}
record_seconds=${RECORD_SECONDS:-4}
[ "$mode" = real ] && record_seconds=${RECORD_SECONDS:-9}
site_advance=${SITE_ADVANCE:-3}
rm -rf "$run"
mkdir -p "$run/home" "$run/work" "$run/service" "$run/ftp"
run=$(cd "$run" && pwd)

service_pid=""
ftp_pid=""
stop_servers() {
  # Only the two servers this script started, by their process ids.
  for pid in $service_pid $ftp_pid; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in $service_pid $ftp_pid; do
    wait "$pid" 2>/dev/null || true
  done
  service_pid=""
  ftp_pid=""
}
trap stop_servers EXIT
if [ "$mode" = real ]; then
  # A window manager keeps the bar above the browser (always on top) and gives the focus.
  export REAL_MACHINE_WM=${REAL_MACHINE_WM-openbox}
  . scripts/real-machine.sh
  # The servers go first, then the machine.
  trap 'stop_servers; real_machine_stop' EXIT
fi

# Starts a server that prints "... listening on ADDRESS:PORT" and echoes the port; gives up after
# 20 seconds.
wait_for_port() {
  local file=$1 name=$2 waited=0
  while ! grep -q "listening on" "$file" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -ge 200 ]; then
      say "$name did not start; its output:"
      cat "$file" >&2
      exit 2
    fi
  done
  sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$file" | head -n 1
}

say "starting brindle-service and the FTP server"
service_options=()
[ "$mode" = real ] && service_options=(--site-advance "$site_advance")
"$build/service/brindle-service" --root "$run/service" "${service_options[@]}" > "$run/service.out" 2> "$run/service.err" &
service_pid=$!
/usr/bin/python3 tools/brindle-ftp-server.py --root "$run/ftp" > "$run/ftp.out" 2> "$run/ftp.err" &
ftp_pid=$!
http_port=$(wait_for_port "$run/service.out" brindle-service)
ftp_port=$(wait_for_port "$run/ftp.out" "the FTP server")
say "brindle-service on 127.0.0.1:$http_port, FTP server on 127.0.0.1:$ftp_port"
if [ "$mode" = real ]; then
  say "starting the private real machine in $run/machine"
  real_machine_start "$run/machine" \
    "MAP www.brindle.example 127.0.0.1:$http_port,MAP videos.brindle.example 127.0.0.1:$http_port,MAP info.brindle.example 127.0.0.1:$http_port"
  real_machine_say_what_runs
fi

# The run folder: configuration, status texts, machine profile, tester script.
cp data/*.rtf "$run/work/"
cat > "$run/work/Orvell.cfg" <<CFG
; The main job's run: the service's default hosts, reached through the machine profile's host map.
[misc]
MinMovieTime = 1
ShowIntroDialog = false
MaxAudioTestTime = 2
[audio]
SampleInterval = 100
SampleCount = 10
[uploadsink]
RetryCount = 2
RetryDelay = 1
ProtocolSwitchDelay = 2
[upload]
FTPUploadTimeout = 10
FTPTrialTimeout = 500
[logging]
RetryCountDiagLog = 1
RetryDelayDiagLog = 1
CFG
if [ "$mode" = real ]; then
  # A spoken voice pauses between words: the level check listens for three seconds, not one.
  sed -i 's/^SampleCount = 10$/SampleCount = 30/' "$run/work/Orvell.cfg"
fi
# The real run takes every part the real machine can answer from it ("system"); the hosts stay
# mapped to the local servers.
system_parts=""
[ "$mode" = real ] && system_parts='"classesRoot": "system", "screen": "system", "sound": "system",'
cat > "$run/machine.json" <<JSON
{
  $system_parts
  "hosts": {
    "www.brindle.example": "127.0.0.1:$http_port",
    "videos.brindle.example:80": "127.0.0.1:$http_port",
    "videos.brindle.example:21": "127.0.0.1:$ftp_port",
    "info.brindle.example": "127.0.0.1:$http_port",
    "tvr.brindle.example": "127.0.0.1:$http_port"
  }
}
JSON
# The setup wizard's part of the tester script: WIZARD_TESTER names a file with other steps
# (scripts/main-job-phone.sh: the tester has no microphone and records by telephone).
if [ -n "${WIZARD_TESTER:-}" ]; then
  wizard_steps=$(cat "$WIZARD_TESTER")
else
  wizard_steps=$(cat <<'STEPS'
# The setup wizard: microphone and level check, audio test, the tester's e-mail address.
wait-for page 107
click Continue_BLWizardDlg
wait-for page 187
click Continue_BLWizardDlg
wait-for page 199
click Continue_BLWizardDlg
wait-for page 201
click Continue_BLWizardDlg
wait-for page 202
click Continue_BLWizardDlg
wait-for page 108
type username tester@brindle.example
click Continue_BLWizardDlg
STEPS
)
fi
# The real run takes a screenshot of each wizard page and of the bar's states (RUN_DIR/screens/).
shot() {
  if [ "$mode" = real ]; then
    # Numbered in the order taken; the count is kept in a file, as this runs in subshells.
    local shots=$(($(cat "$run/.shots" 2> /dev/null || echo 0) + 1))
    echo "$shots" > "$run/.shots"
    printf 'screenshot %s/screens/%02d-%s.png' "$run" "$shots" "$1"
  else
    printf '#'
  fi
}
if [ "$mode" = real ]; then
  mkdir -p "$run/screens"
  steps=""
  while IFS= read -r line; do
    steps+="$line"$'\n'
    if [[ "$line" =~ ^wait-for\ page\ ([0-9]+) ]]; then
      steps+="$(shot "wizard-page-${BASH_REMATCH[1]}")"$'\n'
    fi
  done <<< "$wizard_steps"
  wizard_steps=$steps
fi
cat > "$run/test-run.tester" <<SCRIPT
# One test run: record for a few seconds, finish the movie, wait for the uploads, exit.
$wizard_steps
# The job's first step is on the bar: record.
wait-for text Vorevu Vuvuradi
$(shot bar-ready-to-record)
click 109
$(if [ "$mode" = real ]; then printf 'sleep %s\n%s\nsleep %s' $((5 + record_seconds / 2)) "$(shot bar-recording)" $((record_seconds - record_seconds / 2)); else printf 'sleep %s' $((record_seconds + 5)); fi)
click 111
# "Are you really done recording?"
$(shot bar-are-you-done)
click ButtonOK
$(shot bar-movie-done)
wait-for text Your file uploaded successfully!
$(shot bar-uploaded)
click 1064
SCRIPT

say "running orvell in $run/work (recording for ${record_seconds}s after the countdown)"
status=0
if [ "$mode" = real ]; then
  # What the speakers play (the playback of the wizard's test recording) is kept for the report.
  parec --device=speakers.monitor --format=s16le --rate=16000 --channels=1 > "$run/speakers.raw" 2> /dev/null &
  speakers_pid=$!
  # The run's own XDG folders (the default browser) and display and sound server stay in force.
  (cd "$run/work" && env -u XDG_DOCUMENTS_DIR HOME="$run/home" \
    "$build/orvell" --view screen --tester "$run/test-run.tester" --tester-timeout 60 --machine "$run/machine.json") \
    > "$run/console.log" 2> >(tee "$run/tester.log" | grep --line-buffered -v -e '^\[[0-9:/.]*ERROR' | sed -u 's/^/  orvell: /' >&2) || status=$?
else
  (cd "$run/work" && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$run/home" \
    "$build/orvell" --tester "$run/test-run.tester" --tester-timeout 120 --machine "$run/machine.json") \
    > "$run/console.log" 2> >(tee "$run/tester.log" | sed -u 's/^/  orvell: /' >&2) || status=$?
fi
stop_servers
if [ "$mode" = real ]; then
  kill -TERM "$speakers_pid" 2> /dev/null || true
  wait "$speakers_pid" 2> /dev/null || true
  real_machine_stop
fi
say "orvell ended with status $status"

log="$run/home/Documents/Brindle/brindle.log"
report=0
/usr/bin/python3 - "$run" "$log" <<'PY' || report=$?
import json, os, re, sys

run, log = sys.argv[1], sys.argv[2]
service = os.path.join(run, "service")
ok = True

def byte_sum(path):
    total = 0
    with open(path, "rb") as f:
        while block := f.read(1 << 20):
            total += sum(block)
    return total & 0xFFFFFFFF

def signed(value):
    return value - (1 << 32) if value >= 1 << 31 else value

movie_length = movie_sum = None
log_text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
if m := re.search(r"file length: (-?\d+)", log_text):
    movie_length = int(m.group(1))
if m := re.search(r"file checksum: (-?\d+)", log_text):
    movie_sum = int(m.group(1))

print("What the service received:")
received = []
for folder, how in ((os.path.join(service, "uploadsink"), "upload sink"), (os.path.join(service, "Uploads"), "HTTP PUT"),
                    (os.path.join(run, "ftp", "RawFiles"), "FTP")):
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            received.append((how, name, os.path.getsize(path), byte_sum(path)))
if not received:
    print("  nothing")
    ok = False
movies = [r for r in received if r[1].endswith(".fbr")]
for how, name, size, total in received:
    check = ""
    if name.endswith(".fbr"):
        same = movie_length == size and movie_sum is not None and signed(total) == movie_sum
        check = "  matches the logged length and checksum" if same else \
            f"  DOES NOT MATCH the logged length {movie_length} and checksum {movie_sum}"
        ok = ok and same
    print(f"  {how:11} {name:16} {size:10} bytes  byte sum {signed(total):12}{check}")
if not movies:
    print("  no movie arrived")
    ok = False

print("Notifications, in order:")
requests = []
path = os.path.join(service, "requests.jsonl")
if os.path.exists(path):
    requests = [json.loads(line) for line in open(path, encoding="utf-8") if line.strip()]
pages = ("/ConnectionTest.htm", "/GetTask.aspx", "/JobRecorded.aspx", "/JobUploaded.aspx", "/JobReview.aspx",
         "/getsrversion.aspx", "/GetNetworkInfo.aspx", "/uploadsink/Logger.aspx")
sink = {}
for r in requests:
    target = r.get("target", "")
    page = target.split("?")[0]
    if page.startswith("/cgi-bin/") or page in pages:
        print(f"  {r.get('time', '')}  {r.get('method', '')} {target}  -> {r.get('status')}")
    elif page == "/uploadsink/UploadSink.aspx":
        sink[r.get("status")] = sink.get(r.get("status"), 0) + 1
if sink:
    print("Upload sink requests by status: " + ", ".join(f"{k}: {v}" for k, v in sorted(sink.items(), key=str)))
targets = [r.get("target", "").split("?")[0] for r in requests]
if "/JobRecorded.aspx" not in targets or "/JobUploaded.aspx" not in targets or \
        targets.index("/JobRecorded.aspx") > targets.index("/JobUploaded.aspx"):
    print("  the job-recorded and job-uploaded notifications are missing or out of order")
    ok = False
seen = open(os.path.join(run, "tester.log"), encoding="utf-8", errors="replace").read() \
    if os.path.exists(os.path.join(run, "tester.log")) else ""
if "Your file uploaded successfully!" not in seen:
    print("The run did not reach \"Your file uploaded successfully!\"")
    ok = False
print(f"Log file: {log}")
sys.exit(0 if ok else 1)
PY
say "console output: $run/console.log; what the tester saw: $run/tester.log"

if [ "$mode" = real ]; then
  # The movie as it arrived, exported to WebM with its contact sheet, then what it shows and says.
  movie=$(ls "$run/service/uploadsink/"*.fbr "$run/service/Uploads/"*.fbr "$run/ftp/RawFiles/"*.fbr 2>/dev/null | head -n 1 || true)
  if [ -n "$movie" ]; then
    job=$(basename "$movie" .fbr)
    say "exporting $movie to $run/$job.webm"
    "$build/tools/orvell-movie" export "$movie" "$run/$job.webm" > "$run/movie-export.log" 2>&1 || report=1
    "$build/tools/orvell-movie" sheet "$movie" "$run/$job-contact-sheet.png" >> "$run/movie-export.log" 2>&1 || report=1
  fi
  real_report=0
  /usr/bin/python3 - "$run" <<'PY' || real_report=$?
import glob, json, os, subprocess, sys

run = sys.argv[1]
ok = True
screens = sorted(glob.glob(os.path.join(run, "screens", "*.png")))
print(f"Screenshots: {len(screens)} in {os.path.join(run, 'screens')}")
for path in screens:
    print(f"  {os.path.basename(path)}")
ok = ok and len(screens) >= 6

movies = sorted(glob.glob(os.path.join(run, "*.webm")))
if len(movies) != 1:
    print(f"Movie: expected one WebM in {run}, found {len(movies)}")
    sys.exit(1)
movie = movies[0]
probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", movie],
                                  capture_output=True, text=True, check=True).stdout)
kinds = [s.get("codec_type") for s in probe.get("streams", [])]
duration = float(probe.get("format", {}).get("duration", 0))
video = next((s for s in probe["streams"] if s.get("codec_type") == "video"), {})
print(f"Movie: {movie}, {duration:.1f} s, streams: " +
      ", ".join(f"{s.get('codec_type')} {s.get('codec_name')}" for s in probe.get("streams", [])))
ok = ok and kinds.count("video") == 1 and kinds.count("audio") == 1
sheet = movie[:-len(".webm")] + "-contact-sheet.png"
print(f"Contact sheet: {sheet}" if os.path.exists(sheet) else "Contact sheet: missing")
ok = ok and os.path.exists(sheet)

# The picture at mid-movie: the share of the site's header colour (#2A7AE2), allowing the small
# shifts of a lossy encoding.
width, height = int(video.get("width", 0)), int(video.get("height", 0))
share = 0.0
if width and height:
    frame = subprocess.run(["ffmpeg", "-v", "error", "-ss", f"{duration / 2:.2f}", "-i", movie, "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    target = (0x2A, 0x7A, 0xE2)
    pixels = len(frame) // 3
    near = sum(1 for i in range(0, pixels * 3, 3)
               if abs(frame[i] - target[0]) <= 12 and abs(frame[i + 1] - target[1]) <= 12 and abs(frame[i + 2] - target[2]) <= 12)
    share = 100.0 * near / pixels if pixels else 0.0
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", f"{duration / 2:.2f}", "-i", movie, "-frames:v", "1",
                    os.path.join(run, "mid-movie.png")], check=False)
print(f"Mid-movie picture ({width}x{height}, {os.path.join(run, 'mid-movie.png')}): "
      f"{share:.2f} % of the pixels are the site's header colour #2A7AE2")
ok = ok and share >= 0.5

# The RMS of the loudest second of 16 kHz mono samples, of 32767.
def loudest_second(raw):
    samples = memoryview(raw[:len(raw) // 2 * 2]).cast("h")
    loudest = 0.0
    for start in range(0, max(len(samples) - 16000, 0) + 1, 4000):
        window = samples[start:start + 16000]
        if len(window):
            loudest = max(loudest, (sum(v * v for v in window) / len(window)) ** 0.5)
    return loudest, len(samples) / 16000

audio = subprocess.run(["ffmpeg", "-v", "error", "-i", movie, "-vn", "-ac", "1", "-ar", "16000", "-f", "s16le", "-"],
                       capture_output=True, check=True).stdout
loudest, seconds = loudest_second(audio)
print(f"Recorded voice: loudest second RMS {loudest:.0f} of 32767 ({seconds:.1f} s of sound)")
ok = ok and loudest >= 300
speakers = os.path.join(run, "speakers.raw")
if os.path.exists(speakers):
    played, seconds = loudest_second(open(speakers, "rb").read())
    print(f"Speakers (the test recording played back): loudest second RMS {played:.0f} of 32767 over {seconds:.1f} s")
sys.exit(0 if ok else 1)
PY
  [ "$real_report" -ne 0 ] && report=$real_report
fi

if [ "$status" -ne 0 ]; then exit "$status"; fi
exit "$report"
