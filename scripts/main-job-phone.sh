#!/usr/bin/env bash
# The main job in phone mode: the same complete test run as scripts/main-job.sh (set-up, build,
# local service, recording, uploads, report), but the tester answers "No" to the microphone
# question, so the voice is recorded by telephone: the wizard shows the telephone instructions with
# the job number, the job-check script confirms the call, and the recording panel tells the
# job-check server when the recording starts, stops and completes (the report lists those calls).
#
#   scripts/main-job-phone.sh                    everything, from a fresh machine
#   ORVELL_BUILD=build/debug RUN_DIR=/tmp/phone scripts/main-job-phone.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WIZARD_TESTER="$here/main-job-phone.tester"
export RUN_DIR="${RUN_DIR:-$here/../run/phone}"
# On the simulated computer: the voice goes by telephone, so the real run's voice check has nothing
# to hear.
exec "$here/main-job.sh" --simulated "$@"
