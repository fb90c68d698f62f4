#!/usr/bin/env bash
# Measures `b3d-mirror SOURCE TARGET` on a b3d and on a CSV object, and on
# a UTF-16 object, side by side with `dd bs=128` (the floor that 128-byte blocks set), with
# `dd bs=128 conv=fsync` (the same, synced to disk at the end as a replaced
# target is) and with an awk program that applies the same rules (timed under mawk, or gawk where mawk
# is missing; its output under each is compared with the program's), all run directly by
# one harness and interleaved in one run, and prints the ratios of the
# medians; the dialogue on a pseudo-terminal is timed beside them. The
# program and dd are timed again on a file system in memory where there is
# one, in at least 15 interleaved rounds. Where valgrind is installed, the
# program's instructions per line are counted on the first 5 MB of each
# object (callgrind), which a loaded machine does not move. Then compares
# the peak memory of a 1 KB and a 50 MB conversion.
#   usage: bench.sh PROGRAM TOOLS_DIR [MEGABYTES] [ROUNDS]
# TOOLS_DIR holds timed_run and pty_run (build/tests).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(readlink -f "$1")
timed_run=$(readlink -f "$2/timed_run")
pty_run=$(readlink -f "$2/pty_run")
megabytes=${3:-50}
rounds=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C  # awk counts bytes, as the program does

# Objects as people write them: mostly vertex and face lines, with CR LF.
# The b3d object as exporters write it; the CSV object with the byte-order
# mark, the blanks after commas and the normals that most CSV objects have.
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
  srand(7); ORS = "\r\n"; size = 0
  print "; generated object"
  while (size < bytes) {
    r = rand()
    if (r < 0.02) line = "[MeshBuilder]"
    else if (r < 0.55) line = sprintf("Vertex %.6f,%.6f,%.6f", rand() * 200 - 100, rand() * 200 - 100, rand() * 200 - 100)
    else if (r < 0.75) line = sprintf("Face %d,%d,%d", rand() * 99999, rand() * 99999, rand() * 99999)
    else if (r < 0.97) line = sprintf("Face %d,%d,%d,%d", rand() * 99999, rand() * 99999, rand() * 99999, rand() * 99999)
    else line = "; part " int(rand() * 1000)
    print line
    size += length(line) + 2
  }
}' > big.b3d
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
  srand(11); ORS = "\r\n"; size = 0
  printf "\357\273\277"
  print "; generated object"
  while (size < bytes) {
    r = rand()
    if (r < 0.02) line = "CreateMeshBuilder"
    else if (r < 0.35) line = sprintf("AddVertex, %.4f, %.4f, %.4f", rand() * 200 - 100, rand() * 200 - 100, rand() * 200 - 100)
    else if (r < 0.60) line = sprintf("AddVertex, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f", rand() * 200 - 100, rand() * 200 - 100, rand() * 200 - 100, rand() * 2 - 1, rand() * 2 - 1, rand() * 2 - 1)
    else if (r < 0.78) line = sprintf("AddFace, %d, %d, %d", rand() * 99999, rand() * 99999, rand() * 99999)
    else if (r < 0.96) line = sprintf("AddFace, %d, %d, %d, %d", rand() * 99999, rand() * 99999, rand() * 99999, rand() * 99999)
    else if (r < 0.98) line = sprintf("SetColor, %d, %d, %d", rand() * 255, rand() * 255, rand() * 255)
    else line = "; part " int(rand() * 1000)
    print line
    size += length(line) + 2
  }
}' > big.csv
head -c 1000 big.b3d > small.b3d
# The b3d object's first half saved as UTF-16 (little-endian, with its
# mark), as Notepad's "Unicode" leaves it: each character two bytes.
head -c $((megabytes * 500000)) big.b3d > half.b3d
{ printf '\377\376'; iconv -f ASCII -t UTF-16LE half.b3d; } > big-utf16.b3d

