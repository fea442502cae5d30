#!/usr/bin/env python3
"""The main job's report: what the service received in a run folder of scripts/main-job.sh.

    tools/main-job-report.py RUN_DIR LOG_FILE

Lists the files the upload sink, the HTTP PUT folder and the FTP server hold (sizes, byte sums, the
movie checked against the length and checksum in the log), the service requests and notifications
in the order they came, and where the log is. Exit status 0 when a movie arrived intact, the
job-recorded notification came before the job-uploaded one and the tester saw the success text.
"""
import json, os, re, sys

if len(sys.argv) != 3:
    sys.exit("usage: main-job-report.py RUN_DIR LOG_FILE")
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
