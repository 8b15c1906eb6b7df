# Helpers shared by the measuring scripts (measure-recorder, measure-idle, measure-kept-moments,
# soak-memory); sourced, not run. Processor times come from /proc of the measured process, so other
# load on the machine, and the measuring itself, do not count in them. A script sets `me` to its own
# name for its messages.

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