# The program's rules, line by line: the command word in any case and either
# spelling, the signs of the arguments that depend on x, a face's values in
# reverse order with its commas and blanks in place; the comment stays.
# -v csv=1 reads CSV lines. Lines end in CR LF, as the generated ones do.
cat > mirror.awk <<'AWK'
BEGIN {
  RS = "\r\n"; ORS = "\r\n"
  n = split("vertex 1 4 addvertex 1 4 translate 1 0 translateall 1 0 rotate 2 3 rotateall 2 3 " \
            "shear 1 4 shearall 1 4", t, " ")
  for (i = 1; i < n; i += 3) { first[t[i]] = t[i + 1]; second[t[i]] = t[i + 2] }
  face["face"] = face["face2"] = face["addface"] = face["addface2"] = 1
}
function toggle(k,   at, c, ch) {
  at = arguments
  for (c = 1; c < k; c++) {
    ch = index(substr(text, at), ",")
    if (ch == 0) return 0
    at += ch
  }
  while ((ch = substr(text, at, 1)) == " " || ch == "\t") at++
  if (ch == "" || ch == ",") return 1
  if (ch == "-") text = substr(text, 1, at - 1) substr(text, at + 1)
  else if (ch == "+") text = substr(text, 1, at - 1) "-" substr(text, at + 1)
  else text = substr(text, 1, at - 1) "-" substr(text, at)
  return 1
}
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function reverse_list(list,   n, items, values, a, b, i, out, lead, tail) {
  n = split(list, items, ",")
  for (a = 1; a <= n && trim(items[a]) == ""; a++) ;
  for (b = n; b > a && trim(items[b]) == ""; b--) ;
  for (i = a; i <= b; i++) values[i] = trim(items[i])
  out = ""
  for (i = 1; i <= n; i++) {
    if (i > 1) out = out ","
    if (i < a || i > b) { out = out items[i]; continue }
    match(items[i], /^[ \t]*/); lead = substr(items[i], 1, RLENGTH)
    tail = lead == items[i] ? "" : items[i]
    sub(/^[ \t]*[^ \t](.*[^ \t])?/, "", tail)
    out = out lead values[a + b - i] tail
  }
  return out
}
{
  line = $0; mark = ""
  if (NR == 1 && substr(line, 1, 3) == "\357\273\277") { mark = "\357\273\277"; line = substr(line, 4) }
  semicolon = index(line, ";")
  text = semicolon ? substr(line, 1, semicolon - 1) : line
  comment = semicolon ? substr(line, semicolon) : ""
  match(text, /^[ \t]*/); start = RLENGTH + 1
  if (csv) {
    comma = index(substr(text, start), ",")
    if (comma == 0) { print; next }
    word = substr(text, start, comma - 1); sub(/[ \t]+$/, "", word)
    arguments = start + comma
  } else {
    match(substr(text, start), /^[^ \t]*/)
    word = substr(text, start, RLENGTH)
    arguments = start + RLENGTH
  }
  word = tolower(word)
  if (word in face) text = substr(text, 1, arguments - 1) reverse_list(substr(text, arguments))
  else if (word in first) { if (toggle(first[word]) && second[word] > 0) toggle(second[word]) }
  else { print; next }
  print mark text comment
}
AWK

seconds() { "$timed_run" "$@" | awk '{ print $1 }'; }  # wall-clock seconds of a command

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -g | head -n 1; }

# The awk programs installed: the first is timed (gawk takes many times
# mawk's time), each is checked to do what the program does.
checked_awks=""
for a in mawk gawk; do
  if command -v "$a" > /dev/null; then checked_awks="$checked_awks $a"; fi
done
awks=$(echo $checked_awks | cut -d' ' -f1)
formats="b3d csv"
for f in $formats; do
  : > "mirror.$f.times"; : > "dd.$f.times"; : > "ddsync.$f.times"
  for a in $awks; do : > "$a.$f.times"; done
