#!/usr/bin/env bash
# Builds every fuzz target with clang in its own build directory and runs each for its share of
# the given seconds, under a memory limit (-rss_limit_mb=256, as every reader and command must
# keep to) and a time limit an input (-timeout). Then runs the seeds and the corpus through the
# targets built without sanitizers under valgrind (--error-exitcode=1), for as many inputs as fit
# in the valgrind seconds: valgrind sees a decision on memory never written, which the
# sanitizers do not. Exits non-zero on a crash, a sanitizer or valgrind report, a broken
# invariant, an input over the memory or time limit, or a build failure.
# Usage: fuzz/run.sh [fuzzing seconds in all, default 60] [valgrind seconds in all, default 60]
# Environment: MELDIX_FUZZ_BUILD (build directory, default build/fuzz; the valgrind build is
# beside it, with -replay appended).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${MELDIX_FUZZ_BUILD:-$root/build/fuzz}
seconds=${1:-60}
valgrind_seconds=${2:-60}
targets=(library_fuzzer command_fuzzer family_fuzzer disk_image_fuzzer clip_art_disk_fuzzer
  bmp_fuzzer picture_fuzzer container_fuzzer)
share=$((seconds / ${#targets[@]}))
((share >= 1)) || share=1

CXX=${FUZZ_CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMELDIX_FUZZ=ON -DMELDIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

seeds=$build/seeds
artifacts=$build/artifacts
rm -rf "$seeds" "$artifacts"
mkdir -p "$seeds" "$artifacts"
for target in "${targets[@]}"; do mkdir -p "$seeds/$target" "$build/corpus/$target"; done

# Seeds: hand-made inputs of each target, and the sample libraries when their maker is part of
# the build.
samples=""
if cmake --build "$build" --target make_sample_libraries >/dev/null 2>&1; then
  maker=$(find "$build" -type f -name make_sample_libraries -perm -u+x | head -n 1)
  if [[ -n "$maker" ]]; then
    samples=$build/samples
    rm -rf "$samples" && mkdir -p "$samples"
    "$maker" "$samples" >/dev/null || samples=""
  fi
fi
python3 "$root/fuzz/make_seeds.py" "$seeds/library_fuzzer" $samples
python3 "$root/fuzz/make_disk_seeds.py" "$seeds/disk_image_fuzzer"
python3 "$root/fuzz/make_picture_seeds.py" "$seeds/picture_fuzzer"
python3 "$root/fuzz/make_container_seeds.py" "$seeds/container_fuzzer"
python3 "$root/fuzz/make_table_seeds.py" "$seeds/bmp_fuzzer" "$seeds/family_fuzzer" \
  "$seeds/command_fuzzer" $samples

# AddressSanitizer keeps freed memory aside to catch its use (256 MB by default), which alone
# would fill the memory limit: a smaller quarantine leaves the limit to the program's own memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  echo "fuzz/run.sh: $target for ${share}s" >&2
  mkdir -p "$artifacts/$target"
  "$build/fuzz/$target" -max_total_time="$share" -timeout=10 -max_len=65536 -rss_limit_mb=256 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target/" "$build/corpus/$target" \
    "$seeds/$target" || status=$?
done
if compgen -G "$artifacts/*/*" >/dev/null; then
  echo "fuzz/run.sh: reproducers in $artifacts:" >&2
  ls -lR "$artifacts" >&2
  exit 1
fi
((status == 0)) || exit "$status"

# valgrind over the inputs, each target for its share of the seconds: its seeds first, then its
# corpus, newest first, in batches (one valgrind a batch), until the share is spent.
replay=$build-replay
cmake -S "$root" -B "$replay" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELDIX_FUZZ_REPLAY=ON \
  -DMELDIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$replay" --target "${targets[@]/%/_replay}"
valgrind_share=$((valgrind_seconds / ${#targets[@]}))
((valgrind_share >= 1)) || valgrind_share=1
for target in "${targets[@]}"; do
  mapfile -t inputs < <(find "$seeds/$target" -type f | sort
    find "$build/corpus/$target" -type f -printf '%T@ %p\n' | sort -rn | cut -d' ' -f2-)
  start=$SECONDS
  done_inputs=0
  while ((done_inputs < ${#inputs[@]} && SECONDS - start < valgrind_share)); do
    batch=("${inputs[@]:done_inputs:20}")
    valgrind -q --error-exitcode=1 --track-origins=yes "$replay/fuzz/${target}_replay" \
      "${batch[@]}" >/dev/null || {
      echo "fuzz/run.sh: valgrind reports $target on one of: ${batch[*]}" >&2
      exit 1
    }
    done_inputs=$((done_inputs + ${#batch[@]}))
  done
  echo "fuzz/run.sh: valgrind: $target, $done_inputs of ${#inputs[@]} inputs clean" >&2
done
