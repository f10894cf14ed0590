#!/usr/bin/env bash
# Start-up and idle figures of the tool and the demo boards, under Xvfb.
#   bench/startup/startup_time.sh [BUILD_DIR]
# Prints the median of 10 starts (start to a mapped top-level window) for
# the tool alone and for the demo boards + tool (as scripts/run does it),
# and the CPU share of the idle tool and the idle demo boards over 10 s.
set -euo pipefail
build=$(readlink -f "${1:-build}")
tool=$build/src/LMQ472xToolBox
demo=$build/simulators/lmq-demo-boards
unset QT_QPA_PLATFORM
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
cpu_ticks() { # utime + stime of a process and its children so far
  awk '{print $14+$15+$16+$17}' "/proc/$1/stat"
}

start_tool() { # sets elapsed (ms from start to a mapped window) and tool_pid
  local t0=$(now_ms)
  "$tool" >/dev/null 2>&1 & tool_pid=$!
  xdotool search --sync --onlyvisible --name "LMQ472xToolBox" >/dev/null
  elapsed=$(( $(now_ms) - t0 ))
}
stop_tool() { kill "$tool_pid"; wait "$tool_pid" 2>/dev/null || true; }

alone=()
for i in $(seq 10); do start_tool; alone+=("$elapsed"); stop_tool; done

with_demo=()
for i in $(seq 10); do
  t0=$(now_ms)
  "$demo" >demo.log 2>&1 & demo_pid=$!
  until grep -q "Demo boards running" demo.log; do sleep 0.01; done
  start_tool
  with_demo+=("$(( $(now_ms) - t0 ))")
  stop_tool
  kill "$demo_pid"; wait "$demo_pid" 2>/dev/null || true
done

# Idle shares over 10 s.
hz=$(getconf CLK_TCK)
"$demo" >demo.log 2>&1 & demo_pid=$!
until grep -q "Demo boards running" demo.log; do sleep 0.01; done
start_tool
sleep 2
kids=$(pgrep -P "$demo_pid" | tr '\n' ' ')
sum_kids() { local s=0; for k in $kids; do s=$((s + $(cpu_ticks "$k"))); done; echo $s; }
d0=$(sum_kids); t0=$(cpu_ticks "$tool_pid")
sleep 10
d1=$(sum_kids); t1=$(cpu_ticks "$tool_pid")
stop_tool
kill "$demo_pid"; wait "$demo_pid" 2>/dev/null || true

printf 'tool alone, start to window: median %s ms (runs: %s)\n' "$(printf '%s\n' "${alone[@]}" | median)" "${alone[*]}"
printf 'demo boards + tool, start to window: median %s ms (runs: %s)\n' "$(printf '%s\n' "${with_demo[@]}" | median)" "${with_demo[*]}"
awk -v a="$d0" -v b="$d1" -v hz="$hz" 'BEGIN {printf "demo boards idle: %.2f %% of one core\n", (b-a)*100/hz/10}'
awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN {printf "tool idle (demo boards attached): %.2f %% of one core\n", (b-a)*100/hz/10}'
