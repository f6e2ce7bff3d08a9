#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs each one: first
# over its seed corpus (fuzz/corpus/TARGET/, every input once: the regression test), then
# fuzzing for FUZZ_SECONDS (default 20) from those seeds. Targets run FUZZ_JOBS (default: one
# per core) at a time. New inputs go to a work directory (FUZZ_WORK, default a temporary one), never into the
# repository; a finding fails the script and names the input it kept (under the build directory).
# Ends with one line per target: executions, coverage (cov/ft) and corpus size.
#
#   FUZZ_SECONDS=600 FUZZ_JOBS=9 FUZZ_WORK=/tmp/fuzz-long bash scripts/fuzz.sh   # a long run
#   FUZZ_TARGETS="zip_extract safe_name" bash scripts/fuzz.sh                      # some targets
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-$(nproc)}"

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Ninja for a new directory, as scripts/build.sh does.
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja > /dev/null; then
  launcher+=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DVR360_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"

targets="${FUZZ_TARGETS:-$(cd "$here/fuzz/targets" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||')}"
work="${FUZZ_WORK:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
logs="$build/fuzz-logs"
artifacts="$build/fuzz-artifacts"
mkdir -p "$logs" "$artifacts" "$work"

# The targets that write files (zip extraction, the served tree) work under TMPDIR: memory
# when the machine has it, which runs the extraction target several times faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# Any sanitizer report ends the input's run as a finding; leaks count too.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Per target: its dictionary and the largest input worth trying.
options_of() {
  case "$1" in
    catalogue_replies|catalogue_json|slideshow_manifest|hotspot_manifest) echo "-dict=$here/fuzz/dict/json.dict -max_len=16384" ;;
    server_request) echo "-dict=$here/fuzz/dict/http.dict -max_len=4096" ;;
    range_header) echo "-dict=$here/fuzz/dict/range.dict -max_len=512" ;;
    safe_name) echo "-dict=$here/fuzz/dict/name.dict -max_len=512" ;;
    zip_extract) echo "-dict=$here/fuzz/dict/zip.dict -max_len=8192" ;;
    *) echo "-max_len=1024" ;;
  esac
}

run_one() {
  local target="$1" binary="$build/fuzz/fuzz_$1" seeds="$here/fuzz/corpus/$1"
  local corpus="$work/$target" log="$logs/$target.log"
  mkdir -p "$corpus"
  # shellcheck disable=SC2046
  if ! "$binary" -runs=0 $(options_of "$target") -artifact_prefix="$artifacts/$target-" "$seeds" > "$log.seeds" 2>&1; then
    echo "fuzz: $target fails on its seed corpus:"; tail -40 "$log.seeds"; return 1
  fi
  # shellcheck disable=SC2046
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      $(options_of "$target") -artifact_prefix="$artifacts/$target-" "$corpus" "$seeds" > "$log" 2>&1; then
    echo "fuzz: $target found a fault:"; tail -60 "$log"; return 1
  fi
  local done_line execs
  done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  execs="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')"
  echo "fuzz: $target: ${execs:-?} runs in ${seconds} s; $(echo "$done_line" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*')"
}
export -f run_one options_of
export build here work logs artifacts seconds

status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || status=1
exit $status
