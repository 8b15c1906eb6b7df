# shellcheck shell=bash
# Helpers shared by the measuring scripts (measure-recorder, measure-idle, measure-living,
# measure-kept-moments, soak-memory); sourced, not run. Processor times come from /proc of the measured
# process, so other load on the machine, and the measuring itself, do not count in them. A script sets
# `me` to its own name for its messages.

# Waits up to 30 s for a command to succeed.
wait_until() {
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "${me:-measure}: gave up waiting for: $*" >&2
  return 1
}
has_line() {
  grep -qx "$2" "$1"
}

# Processor seconds (user + system, all threads) of a process.
cpu_seconds() {
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / tick }' "/proc/$1/stat"
}
# Processor seconds of the threads of a process that are still there, to the nanosecond (the
# scheduler's own count, which cpu_seconds rounds down to clock ticks, 10 ms, but with the threads
# that ended).
run_seconds() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%.9f\n", ns / 1e9 }'
}
# "<thread id> <processor nanoseconds>" for every thread of a process, the scheduler's own count.
thread_run_ns() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '{ print tid, $1 }' "$task/schedstat" 2>/dev/null || true
  done
}
# Processor seconds, to the nanosecond, that the threads of a process used between the thread_run_ns
# files $1 (taken before) and $2 (after); a thread started meanwhile counts from none, one that ended
# is not counted.
run_seconds_between() {
  awk 'NR == FNR { before[$1] = $2; next } { used = $2 - before[$1]; if (used > 0) ns += used }
    END { printf "%.9f\n", ns / 1e9 }' "$1" "$2"
}
# "<thread id> <thread name> <processor seconds>" for every thread of a process.
thread_seconds() {
  local tick
  tick=$(getconf CLK_TCK)
  for stat in /proc/"$1"/task/*/stat; do
    cat "$stat" 2>/dev/null || true
  done | awk -v tick="$tick" '{
      name = $0; sub(/^[^(]*\(/, "", name); sub(/\).*$/, "", name); gsub(/ /, "_", name)
      rest = $0; sub(/^.*\) /, "", rest); split(rest, f, " ")
      print $1, name, (f[12] + f[13]) / tick
    }'
}
# "<thread name> <processor seconds>" for every thread of a process (threads of one name added up).
seconds_by_thread_name() {
  thread_seconds "$1" | awk '{ total[$2] += $3 } END { for (name in total) print name, total[name] }'
}
# "<thread id> <thread name> <voluntary context switches>" for every thread of a process. A wakeup is a
# thread going back to sleep after it ran (a voluntary context switch): each one was woken once.
thread_switches() {
  local task name
  for task in /proc/"$1"/task/*; do
    name=$(tr ' ' _ 2>/dev/null <"$task/comm") || continue
    awk -v tid="${task##*/}" -v name="$name" \
      '$1 == "voluntary_ctxt_switches:" { print tid, name, $2 }' "$task/status" 2>/dev/null || true
  done
}
# "<thread name> <processor seconds>" that each thread used between the seconds_by_thread_name files
# $1 (taken before) and $2 (after).
seconds_used() {
  awk 'NR == FNR { before[$1] = $2; next } { used = $2 - before[$1]; if (used > 0) print $1, used }' "$1" "$2"
}
# "<thread name> <wakeups>" of each thread between the thread_switches files $1 (taken before) and $2
# (after); a thread started meanwhile counts from none, one that ended is not counted.
wakeups_between() {
  awk 'NR == FNR { before[$1] = $3; next } { woke = $3 - before[$1]; if (woke > 0) print $2, woke }' "$1" "$2"
}
# What process $1 has used so far, into the files $2.cpu (processor seconds), $2.threads (of each
# thread name) and $2.switches (of each thread).
take_usage() {
  cpu_seconds "$1" >"$2.cpu"
  seconds_by_thread_name "$1" >"$2.threads"
  thread_switches "$1" >"$2.switches"
}
# "<processor seconds> <wakeups>" of a process between the take_usage files $1 (taken before) and $2
# (after).
usage_between() {
  echo "$(awk 'NR == 1 { before = $1 } NR == 2 { print $1 - before }' "$1.cpu" "$2.cpu")" \
    "$(wakeups_between "$1.switches" "$2.switches" | awk '{ woke += $2 } END { print woke + 0 }')"
}
# The busiest threads, five by processor time from the seconds_used lines in file $1 and five by
# wakeups from the wakeups_between lines in file $2, over $3 seconds; indented by $4 spaces.
busiest_threads() {
  awk '{ used[$1] += $2 } END { for (t in used) print used[t], t }' "$1" | sort -rn | head -5 |
    awk -v elapsed="$3" -v indent="$4" \
      '{ printf "%*s%-18s %6.2f s  %6.3f %%\n", indent, "", $2, $1, 100 * $1 / elapsed }'
  awk '{ woke[$1] += $2 } END { for (t in woke) print woke[t], t }' "$2" | sort -rn | head -5 |
    awk -v elapsed="$3" -v indent="$4" '{ printf "%*s%-18s %6.1f wakeups/s\n", indent, "", $2, $1 / elapsed }'
}