done
: > dialogue.times
for round in $(seq "$rounds"); do
  for f in $formats; do
    rm -f "out.$f" dd.out
    seconds "$program" "big.$f" "out.$f" >> "mirror.$f.times"
    seconds dd if="big.$f" of=dd.out bs=128 status=none >> "dd.$f.times"
    rm -f dd.out
    seconds dd if="big.$f" of=dd.out bs=128 conv=fsync status=none >> "ddsync.$f.times"
    csv=0; [ "$f" = csv ] && csv=1
    for a in $awks; do seconds "$a" -v csv=$csv -f mirror.awk "big.$f" >> "$a.$f.times"; done
  done
  rm -f out.b3d
  "$pty_run" "$program" big.b3d out.b3d | awk '{ print $1 }' >> dialogue.times
done

# The UTF-16 object beside dd on the same file, in rounds of their own.
: > mirror.utf16.times; : > dd.utf16.times
for round in $(seq "$rounds"); do
  rm -f out-utf16.b3d dd.out
  seconds "$program" big-utf16.b3d out-utf16.b3d >> mirror.utf16.times
  seconds dd if=big-utf16.b3d of=dd.out bs=128 status=none >> dd.utf16.times
done
rm -f dd.out

ratio() { echo "$1 / $2" | bc -l; }
for f in $formats; do
  mirror=$(median < "mirror.$f.times")
  dd=$(median < "dd.$f.times")
  printf '%s source: %s bytes, %s rounds, medians in seconds\n' "$f" "$(stat -c %s "big.$f")" "$rounds"
  printf '  b3d-mirror big.%s out.%s  %8.3f\n  dd bs=128                   %8.3f\n' "$f" "$f" "$mirror" "$dd"
  printf '  dd bs=128 conv=fsync        %8.3f\n' "$(median < "ddsync.$f.times")"
  for a in $awks; do printf '  %-26s  %8.3f\n' "$a (the same rules)" "$(median < "$a.$f.times")"; done
  if [ "$f" = b3d ]; then
    printf '  the dialogue, on a pty      %8.3f (from the second answer to the end)\n' "$(median < dialogue.times)"
  fi
done
for f in $formats; do
  printf 'b3d-mirror / dd bs=128, %s: %.3f (goal: at most 1.10; fastest rounds %.3f)\n' "$f" \
    "$(ratio "$(median < "mirror.$f.times")" "$(median < "dd.$f.times")")" \
    "$(ratio "$(fastest < "mirror.$f.times")" "$(fastest < "dd.$f.times")")"
done
printf 'utf16 source: %s bytes, %s rounds, medians in seconds\n' "$(stat -c %s big-utf16.b3d)" "$rounds"
printf '  b3d-mirror big-utf16.b3d    %8.3f\n  dd bs=128                   %8.3f\n' \
  "$(median < mirror.utf16.times)" "$(median < dd.utf16.times)"
printf 'b3d-mirror / dd bs=128, utf16: %.3f (goal: at most 1.30; fastest rounds %.3f)\n' \
  "$(ratio "$(median < mirror.utf16.times)" "$(median < dd.utf16.times)")" \
  "$(ratio "$(fastest < mirror.utf16.times)" "$(fastest < dd.utf16.times)")"
# Its mirror is the mirror of its text in UTF-16.
"$program" half.b3d out-half.b3d
{ printf '\377\376'; iconv -f ASCII -t UTF-16LE out-half.b3d; } > expected-utf16.b3d
if cmp -s out-utf16.b3d expected-utf16.b3d; then same="the same"; else same="NOT the same"; fi
printf 'utf16 output: %s as the mirror of its text, in UTF-16\n' "$same"
# The program syncs a replaced target to disk before it takes the name; dd
# with conv=fsync does the same, so this ratio is the work beside it alone.
for f in $formats; do
  printf 'b3d-mirror / dd bs=128 conv=fsync, %s: %.3f (both on disk at the end)\n' "$f" \
    "$(ratio "$(median < "mirror.$f.times")" "$(median < "ddsync.$f.times")")"
