#!/usr/bin/env bash
# scripts/main-job.sh clears RUN_DIR only when it is a run folder it made: a folder with other
# files, or a file, is refused with status 2 and left exactly as it was.
#   main-job-run-dir-test.sh SOURCE_DIR BUILD_DIR
set -u
top=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir "$scratch/folder"
echo precious > "$scratch/folder/notes.txt"
echo precious > "$scratch/file"
for target in "$scratch/folder" "$scratch/file"; do
  status=0
  ORVELL_BUILD="$build" RUN_DIR="$target" "$top/scripts/main-job.sh" > "$scratch/out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "RUN_DIR=$target: status $status, not 2: $(cat "$scratch/out")"
  grep -q "not touched" "$scratch/out" || fail "RUN_DIR=$target: no refusal message: $(cat "$scratch/out")"
done
[ "$(cat "$scratch/folder/notes.txt" 2>/dev/null)" = precious ] || fail "the folder's file was changed or removed"
[ "$(ls -A "$scratch/folder")" = notes.txt ] || fail "the folder was written to: $(ls -A "$scratch/folder")"
[ "$(cat "$scratch/file" 2>/dev/null)" = precious ] || fail "the file was changed or removed"
exit "$failed"