# Whether a program owns the screen's selection $1 (a tray's, a compositing manager's).
owned() {
  python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(display, x.XInternAtom(display, sys.argv[1].encode(), 0)) else 1)
' "$1"
}
not_owned() {
  ! owned "$1"
}

# A fresh data folder ($1/data) and settings folder ($1/config, for XDG_CONFIG_HOME) for the app, its
# onboarding done.
app_folders() {
  mkdir -p "$1/data" "$1/config/Vesperline"
  echo '{"onboardingCompleted": true}' >"$1/config/Vesperline/settings.json"
}
# The main window of the app whose process is app_pid.
# shellcheck disable=SC2154 # app_pid is the measuring script's
main_window() {
  xdotool search --all --onlyvisible --pid "$app_pid" --name ' — Vesperline$' | head -1
}
# The program whose window is named $1 (a pattern) alone in front, 1000 x 800 at the top left, with
# the keyboard focus; waits up to a minute for the window.
in_front() {
  local window
  for _ in $(seq 60); do
    window=$(xdotool search --onlyvisible --name "$1" | head -1) && [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "${me:-measure}: no window named $1" >&2; return 1; }
  xdotool windowsize --sync "$window" 1000 800 windowmove --sync "$window" 0 0
  xdotool windowactivate --sync "$window"
}
# A Firefox profile in folder $1 without first-run pages, updates or reports; nothing leaves the
# machine.
firefox_profile() {
  mkdir -p "$1"
  cat >"$1/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
EOF
}

# Samples the threads of process $1 into file $2 every second until killed: threads that end during a
# phase (an encoder's workers end with their segment) are counted up to their last sample.
sample_threads() {
  while kill -0 "$1" 2>/dev/null; do
    thread_seconds "$1" >>"$2"
    sleep 1
  done
}
# Where the processor time of process $1 went between the thread times in file $2 (taken before) and
# the samples in file $3, by role (recorder, encoder, capture, store, ...): each thread's time is its
# last sample less what it had used before. What no sample saw (threads that lived less than a second)
# is its own line, so that the roles add up to $4, the process's processor seconds over the same time.
# Prints "<seconds> <role>" lines, the busiest role first, then "not sampled" and "all".
cpu_by_role() {
  awk -v main="$(cat "/proc/$1/comm")" -v cpu="$4" '
    function role(thread) {
      if (thread == "vl-encoder") return "encoder"
      if (thread == "recorder") return "recorder"
      if (thread ~ /^capture\./ || thread == "streams") return "capture"
      if (thread == "ocr-backlog") return "ocr backlog"
      if (thread ~ /^store\./) return "store"
      if (thread == "segments" || thread == "retention") return "segments"
      if (thread == main) return "main thread"
      return "other"
    }
    NR == FNR { before[$1] = $3; next }
    { if (!($1 in last) || $3 > last[$1]) last[$1] = $3; named[$1] = $2 }
    END {
      for (thread in last) {
        used = last[thread] - before[thread]
        if (used > 0) { total[role(named[thread])] += used; seen += used }
      }
      for (r in total) printf "1\t%.3f\t%s\n", total[r], r
      printf "2\t%.3f\tnot sampled\n", cpu - seen
      printf "3\t%.3f\tall\n", cpu
    }' "$2" "$3" | sort -t "$(printf '\t')" -k1,1n -k2,2rn | cut -f2-
}

# A person writing into whatever has the keyboard focus for $1 seconds: a sentence typed at about five
# keys a second, then a pause to think; a new line after every third sentence.
type_sentences() {
  local deadline sentences=(
    "The harbour master asked for the tide tables of the coming week"
    "Two ships wait outside the breakwater until the fog lifts"
    "Call the pilot office before noon about the berth on Thursday"
    "The crane on the north quay needs a new cable before the season"
    "Write down the draught of every ship that enters after dark"
  )
  deadline=$(($(date +%s) + $1))
  local i=0
  while [ "$(date +%s)" -lt "$deadline" ]; do
    xdotool type --delay 200 "${sentences[i % ${#sentences[@]}]}. "
    i=$((i + 1))
    [ $((i % 3)) -eq 0 ] && xdotool key Return
    sleep 3
  done
}