done
for f in $formats; do
  for a in $awks; do
    printf 'b3d-mirror / %s, %s: %.3f (goal: below 1)\n' "$a" "$f" \
      "$(ratio "$(median < "mirror.$f.times")" "$(median < "$a.$f.times")")"
  done
done
# The awk program is a fair comparison only while it does what the program does.
for f in $formats; do
  csv=0; [ "$f" = csv ] && csv=1
  for a in $checked_awks; do
    "$a" -v csv=$csv -f mirror.awk "big.$f" > "awk.$f"
    if cmp -s "awk.$f" "out.$f"; then same="the same"; else same="NOT the same"; fi
    printf '%s output, %s: %s as the program'"'"'s\n' "$a" "$f" "$same"
  done
done

# The same pairs on a file system in memory, where no write waits for a
# disk and the sync is free: what is left is the work on the lines.
memory_folder=""
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] &&
   [ "$(df -k --output=avail /dev/shm 2>/dev/null | tail -n 1)" -gt $((megabytes * 4000)) ]; then
  memory_folder=$(mktemp -d /dev/shm/b3d-bench.XXXXXX)
  trap 'rm -rf "$work" "$memory_folder"' EXIT
fi
if [ -n "$memory_folder" ]; then
  for f in $formats; do
    cp "big.$f" "$memory_folder/"
    : > "memory.mirror.$f.times"; : > "memory.dd.$f.times"
  done
  # The ratios in memory are the line work's: a median of few rounds moves
  # with whatever else the machine does.
  memory_rounds=$(( rounds > 15 ? rounds : 15 ))
  for round in $(seq "$memory_rounds"); do
    for f in $formats; do
      rm -f "$memory_folder/out.$f" "$memory_folder/dd.out"
      seconds "$program" "$memory_folder/big.$f" "$memory_folder/out.$f" >> "memory.mirror.$f.times"
      seconds dd if="$memory_folder/big.$f" of="$memory_folder/dd.out" bs=128 status=none >> "memory.dd.$f.times"
    done
  done
  for f in $formats; do
    goal=1.15; [ "$f" = csv ] && goal=1.12
    printf 'b3d-mirror / dd bs=128 in memory (/dev/shm), %s: %.3f (goal: at most %s; %s rounds, fastest %.3f)\n' \
      "$f" "$(ratio "$(median < "memory.mirror.$f.times")" "$(median < "memory.dd.$f.times")")" "$goal" \
      "$memory_rounds" "$(ratio "$(fastest < "memory.mirror.$f.times")" "$(fastest < "memory.dd.$f.times")")"
  done
  rm -rf "$memory_folder"
fi

# Instructions per line, the program's own (its system calls not counted):
# the measure of the line work that other load on the machine leaves alone.
if command -v valgrind > /dev/null; then
  for f in $formats; do
    head -c 5000000 "big.$f" > "part.$f"
    lines=$(wc -l < "part.$f")
    rm -f "out-part.$f"
    instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "part.$f" "out-part.$f" 2>&1 |
      awk '/Collected/ { print $NF }')
    printf 'instructions per line, %s: %.1f (callgrind, %s lines)\n' "$f" "$(ratio "$instructions" "$lines")" "$lines"
  done
else
  echo 'instructions per line: not counted, valgrind is not installed'
fi

# Peak memory, with address randomization off so that only the work differs.
fixed=""
if setarch -R true 2>/dev/null; then fixed="setarch -R"; fi
# Both targets are new: replacing an old one takes memory of its own.
rm -f out-small.b3d out.b3d
small_kib=$($fixed "$timed_run" "$program" small.b3d out-small.b3d | awk '{ print $4 }')
big_kib=$($fixed "$timed_run" "$program" big.b3d out.b3d | awk '{ print $4 }')
printf 'peak memory: 1 KB source %s KiB, %s MB source %s KiB, difference %s KiB (goal: within 64)\n' \
  "$small_kib" "$megabytes" "$big_kib" "$((big_kib - small_kib))"

# A whole tree in one run, beside the loop of single runs it replaces.
bash "$here/bench-tree.sh" "$program" "$timed_run"
