#!/usr/bin/env bash
# One entry point for setting up, playing, testing and benchmarking the client.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc)

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config clang lld
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg-dev libtiff-dev libqrencode-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libfluidsynth-dev
  libfreetype-dev libfontconfig-dev libcurl4-openssl-dev libssl-dev
  fonts-wqy-microhei fonts-wqy-zenhei timgm6mb-soundfont
  zbar-tools busybox
  xvfb xdotool x11-apps x11-utils openbox metacity icewm xdg-utils microsocks perl
  libwebkit2gtk-4.1-dev libglib2.0-dev dbus-daemon
  libmng-dev libwmf-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "run.sh: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

hex() { od -An -vtx1 -N"$1" /dev/urandom | tr -d ' \n'; }

write_secrets() {
  [ -f "$ROOT/secrets.ini" ] && return 0
  echo "run.sh: writing new random secrets.ini"
  local tmp
  tmp=$(mktemp "$ROOT/.secrets.XXXXXX")
  {
    echo "; Channel keys, greeting and hall keys. Never commit this file."
    echo "[channel]"
    for i in 0 1 2 3 4 5; do echo "Key$i=$(hex 128)"; done
    echo "Greeting=$(hex 10)"
    echo "[hall]"
    echo "Key=$(hex 128)"
    echo "[allowlist]"
    echo "Key=$(hex 16)"
  } > "$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$ROOT/secrets.ini"
}

