#!/usr/bin/env python3
"""The real main job's report on what was seen and heard: the screenshots, the movie and its sound.

    tools/main-job-movie-report.py RUN_DIR

Reads a run folder of scripts/main-job.sh on the real machine: counts the screenshots in
RUN_DIR/screens/, probes the one RUN_DIR/*.webm (ffprobe) for its streams and its contact sheet,
measures the share of the test site's header colour (#2A7AE2, within 12 per channel for the lossy
encoding) in the picture at mid-movie (saved as RUN_DIR/mid-movie.png), and the RMS of the loudest
second of the movie's sound (16 kHz mono, of 32767) and of what the speakers played
(RUN_DIR/speakers.raw, when there). Exit status 0 when there are at least six screenshots, one video
and one audio stream and a contact sheet, at least 0.5 % of the mid-movie picture is the header
colour and the loudest second of the sound has an RMS of at least 300; 1 otherwise; 2 for a wrong
command line.
"""
import glob, json, os, subprocess, sys

if len(sys.argv) != 2:
    sys.exit("usage: main-job-movie-report.py RUN_DIR")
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
streams = probe.get("streams", [])
kinds = [s.get("codec_type") for s in streams]
duration = float(probe.get("format", {}).get("duration", 0))
video = next((s for s in streams if s.get("codec_type") == "video"), {})
print(f"Movie: {movie}, {duration:.1f} s, streams: " +
      ", ".join(f"{s.get('codec_type')} {s.get('codec_name')}" for s in streams))
ok = ok and kinds.count("video") == 1 and kinds.count("audio") == 1
sheet = movie[:-len(".webm")] + "-contact-sheet.png"
print(f"Contact sheet: {sheet}" if os.path.exists(sheet) else "Contact sheet: missing")
ok = ok and os.path.exists(sheet)

# The picture at mid-movie: the share of the site's header colour.
width, height = int(video.get("width", 0)), int(video.get("height", 0))
share = 0.0
mid = os.path.join(run, "mid-movie.png")
if width and height:
    frame = subprocess.run(["ffmpeg", "-v", "error", "-ss", f"{duration / 2:.2f}", "-i", movie, "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    target = (0x2A, 0x7A, 0xE2)
    pixels = len(frame) // 3
    near = sum(1 for i in range(0, pixels * 3, 3)
               if abs(frame[i] - target[0]) <= 12 and abs(frame[i + 1] - target[1]) <= 12
               and abs(frame[i + 2] - target[2]) <= 12)
    share = 100.0 * near / pixels if pixels else 0.0
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", f"{duration / 2:.2f}", "-i", movie, "-frames:v", "1", mid],
                   check=False)
print(f"Mid-movie picture ({width}x{height}, {mid}): {share:.2f} % of the pixels are the site's header colour #2A7AE2")
ok = ok and share >= 0.5


def loudest_second(raw):
    """The RMS of the loudest second of 16 kHz mono 16-bit samples, and their length in seconds."""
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
