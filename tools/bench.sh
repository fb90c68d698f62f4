#!/usr/bin/env bash
# Measures `b3d-mirror SOURCE TARGET` side by side with `dd bs=128` (the
# floor that 128-byte blocks set) and an awk program doing the same two
# rewrites (under mawk and gawk, where they are installed), all run directly
# by one harness and interleaved in one run, and prints the ratios of the
# medians; the dialogue on a pseudo-terminal is timed beside them. Then
# compares the peak memory of a 1 KB and a 50 MB conversion.
#   usage: bench.sh PROGRAM TOOLS_DIR [MEGABYTES] [ROUNDS]
# TOOLS_DIR holds timed_run and pty_run (build/tests).
set -euo pipefail
program=$(readlink -f "$1")
timed_run=$(readlink -f "$2/timed_run")
pty_run=$(readlink -f "$2/pty_run")
megabytes=${3:-50}
rounds=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A b3d object as people write them: mostly vertex and face lines.
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
  srand(7); ORS = "\r\n"; size = 0
  print "# generated object"
  while (size < bytes) {
    r = rand()
    if (r < 0.55) line = sprintf("vertex %.6f,%.6f,%.6f", rand() * 200 - 100, rand() * 200 - 100, rand() * 200 - 100)
    else if (r < 0.75) line = sprintf("face %d,%d,%d", rand() * 99999, rand() * 99999, rand() * 99999)
    else if (r < 0.97) line = sprintf("face %d,%d,%d,%d", rand() * 99999, rand() * 99999, rand() * 99999, rand() * 99999)
    else line = "# part " int(rand() * 1000)
    print line
    size += length(line) + 2
  }
}' > big.b3d
head -c 1000 big.b3d > small.b3d

cat > mirror.awk <<'AWK'
BEGIN { RS = "\r\n"; ORS = "\r\n" }
/^[vV]ertex/ {
  if (index($0, "-") == 8) $0 = substr($0, 1, 7) substr($0, 9)
  else $0 = substr($0, 1, 7) "-" substr($0, 8)
}
/^[fF]ace/ {
  n = split(substr($0, 6), p, ",")
  out = "face "
  if (n > 3) { out = out p[4]; for (i = 5; i <= n; i++) out = out "," p[i]; out = out "," }
  $0 = out p[3] "," p[2] "," p[1]
}
{ print }
AWK

seconds() { "$timed_run" "$@" | awk '{ print $1 }'; }  # wall-clock seconds of a command

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -g | head -n 1; }

: > mirror.times; : > dialogue.times; : > dd.times
awks=""
for a in mawk gawk; do
  if command -v "$a" > /dev/null; then awks="$awks $a"; : > "$a.times"; fi
done
for round in $(seq "$rounds"); do
  rm -f out.b3d dd.out
  seconds "$program" big.b3d out.b3d >> mirror.times
  seconds dd if=big.b3d of=dd.out bs=128 status=none >> dd.times
  rm -f out.b3d
  "$pty_run" "$program" big.b3d out.b3d | awk '{ print $1 }' >> dialogue.times
  for a in $awks; do seconds "$a" -f mirror.awk big.b3d >> "$a.times"; done
done

mirror=$(median < mirror.times)
dd=$(median < dd.times)
printf 'source: %s bytes, %s rounds, medians in seconds\n' "$(stat -c %s big.b3d)" "$rounds"
printf '  b3d-mirror big.b3d out.b3d  %8.3f\n  dd bs=128                   %8.3f\n' "$mirror" "$dd"
for a in $awks; do printf '  %-26s  %8.3f\n' "$a" "$(median < "$a.times")"; done
printf '  the dialogue, on a pty      %8.3f (from the second answer to the end)\n' "$(median < dialogue.times)"
printf 'b3d-mirror / dd bs=128: %.3f (goal: at most 1.10; fastest rounds %.3f)\n' \
  "$(echo "$mirror / $dd" | bc -l)" "$(echo "$(fastest < mirror.times) / $(fastest < dd.times)" | bc -l)"
for a in $awks; do
  printf 'b3d-mirror / %s: %.3f (goal: below 1)\n' "$a" "$(echo "$mirror / $(median < "$a.times")" | bc -l)"
done

# Peak memory, with address randomization off so that only the work differs.
fixed=""
if setarch -R true 2>/dev/null; then fixed="setarch -R"; fi
small_kib=$($fixed "$timed_run" "$program" small.b3d out-small.b3d | awk '{ print $4 }')
big_kib=$($fixed "$timed_run" "$program" big.b3d out.b3d | awk '{ print $4 }')
printf 'peak memory: 1 KB source %s KiB, %s MB source %s KiB, difference %s KiB (goal: within 64)\n' \
  "$small_kib" "$megabytes" "$big_kib" "$((big_kib - small_kib))"