configure() { # dir, extra cmake args...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

setup() {
  install_packages
  write_secrets
  configure build/asan -DCMAKE_BUILD_TYPE=Debug -DQP_SANITIZE=ON
  configure build/release -DCMAKE_BUILD_TYPE=Release
}

# The program and what it runs, of those defined so far: never the tests.
PLAY_TARGETS=(wvbn qp_page_engine qp_page_host qp-local-server qp-local-hall qp-skin-builder skin_dist)

build_release() {
  local defined targets=()
  # A configure from before a target existed must not hide it.
  ninja -C build/release build.ninja >/dev/null
  defined=$(ninja -C build/release -t targets all 2>/dev/null | sed 's/:.*//')
  for t in "${PLAY_TARGETS[@]}"; do
    grep -qx -- "$t" <<< "$defined" && targets+=("$t")
  done
  [ ${#targets[@]} -eq 0 ] || cmake --build build/release -j "$JOBS" --target "${targets[@]}"
}

cmd_play() {
  setup
  build_release
  if [ ! -x build/release/app/wvbn ]; then
    echo "There is nothing to play yet: the client program is not built so far."
    exit 0
  fi
  exec "$ROOT/tools/play.sh" "$ROOT/build/release" "$@"
}

# Each stage of the test run: its wall time and the CPU time of what it ran,
# printed when the run ends however it ends, so that the slow stage is seen.
STAGES=()
TEST_START=$SECONDS
children_cpu() { # CHILDREN_CPU: seconds of user+system time of the finished children so far
  local t
  t=$(mktemp)
  times > "$t"  # not in a pipe or $(...): a subshell has no children of its own yet
  CHILDREN_CPU=$(tail -1 "$t" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split($i, p, "m"); n += p[1] * 60 + p[2] } printf "%d", n }')
  rm -f "$t"
}
# A failing stage ends the run as before (set -e), with the stages so far printed.
stage() { # name, command...
  local name=$1 t0=$SECONDS c0
  shift
  children_cpu
  c0=$CHILDREN_CPU
  "$@"
  children_cpu
  STAGES+=("$(printf '%-22s %6ds wall %7ds cpu' "$name" $((SECONDS - t0)) $((CHILDREN_CPU - c0)))")
}
print_stages() {
  [ ${#STAGES[@]} -gt 0 ] || return 0
  echo
  echo "test: time by stage ($(nproc) cores, jobs $JOBS)"
  printf '  %s\n' "${STAGES[@]}"
  printf '  %-22s %6ds wall\n' "total" $((SECONDS - TEST_START))
}

cmd_test() {
  trap 'stop_builds; print_stages' EXIT
  stage setup setup
  stage "asan build" cmake --build build/asan -j "$JOBS"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # Tests never need a screen or a sound card.
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  # The test stages mostly wait on their programs: the next stage's build
  # takes what they leave idle, at the lowest priority so the tests keep theirs.
  configure_optimised
  build_behind opt cmake --build build/opt -j "$JOBS"
  stage "asan tests" ctest --test-dir build/asan -j "$JOBS" --output-on-failure --timeout 300
  stage "opt build" wait_build opt
  configure_tsan
  configure_fuzz
  build_behind tsan cmake --build build/tsan -j "$JOBS" --target "${TSAN_TARGETS[@]}"
  build_behind fuzz cmake --build build/fuzz -j "$JOBS" --target fuzz_all
  echo "opt: the suite at RelWithDebInfo"
  stage "opt tests" ctest --test-dir build/opt -j "$JOBS" --output-on-failure --timeout 300
  stage "tsan build+tests" tsan_stage
  stage "fuzz build+runs" fuzz_stage
}
tsan_stage() {
  wait_build tsan
  run_tsan
}
fuzz_stage() {
  wait_build fuzz
  run_fuzz
}

# Builds started behind a test stage: name -> pid; their output in build/NAME.build.log.
declare -A BUILDS=()
build_behind() { # name, command...
  local name=$1
  shift
  nice -n 19 "$@" > "build/$name.build.log" 2>&1 &
  BUILDS[$name]=$!
}
wait_build() { # name: its build's end; its output when it failed
  local name=$1 rc=0
  wait "${BUILDS[$name]}" || rc=$?
  unset "BUILDS[$name]"
  [ "$rc" -eq 0 ] || { tail -60 "build/$name.build.log"; echo "$name build failed"; return "$rc"; }
}
stop_builds() { # a run that ends early leaves no build behind it
  local pid
  for pid in "${BUILDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# The same suite optimised and without sanitizers, so that no test passes
# only at -O0.
configure_optimised() {
  # Line tables are enough for the backtrace of a failure, and full debug
  # information costs a third of the compile at -O2.
  configure build/opt -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
}

# The threaded parts (sockets, the connection and its worker, the proxy and
# the local server) once more under ThreadSanitizer, in a small build of
# just their test programs.
TSAN_TARGETS=(plat_tests net_tests tools_tests frame_core_tests)
configure_tsan() { configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DQP_TSAN=ON; }
run_tsan() {
  configure_tsan
  cmake --build build/tsan -j "$JOBS" --target "${TSAN_TARGETS[@]}"
  export TSAN_OPTIONS=${TSAN_OPTIONS:-"halt_on_error=1:second_deadlock_stack=1:suppressions='$ROOT/tests/tsan.supp'"}
  # Each program runs its tests one after another; the four run side by side.
  tsan_one "events, sockets, hall link, image decoding, disk audio, downloads, desktop portal" tests/platform/plat_tests \
    'Sync.*:Sockets.*:AsyncSocket.*:MessageQueue.*:HallLinkTest.*:ImageDecoder.CallsFromSeveralThreads:DiskAudio.*:HttpClient.*:PortalChooserTest.*' &
  local pids=($!)
  tsan_one "connection, proxy" tests/net/net_tests \
    'Connection.*:SlowReader.*:ConnectionSetup.*:ConnectionLifetime.*:ProxySocket.*:ProxyConnect.*' &
  pids+=($!)
  tsan_one "the local server at play" tests/tools/tools_tests 'GameServer.*' &
  pids+=($!)
  tsan_one "the frame window's notice download" tests/frame/core/frame_core_tests 'FrameWndTest.*' &
  pids+=($!)
  # By their pids: a build behind this stage is a child of the shell too.
  local failed=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" -eq 0 ] || { echo "tsan: a program failed"; exit 1; }
}

tsan_one() { # what, program under build/tsan, gtest filter
  local log rc=0 pattern patterns
  log="build/tsan/$(basename "$2").log"
  # The program holds only the THREADED sources of its test folder: a filter
  # that matches nothing would pass with nothing run.
  IFS=: read -ra patterns <<< "$3"
  for pattern in "${patterns[@]}"; do
    if ! "build/tsan/$2" --gtest_list_tests --gtest_filter="$pattern" | grep -c '^  ' >/dev/null; then
      echo "tsan: no test of $2 matches $pattern (is its source among the THREADED ones?)"
      return 1
    fi
  done
  (cd "$(dirname "build/tsan/$2")" && "$ROOT/build/tsan/$2" --gtest_brief=1 --gtest_filter="$3") > "$log" 2>&1 || rc=$?
  echo "tsan: $1"
  cat "$log"
  return "$rc"
}

# clang's execution character set is UTF-8 alone: the fuzz build compiles a
# copy of the tree whose narrow literals hold the GBK bytes GCC gives the
# program (refreshed before each build), so that the fuzzers see its bytes.
FUZZ_SRC=build/fuzz-src
configure_fuzz() {
  perl "$ROOT/cmake/gbk_literals.pl" "$ROOT" "$ROOT/$FUZZ_SRC"
  # A fuzz build configured over the tree itself is made anew over the copy.
  if [ -f build/fuzz/CMakeCache.txt ] &&
    ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT/$FUZZ_SRC" build/fuzz/CMakeCache.txt; then
    rm -rf build/fuzz
  fi
  if [ ! -f build/fuzz/build.ninja ]; then
    cmake -S "$ROOT/$FUZZ_SRC" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  fi
}
# The fuzz binaries must hold the program's GBK bytes, not UTF-8: the lost
# connection's message, as the client shows it.
check_fuzz_charset() {
  local gbk utf8 f=build/fuzz/fuzz/fuzz_client_packets
  [ -x "$f" ] || return 0
  gbk=$(printf '\xb6\xcf\xcf\xdf\xc1\xcb')
  utf8=$(printf '断线了')
  if ! LC_ALL=C grep -qaF "$gbk" "$f" || LC_ALL=C grep -qaF "$utf8" "$f"; then
    echo "fuzz: $f holds its texts in another character set than the program's GBK"
    return 1
  fi
}
run_fuzz() {
  if ! ls fuzz/*.cpp >/dev/null 2>&1; then return 0; fi
  configure_fuzz
  cmake --build build/fuzz -j "$JOBS" --target fuzz_all
  check_fuzz_charset
  local secs=${FUZZ_SECONDS:-5} running=0 failed=0 f
  # A run is one process on one core for a fixed time, so runs side by side,
  # one a core, each try as many inputs as they would one after another.
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    if [ "$running" -ge "$JOBS" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$f" "$secs" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  [ "$failed" -eq 0 ] || { echo "fuzz: a target failed"; exit 1; }
}

fuzz_one() { # binary, seconds
  local f=$1 secs=$2 name corpus seeds=()
  name=$(basename "$f")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "tests/data/fuzz/${name#fuzz_}" ] && seeds=("tests/data/fuzz/${name#fuzz_}")
  echo "fuzz: $name for ${secs}s"
  "$f" -max_total_time="$secs" -print_final_stats=0 "$corpus" "${seeds[@]}" > "build/fuzz/$name.log" 2>&1 ||
    { tail -40 "build/fuzz/$name.log"; echo "fuzz: $name failed"; return 1; }
}

# The fuzz targets' pace: each runs FUZZ_RATE_SECONDS (60) from its kept
# inputs, leak checks on, four at a time, and its inputs a second are judged
# against 2,000, as the benches judge their goals. Non-zero if any missed.
cmd_fuzz_rate() {
  setup
  configure_fuzz
  cmake --build build/fuzz -j "$JOBS" --target fuzz_all
  check_fuzz_charset
  local secs=${FUZZ_RATE_SECONDS:-60} log f running=0 missed=0
  log=$(mktemp -d)
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    if [ "$running" -ge 4 ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_rate_one "$f" "$secs" "$log" &
    running=$((running + 1))
  done
  wait || true
  echo
  echo "Inputs a second, four targets at a time (load $(cut -d' ' -f1-3 /proc/loadavg)):"
  cat "$log"/*.line
  grep -q '^\[MISSED\]' "$log"/*.line && missed=1
  rm -rf "$log"
  [ "$missed" -eq 0 ] || { echo "fuzz-rate: a target is below 2,000 inputs a second"; exit 1; }
  echo "fuzz-rate: every target holds its pace"
}
fuzz_rate_one() { # binary, seconds, folder for its verdict line
  local f=$1 secs=$2 out=$3 name corpus rate seeds=()
  name=$(basename "$f")
  corpus=$(mktemp -d)
  [ -d "tests/data/fuzz/${name#fuzz_}" ] && seeds=("tests/data/fuzz/${name#fuzz_}")
  "$f" -max_total_time="$secs" -print_final_stats=1 "$corpus" "${seeds[@]}" > "$out/$name.log" 2>&1 || true
  rm -rf "$corpus"
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$name.log" | tail -1)
  if [ -z "$rate" ]; then
    printf '[MISSED] %-40s not measured (it stopped: %s)\n' "$name" "$(grep -m1 -E 'ERROR|deadly' "$out/$name.log" || echo 'no figure')" > "$out/$name.line"
  elif [ "$rate" -ge 2000 ]; then
    printf '[HELD] %-40s %7d inputs/s  (goal >= 2000)\n' "$name" "$rate" > "$out/$name.line"
  else
    printf '[MISSED] %-40s %7d inputs/s  (goal >= 2000)\n' "$name" "$rate" > "$out/$name.line"
  fi
}

# Every benchmark runs, whatever the others gave; each prints its goals as
# [HELD] or [MISSED] lines, gathered at the end. Non-zero if any goal was
# missed or a benchmark failed. The whole-client benches judge the client's
# own CPU time and memory, not how fast a core runs, and take most of the
# time: with cores to spare they run beside the timed ones, on cores of
# their own.
cmd_bench() {
  setup
  configure build/bench -DCMAKE_BUILD_TYPE=Release -DQP_BENCH=ON
  # The benches and what they run, not the test suite.
  cmake --build build/bench -j "$JOBS" --target bench_all
  local any=0 failed=0 log b rc side=() timed=() pin_side=() pin_timed=() outs=() pids=() i
  log=$(mktemp)
  for b in build/bench/bench/bench_*; do
    [ -x "$b" ] || continue
    any=1
    case "$(basename "$b")" in
      bench_client_cpu_bench|bench_client_memory_bench|bench_page_cost_bench) side+=("$b") ;;
      *) timed+=("$b") ;;
    esac
  done
  if [ $any -eq 0 ]; then echo "No benchmarks yet."; rm -f "$log"; return 0; fi
  if [ "$JOBS" -ge 8 ] && command -v taskset >/dev/null; then
    pin_side=(taskset -c "0-$((JOBS / 2 - 1))")
    pin_timed=(taskset -c "$((JOBS / 2))-$((JOBS - 1))")
  else
    timed=("${side[@]}" "${timed[@]}")
    side=()
  fi
  # The blits and the redraw are bound by memory bandwidth, which a client
  # starting beside them shares: they run first, alone.
  for b in "${timed[@]}"; do
    case "$(basename "$b")" in bench_blit_bench|bench_frame_bench) ;; *) continue ;; esac
    bench_one "$log" "${pin_timed[@]}" "$b" || failed=1
  done
  for b in "${side[@]}"; do
    outs+=("$(mktemp)")
    echo "bench: $(basename "$b") started beside the others (${pin_side[*]})"
    "${pin_side[@]}" "$b" > "${outs[-1]}" 2>&1 &
    pids+=($!)
  done
  for b in "${timed[@]}"; do
    case "$(basename "$b")" in bench_blit_bench|bench_frame_bench) continue ;; esac
    bench_one "$log" "${pin_timed[@]}" "$b" || failed=1
  done
  for i in "${!side[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    echo "bench: $(basename "${side[$i]}") (ran beside the others)"
    cat "${outs[$i]}"
    bench_verdicts "$log" "${side[$i]}" "${outs[$i]}" "$rc" || failed=1
    rm -f "${outs[$i]}"
  done
  echo
  echo "Goals:"
  cat "$log"
  grep -q '^\[MISSED\]' "$log" && failed=1
  rm -f "$log"
  if [ $failed -ne 0 ]; then echo "bench: a goal was missed or a benchmark failed"; exit 1; fi
  echo "bench: every goal held"
}

bench_one() { # log, command...
  local log=$1 out rc=0
  shift
  out=$(mktemp)
  echo "bench: $(basename "${@: -1}") (load $(cut -d' ' -f1-3 /proc/loadavg))" | tee -a "$log"
  "$@" | tee "$out" || rc=$?
  bench_verdicts "$log" "${@: -1}" "$out" "$rc"
  rc=$?
  rm -f "$out"
  return $rc
}

bench_verdicts() { # log, bench, its output, its exit code
  grep -E '^\[(HELD|MISSED)\]' "$3" >> "$1" || echo "[MISSED] $(basename "$2") printed no verdict" >> "$1"
  [ "$4" -eq 0 ] || { echo "bench: $(basename "$2") exited with $4" >> "$1"; return 1; }
}

case "${1:-}" in
  setup) setup ;;
  play) shift; cmd_play "$@" ;;
  test) cmd_test ;;
  bench) cmd_bench ;;
  fuzz-rate) cmd_fuzz_rate ;;
  *) echo "usage: ./run.sh setup|play [--plain | --match] [--verbose]|test|bench|fuzz-rate" >&2; exit 2 ;;
esac
