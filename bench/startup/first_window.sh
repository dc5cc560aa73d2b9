#!/usr/bin/env bash
# bench/startup/first_window.sh
#
# From launch to the first window on the screen: corva started on a folder of one small picture
# (to the explorer shown), side by side with ImageMagick's display of the same picture, on a
# private Xvfb with openbox, each run with a fresh home (GLIMMORA_HOME a new empty folder, so
# the registry database, the data folders and the caches are made as on a first start).
# A window counts as on the screen when the server reports it viewable (xdotool search
# --onlyvisible --sync): the same test for both programs. Runs alternate between the two, so
# that the machine's load weighs on both alike; the median of RUNS (default 7) is printed.
#
#   bash bench/startup/first_window.sh [build-folder]     (default build-bench; needs bin/corva)
set -euo pipefail

build=${1:-build-bench}
runs=${RUNS:-7}
corva="$(cd "$build" && pwd)/bin/corva"
[ -x "$corva" ] || { echo "no $corva: build the corva target first" >&2; exit 1; }
for tool in Xvfb openbox xdotool display convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/glimmora-startup-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A private display: the first free number from 80 on.
n=80
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/Photos"
convert -size 320x240 gradient:red-blue "$work/Photos/small.png"

now() { date +%s.%N; }

# Seconds from the start of the command to a viewable window whose title matches.
time_to_window() {
    local title=$1
    shift
    local start pid end
    start=$(now)
    "$@" >/dev/null 2>&1 &
    pid=$!
    if ! timeout 60 xdotool search --sync --onlyvisible --name "$title" >/dev/null 2>&1; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "nan"
        return
    fi
    end=$(now)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$end - $start" | bc -l
}

ours=()
theirs=()
for i in $(seq "$runs"); do
    home="$work/home$i"
    mkdir -p "$home"
    ours+=("$(GLIMMORA_HOME="$home" GLIMMORA_DISPLAY=x11 time_to_window "Glimmora Explorer" \
        "$corva" -nologo "$work/Photos")")
    theirs+=("$(time_to_window "small.png" display "$work/Photos/small.png")")
    sleep 0.5
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m_ours=$(median "${ours[@]}")
m_theirs=$(median "${theirs[@]}")
echo "runs: $runs, load average $(cut -d' ' -f1 /proc/loadavg)"
echo "corva to the explorer shown:   ${ours[*]}"
echo "display to the picture shown:  ${theirs[*]}"
printf 'median: corva %.3f s, display %.3f s, ratio %.2f\n' "$m_ours" "$m_theirs" \
    "$(echo "$m_ours / $m_theirs" | bc -l)"
