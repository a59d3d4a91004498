#!/usr/bin/env bash
# Builds library_fuzzer with clang in its own build directory and runs it for a bounded time.
# Exits non-zero on a crash, a sanitizer report, a broken invariant, a hang (an input running
# longer than 10 s) or a build failure. Usage: fuzz/run.sh [seconds, default 60]
# Environment: MELDIX_FUZZ_BUILD (build directory, default build/fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${MELDIX_FUZZ_BUILD:-$root/build/fuzz}
seconds=${1:-60}

CXX=${FUZZ_CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMELDIX_FUZZ=ON -DMELDIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target library_fuzzer

seeds=$build/seeds
corpus=$build/corpus
artifacts=$build/artifacts
rm -rf "$seeds" "$artifacts"
mkdir -p "$seeds" "$corpus" "$artifacts"

# Seeds: a few hand-made libraries, and the sample libraries when their maker is part of the
# build.
samples=""
if cmake --build "$build" --target make_sample_libraries >/dev/null 2>&1; then
  maker=$(find "$build" -type f -name make_sample_libraries -perm -u+x | head -n 1)
  if [[ -n "$maker" ]]; then
    samples=$build/samples
    rm -rf "$samples" && mkdir -p "$samples"
    "$maker" "$samples" >/dev/null || samples=""
  fi
fi
python3 "$root/fuzz/make_seeds.py" "$seeds" $samples

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build/fuzz/library_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=65536 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds" ||
  status=$?
if compgen -G "$artifacts/*" >/dev/null; then
  echo "fuzz/run.sh: reproducers in $artifacts:" >&2
  ls -l "$artifacts" >&2
  exit 1
fi
exit "$status"
