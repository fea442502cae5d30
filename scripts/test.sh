#!/usr/bin/env bash
# Sets the machine up if needed, builds, and runs the whole test suite under CTest.
#   scripts/test.sh [PRESET]      (debug by default; asan, tsan and release work too)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
scripts/setup.sh "$preset"
ctest --preset "$preset"
