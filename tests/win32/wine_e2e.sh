#!/usr/bin/env bash
# The Windows program end to end under Wine, beside the Linux program.
#   wine_e2e.sh CASE WINDOWS_PROGRAM LINUX_PROGRAM WINE_RUN
# CASE is one of: CommandLineAsLinux, FileErrors, NoConsole,
# CommandLineCtrlC, Dialogue, DialogueBreak, DialogueGlyphs,
# DialogueConsoleSource, DialogueReport, DialogueReportRedirected.
set -euo pipefail

case_name=$1
exe=$2
linux=$3
wine_run=$4
here=$(cd "$(dirname "$0")" && pwd)

# The Wine user (nobody when run as root) must reach and write the folder.
if [ "$(id -u)" -eq 0 ]; then owner=65534; else owner=$(id -u); fi
work=$(mktemp -d "/tmp/b3d-wine-e2e.XXXXXX")
chmod 755 "$work"
cleanup() {
  [ -n "${session:-}" ] && tmux kill-session -t "$session" 2>/dev/null
  [ -n "${mounted:-}" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# The prefix and its server first, however long a fresh prefix takes, so
# that no wait below includes Wine's own start.
"$wine_run" --prepare >/dev/null 2>&1

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # what, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

give_away() { chown -R "$owner:$owner" "$work"; }

# Runs the Windows program here, with its arguments; stdout and stderr of
# the run go to the files given by the caller's redirections.
win() { B3D_WINE_HERE=1 "$wine_run" "$exe" "$@"; }

# ---------------------------------------------------------------------------
# Objects of the kinds users make: LF, CR LF and lone CR line ends, Face2,
# trailing commas, aligned numbers, comments, Translate lines, Latin-1 in
# comments, overlong lines, a Ctrl-Z, a last line without its end.
make_object() {  # seed file
  awk -v seed="$1" 'BEGIN {
    srand(seed)
    ends[0] = "\n"; ends[1] = "\r\n"; ends[2] = "\r"
    style = int(rand() * 4)  # 3: mixed
    lines = 20 + int(rand() * 400)
    for (i = 0; i < lines; i++) {
      k = int(rand() * 16)
      x = sprintf("%.3f", rand() * 20 - 10); y = sprintf("%.2f", rand() * 5)
      z = sprintf("%d", int(rand() * 40 - 20))
      if (k == 0) line = "Vertex " x "," y "," z
      else if (k == 1) line = sprintf("Vertex %8s, %6s, %4s", x, y, z)
      else if (k == 2) line = "vertex " x ", " y ", " z ", 0, 1, 0"
      else if (k == 3) line = "Face " int(rand()*9) "," int(rand()*9) "," int(rand()*9) "," int(rand()*9)
      else if (k == 4) line = "Face2 " int(rand()*9) ", " int(rand()*9) ", " int(rand()*9) ","
      else if (k == 5) line = "face 0,1,2,3,4,5,6,7,8,9,10,11 ; Deckel"
      else if (k == 6) line = "Translate " x ", " y ", " z
      else if (k == 7) line = "; B\344ume am Stra\337enrand, Kommentar"
      else if (k == 8) line = "[MeshBuilder]"
      else if (k == 9) line = "SetColor 128, 128, 128"
      else if (k == 10) line = "Load baum_links.png, , 1"
      else if (k == 11) line = ""
      else if (k == 12) { line = "Vertex " x; while (length(line) < 300) line = line "," y }
      else if (k == 13) line = "  Vertex -0.0,0,0"
      else if (k == 14) line = "Rotate 0, 1, 0, " z
      else line = "\tFace 3,2,1,0\t"
      e = style == 3 ? ends[int(rand() * 3)] : ends[style]
      printf "%s%s", line, e
    }
    if (rand() < 0.3) printf "Vertex 1,2,3"          # no line end
    if (rand() < 0.2) printf "\032Vertex 9,9,9\r\n"  # Ctrl-Z ends the data
  }' > "$2"
}

case_CommandLineAsLinux() {
  for seed in $(seq 1 24); do make_object "$seed" "object$seed.b3d"; done
  printf '' > empty.b3d
  make_object 99 $'B\xc3\xa4ume Gro\xc3\x9f.b3d'
  # A CSV object, with its byte-order mark, and the same with LF line ends.
  cp "$here/../../examples/fence.csv" fence.csv
  tr -d '\r' < fence.csv > fence-lf.csv
  give_away
  for source in object*.b3d empty.b3d "B"*".b3d" fence.csv fence-lf.csv; do
    "$linux" "$source" "linux-$source.out"
    win "$source" "windows-$source.out" || fail "$source: exit $?"
    cmp -s "linux-$source.out" "windows-$source.out" || fail "$source: targets differ"
  done
  # A name far longer than the dialogue's 79 characters is used whole.
  local long
  long=$(printf 'lang%.0s' $(seq 1 35)).b3d
  cp object1.b3d "$long"
  give_away
  win "$long" "$long.out" || fail "a long name: exit $?"
  cmp -s "linux-object1.b3d.out" "$long.out" || fail "a long name: the target differs"
  # "-" for standard input and output.
  win - - < object3.b3d > windows-pipe.out 2> windows-pipe.err || fail "- -: exit $?"
  "$linux" - - < object3.b3d > linux-pipe.out
  cmp -s linux-pipe.out windows-pipe.out || fail "- -: the targets differ"
  expect_eq "- -: standard error" "" "$(cat windows-pipe.err)"
  # A pipe as the source ends with its writer; a pipe as the target whose
  # reader has gone is a write fault.
  cat object4.b3d | win - windows-from-pipe.out || fail "a pipe as the source: exit $?"
  cmp -s linux-object4.b3d.out windows-from-pipe.out || fail "a pipe as the source: the targets differ"
  for _ in 1 2 3 4 5 6 7 8; do cat object5.b3d; done > lang.b3d
  give_away
  set +e
  win lang.b3d - 2> closed.err | head -c 10 > /dev/null
  status=${PIPESTATUS[0]}
  set -e
  expect_eq "a closed pipe as the target: exit code" 160 "$status"
  expect_eq "a closed pipe as the target: standard error" \
    "b3d-mirror: -: Schreibfehler (Fehler 160)" "$(tr -d '\r' < closed.err)"
  win --version > version.out || fail "--version: exit $?"
  expect_eq "--version" "$("$linux" --version)" "$(cat version.out)"
  # Windows' own help: the console and its keys, no signals; "/?" asks too.
  win --help > help.out || fail "--help: exit $?"
  grep -q "Strg+C und Strg+Pause" help.out || fail "--help does not name Windows' keys"
  ! grep -q "SIG" help.out || fail "--help names signals"
  win '/?' > slash-help.out || fail "/?: exit $?"
  cmp -s help.out slash-help.out || fail "/? is not the help"
  # One name alone is a source, its mirror made beside it; "-" is none.
  status=0
  win only-one.b3d > /dev/null 2>&1 || status=$?
  expect_eq "one name that names nothing: exit code" 2 "$status"
  status=0
  win - > /dev/null 2>&1 || status=$?
  expect_eq "- alone: exit code" 1 "$status"
}

# The exit code and the one line on standard error of a failing run.
expect_failure() {  # code line source target
  local status=0
  win "$3" "$4" > out.txt 2> err.txt || status=$?
  expect_eq "$3 -> $4: exit code" "$1" "$status"
  expect_eq "$3 -> $4: standard error" "$2" "$(tr -d '\r' < err.txt)"
  expect_eq "$3 -> $4: standard output" "" "$(cat out.txt)"
}

case_FileErrors() {
  make_object 7 quelle.b3d
  mkdir ordner
  printf 'bleibt\r\n' > schreibgeschuetzt.b3d
  chmod 444 schreibgeschuetzt.b3d
  give_away
  expect_failure 2 "b3d-mirror: fehlt.b3d: Datei nicht gefunden (Fehler 002)" fehlt.b3d ziel.b3d
  [ ! -e ziel.b3d ] || fail "a missing source left a target"
  expect_failure 3 "b3d-mirror: fehlt\\quelle.b3d: Pfad nicht gefunden (Fehler 003)" \
    'fehlt\quelle.b3d' ziel.b3d
  expect_failure 3 "b3d-mirror: fehlt/ziel.b3d: Pfad nicht gefunden (Fehler 003)" \
    quelle.b3d fehlt/ziel.b3d
  expect_failure 5 "b3d-mirror: schreibgeschuetzt.b3d: Zugriff verweigert (Fehler 005)" \
    quelle.b3d schreibgeschuetzt.b3d
  expect_eq "the read-only target" "bleibt" "$(tr -d '\r' < schreibgeschuetzt.b3d)"
  expect_failure 5 "b3d-mirror: ordner: Zugriff verweigert (Fehler 005)" quelle.b3d ordner
  cp quelle.b3d quelle.kopie
  expect_failure 5 "b3d-mirror: QUELLE.B3D: Ziel ist die Quelle selbst (Fehler 005)" \
    quelle.b3d QUELLE.B3D
  expect_failure 5 "b3d-mirror: ordner\\..\\quelle.b3d: Ziel ist die Quelle selbst (Fehler 005)" \
    quelle.b3d 'ordner\..\quelle.b3d'
  cmp -s quelle.b3d quelle.kopie || fail "the source was changed"
  # A standard input the program was started without is an invalid handle,
  # as on Linux.
  local status=0
  win - ziel.b3d <&- > out.txt 2> err.txt || status=$?
  expect_eq "a closed standard input: exit code" 6 "$status"
  expect_eq "a closed standard input: standard error" \
    "b3d-mirror: -: Ungültiges Handle (Fehler 006)" "$(tr -d '\r' < err.txt)"
  full_disk
}

# A disk that fills while the target is written: a small tmpfs where this
# machine lets one be mounted, else a file-size limit set before a
# wineserver of its own starts.
full_disk() {
  make_object 3 gross.b3d
  for _ in 1 2 3 4 5 6; do cat gross.b3d gross.b3d > doppelt.b3d; mv doppelt.b3d gross.b3d; done
  mkdir voll
  give_away
  local status=0
  if mount -t tmpfs -o size=16k,uid="$owner" tmpfs voll 2>/dev/null; then
    mounted=$work/voll
    win gross.b3d 'voll\ziel.b3d' > /dev/null 2> err.txt || status=$?
  else
    echo "no tmpfs here: a file-size limit instead" >&2
    local limited=$work/limited
    status=$( (ulimit -f 16; B3D_WINE_HOME=$limited "$wine_run" --prepare >/dev/null 2>&1
               B3D_WINE_HOME=$limited win gross.b3d 'voll\ziel.b3d' > /dev/null 2> err.txt
               echo $?) || true)
  fi
  expect_eq "full disk: exit code" 101 "$status"
  expect_eq "full disk: standard error" \
    "b3d-mirror: voll\\ziel.b3d: Datenträger voll (Fehler 101)" "$(tr -d '\r' < err.txt)"
}

# Without a console the dialogue cannot run: one German line and 1.
case_NoConsole() {
  give_away
  local status=0
  win < /dev/null > out.txt 2> err.txt || status=$?
  expect_eq "exit code" 1 "$status"
  expect_eq "standard error" "b3d-mirror: keine Konsole: CONIN\$ lässt sich nicht öffnen" \
    "$(tr -d '\r' < err.txt)"
  expect_eq "standard output" "" "$(cat out.txt)"
}

# ---------------------------------------------------------------------------
# The dialogue in a tmux pane of 80 by 25, driven by send-keys.
start_dialogue() {  # [redirections for the program, as a shell text]
  session=b3d-wine-$$-$RANDOM
  give_away
  tmux -u new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "bash -c \"trap : INT; env LC_ALL=C.UTF-8 B3D_WINE_HERE=1 '$wine_run' '$exe' ${1:-}; echo EXIT=\\\$?; sleep 600\""
  wait_for "Geben Sie bitte den Dateinamen mit Endung ein:"
}
screen_text() { tmux capture-pane -p -t "$session"; }
cursor() { tmux display -p -t "$session" '#{cursor_y},#{cursor_x}'; }
# Every wait below looks until what it waits for is there; the limits are
# only how long a loaded machine may take before the test gives up.
patience=600  # tenths of a second
wait_for() {  # text that is to appear on the screen
  for _ in $(seq 1 "$patience"); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never shown: [$1]"
  screen_text >&2
  return 1
}
wait_for_file() {  # a file the program is to make, as a pattern
  for _ in $(seq 1 "$patience"); do
    compgen -G "$1" > /dev/null && return 0
    sleep 0.1
  done
  fail "never made: $1"
  return 1
}
# Keys go out at once: each test waits for what shows that the program took
# the keys before, where their order alone does not tell.
keys() { tmux send-keys -t "$session" "$@"; }
row() { screen_text | sed -n "$1p" | sed 's/ *$//'; }
# The screen is looked at until it shows what is expected: Wine echoes at
# its own pace.
expect_row() {  # what, row, text
  for _ in $(seq 1 "$patience"); do
    [ "$(row "$2")" = "$3" ] && return 0
    sleep 0.1
  done
  expect_eq "$1" "$3" "$(row "$2")"
}
expect_cursor() {  # what, "row,column" counted from 0
  for _ in $(seq 1 "$patience"); do
    [ "$(cursor)" = "$2" ] && return 0
    sleep 0.1
  done
  expect_eq "$1" "$2" "$(cursor)"
}

case_Dialogue() {
  make_object 5 obj.b3d
  "$linux" obj.b3d linux.out
  start_dialogue
  expect_row "row 1" 1 "Dieses Programm spiegelt b3d-Dateien an der z-Achse."
  expect_row "row 2" 2 "Achtung: Der Dateiname darf maximal 8 Zeichen lang sein."
  expect_row "row 3" 3 "Wenn die Datei falsch eingegeben oder nicht gefunden wird,"
  expect_row "row 4" 4 "kommt es zum Absturz..."
  expect_row "row 5" 5 ""
  expect_cursor "cursor at the first name" "6,0"
  keys "falsch"
  expect_row "typed" 7 "falsch"
  keys Escape
  expect_row "Esc blanks the name" 7 ""
  expect_cursor "Esc: the cursor where the name began" "6,0"
  keys "obj.b3x"
  keys BSpace
  keys "d"
  expect_row "typed with Backspace" 7 "obj.b3d"
  keys Tab F1 Up "!"
  expect_row "keys without a character leave no trace" 7 "obj.b3d!"
  keys BSpace
  expect_cursor "and the cursor where it was" "6,7"
  keys Enter
  wait_for "Welchen Namen soll die Zieldatei bekommen?"
  keys C-f
  expect_row "Ctrl-F recalls the first name" 9 "obj.b3d"
  keys BSpace BSpace BSpace
  keys "out"
  keys Enter
  wait_for "EXIT="
  expect_row "row 10" 10 "Fertig."
  expect_row "exit code" 11 "EXIT=0"
  cmp -s linux.out obj.out || fail "the target differs from the Linux program's"
}

# Keys come as events: Esc and the key right after it are both taken, and
# Alt with a letter types nothing, as on the PC.
case_DialogueKeys() {
  start_dialogue
  keys "abc"
  expect_row "typed" 7 "abc"
  keys Escape
  keys "x"
  expect_row "Esc, and a key at once after it" 7 "x"
  keys M-y
  keys "z"
  expect_row "Alt+y types nothing" 7 "xz"
  keys "├ñ"
  expect_row "box and tilde n are two characters, not a UTF-8 ä" 7 "xz├ñ"
  keys C-c
  wait_for "EXIT="
}

# A path copied as Explorer copies it, in double quotes, names the file
# inside them, as source and as target.
case_DialogueQuotedNames() {
  make_object 5 obj.b3d
  "$linux" obj.b3d linux.out
  start_dialogue
  keys -l '"obj.b3d"'
  expect_row "typed in quotes" 7 '"obj.b3d"'
  keys Enter
  wait_for "Welchen Namen soll die Zieldatei bekommen?"
  keys -l '"ziel.b3d"'
  keys Enter
  wait_for "EXIT="
  expect_row "Fertig." 10 "Fertig."
  expect_row "exit code" 11 "EXIT=0"
  cmp -s linux.out ziel.b3d || fail "the target in quotes differs from the Linux program's"
}

case_DialogueBreak() {
  start_dialogue
  keys "halb"
  expect_row "typed" 7 "halb"
  keys C-c
  wait_for "EXIT="
  expect_row "^C behind what was typed" 7 "halb^C"
  expect_row "exit code after Ctrl-C" 8 "EXIT=255"
}

# A target that is the console shows every byte as its code page 437 glyph.
case_DialogueGlyphs() {
  printf 'Vertex 1,2,3\r\n\x01\x02\x84\x94\x81\xe1\xdb\xb0\xc9\xcd\xbb\x1b[31mrot\r\n' \
    > "B$(printf '\xc3\xa4')ume.b3d"
  start_dialogue
  keys "B$(printf '\xc3\xa4')ume.b3d"
  expect_row "a typed umlaut" 7 "Bäume.b3d"
  keys Enter
  wait_for "Welchen Namen"
  keys Enter
  wait_for "EXIT="
  expect_row "the empty target name" 9 ""
  expect_row "the vertex line on the console" 10 "Vertex -1,2,3"
  expect_row "bytes as glyphs" 11 "☺☻äöüß█░╔═╗←[31mrot"
  expect_row "then Fertig." 12 "Fertig."
  expect_row "exit code" 13 "EXIT=0"
}

# The console by its names as the target: every byte shows as its glyph
# through the screen, no escape sequence reaches the pane, and "Fertig."
# stands on the row below.
case_DialogueConsoleTarget() {
  printf 'Vertex 1,2,3\r\n\x01\x84\x94\xe1\xdb\xc9\xcd\xbb\x1b[31mrot\r\n' > glyphen.b3d
  local name
  for name in CON 'CONOUT$' con; do
    start_dialogue
    keys "glyphen.b3d" Enter
    wait_for "Welchen Namen"
    keys "$name" Enter
    wait_for "EXIT="
    expect_row "$name: the vertex line" 10 "Vertex -1,2,3"
    expect_row "$name: bytes as glyphs" 11 "☺äöß█╔═╗←[31mrot"
    expect_row "$name: then Fertig." 12 "Fertig."
    expect_row "$name: exit code" 13 "EXIT=0"
    expect_eq "$name: no colour reached the pane" "" \
      "$(tmux capture-pane -e -p -t "$session" | grep -F $'\e[31m')"
    tmux kill-session -t "$session"
    session=
  done
}

# The console by its names as the source: typed lines, ended by Ctrl-D at
# the start of a line.
case_DialogueConsoleSourceNames() {
  printf 'Vertex 1,2,3\r\nFace 1,2,3,4\r\n' > getippt.b3d
  "$linux" getippt.b3d linux.out
  local name
  for name in CON 'CONIN$'; do
    start_dialogue
    keys "$name" Enter
    wait_for "Welchen Namen"
    keys "ziel.b3d" Enter
    keys "Vertex 1,2,3" Enter "Face 1,2,3,4" Enter
    keys C-d
    wait_for "EXIT="
    expect_row "$name: exit code" 13 "EXIT=0"
    cmp -s linux.out ziel.b3d || fail "$name: the lines typed: $(od -c ziel.b3d | head -5)"
    tmux kill-session -t "$session"
    session=
  done
}

# Names typed after `b3d-mirror --` are code page 437 as in the dialogue
# without it: umlauts and ß work, and ß shows as soon as it is typed.
case_DialogueUmlautNames() {
  make_object 6 "B$(printf '\xc3\xa4')ume.b3d"
  "$linux" "B$(printf '\xc3\xa4')ume.b3d" linux.out
  start_dialogue "--"
  keys "Bäume.b3d"
  expect_row "the typed source" 7 "Bäume.b3d"
  keys Enter
  wait_for "Welchen Namen"
  keys "Straß"
  expect_row "ß at once" 9 "Straß"
  keys "e.b3d" Enter
  wait_for "EXIT="
  expect_row "exit code" 11 "EXIT=0"
  cmp -s linux.out "Stra$(printf '\xc3\x9f')e.b3d" || fail "the target Straße.b3d: $(ls)"
}

# The console as the source: typed lines go into the target, Ctrl-D at the
# start of a line ends the data (Wine's console keeps Ctrl-Z for itself).
case_DialogueConsoleSource() {
  start_dialogue
  keys Enter
  wait_for "Welchen Namen"
  keys "ziel.b3d" Enter
  keys "Vertex 1,2,3" Enter
  keys "Face 1,2,3,4" Enter
  keys "halb" Enter
  keys C-d
  wait_for "EXIT="
  printf 'Vertex 1,2,3\r\nFace 1,2,3,4\r\nhalb\r\n' > getippt.b3d
  "$linux" getippt.b3d linux.out
  cmp -s linux.out ziel.b3d || fail "the lines typed: $(od -c ziel.b3d | head -5)"
}

# Without the dialogue, Ctrl-C ends the program as Windows' own tools end:
# STATUS_CONTROL_C_EXIT, whose low byte a Unix shell sees (0x3A).
case_CommandLineCtrlC() {
  session=b3d-wine-$$-$RANDOM
  give_away
  tmux -u new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "bash -c \"trap : INT; env LC_ALL=C.UTF-8 B3D_WINE_HERE=1 '$wine_run' '$exe' - ziel.b3d; echo EXIT=\\\$?; sleep 600\""
  # The target (its temporary file, until it is whole) is made after the
  # handlers are in place and right before the first read of the console.
  wait_for_file '.b3d-*'
  keys "Vertex 1,2,3" Enter
  wait_for "Vertex 1,2,3"
  keys C-c
  wait_for "EXIT="
  # The terminal may echo the ^C itself, where Wine left it in its own mode.
  expect_eq "exit code" "EXIT=58" "$(screen_text | grep -o 'EXIT=[0-9]*')"
  # The Ctrl-C is no end of the data: no short target takes the name.
  [ ! -e ziel.b3d ] || fail "a target after Ctrl-C: $(od -c ziel.b3d | head -3)"
}

# A run ended from outside (as End Process ends it, here by SIGKILL to the
# Windows program's own process, found among the session's) leaves
# nothing: the temporary file was marked for deletion from its creation.
case_CommandLineKilled() {
  session=b3d-wine-$$-$RANDOM
  give_away
  tmux -u new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "bash -c \"env LC_ALL=C.UTF-8 B3D_WINE_HERE=1 '$wine_run' '$exe' - ziel.b3d; echo EXIT=\\\$?; sleep 600\""
  wait_for_file '.b3d-*'
  keys "Vertex 1,2,3" Enter
  wait_for "Vertex 1,2,3"
  local pane program=""
  pane=$(tmux display -p -t "$session" '#{pane_pid}')
  for pid in $(ps -e -o pid=); do
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "b3d-mirror.exe" ]; then
      # Only a descendant of this session's pane.
      local up=$pid
      while [ "$up" -gt 1 ] && [ "$up" != "$pane" ]; do up=$(ps -o ppid= -p "$up" | tr -d ' '); done
      if [ "$up" = "$pane" ]; then program=$pid; break; fi
    fi
  done
  [ -n "$program" ] || { fail "the program's process was not found"; return; }
  kill -KILL "$program"
  wait_for "EXIT="
  for _ in $(seq 1 "$patience"); do
    compgen -G '.b3d-*' > /dev/null || break
    sleep 0.1
  done
  [ -z "$(compgen -G '.b3d-*')" ] || fail "left behind: $(ls -A)"
  [ ! -e ziel.b3d ] || fail "a target after the kill: $(od -c ziel.b3d | head -3)"
}

case_DialogueReport() {
  start_dialogue
  keys "fehlt.b3d" Enter
  wait_for "EXIT="
  expect_row "the report" 8 "Runtime error 002 at 0000:0214."
  expect_row "exit code" 9 "EXIT=2"
}

# With standard output redirected, the dialogue stays on the console and
# the report goes where standard output goes.
case_DialogueReportRedirected() {
  start_dialogue "> report.txt"
  keys "fehlt.b3d" Enter
  wait_for "EXIT="
  expect_row "nothing but the exit code below the name" 8 "EXIT=2"
  expect_eq "the report in the file" $'Runtime error 002 at 0000:0214.\r' "$(cat report.txt)"
}

# A path of 300 characters and more, as source and as target; a ':' that
# would make a stream of the file, and a part too long for any file
# system, are a path not found.
case_LongPathsAndStreams() {
  make_object 11 quelle.b3d
  "$linux" quelle.b3d linux.out
  local part deep
  part=$(printf 'ordner%.0s' $(seq 1 16))  # 96 characters
  deep="$part/$part/$part"
  mkdir -p "$deep"
  cp quelle.b3d "$deep/quelle.b3d"
  give_away
  local windows_deep="${deep//\//\\}"
  [ "$(printf '%s' "Z:$work/$deep/ziel.b3d" | wc -c)" -ge 300 ] || fail "the path is too short"
  win "$windows_deep\\quelle.b3d" "$windows_deep\\ziel.b3d" || fail "a long path: exit $?"
  cmp -s linux.out "$deep/ziel.b3d" || fail "a long path: the target differs"
  expect_failure 3 "b3d-mirror: ziel.b3d:versteckt: Pfad nicht gefunden (Fehler 003)" \
    quelle.b3d ziel.b3d:versteckt
  [ ! -e ziel.b3d ] || fail "a stream left a file behind"
  local too_long
  too_long=$(printf 'x%.0s' $(seq 1 256))
  expect_failure 3 "b3d-mirror: $too_long: Pfad nicht gefunden (Fehler 003)" "$too_long" ziel.b3d
  expect_failure 3 "b3d-mirror: $too_long: Pfad nicht gefunden (Fehler 003)" quelle.b3d "$too_long"
}

# The source's own file as the target through the standard handles: the
# shell's redirections are refused as Linux refuses them, and the file
# stays as it was.
case_SelfAppend() {
  make_object 9 s.b3d
  cp s.b3d s.kopie
  give_away
  local status=0
  win - - < s.b3d >> s.b3d 2> err.txt || status=$?
  expect_eq "- - >> the source: exit code" 5 "$status"
  expect_eq "- - >> the source: standard error" \
    "b3d-mirror: -: Ziel ist die Quelle selbst (Fehler 005)" "$(tr -d '\r' < err.txt)"
  cmp -s s.b3d s.kopie || fail "- - >> the source: the source grew"
  status=0
  win - s.b3d < s.b3d 2> err.txt || status=$?
  expect_eq "- SOURCE < SOURCE: exit code" 5 "$status"
  expect_eq "- SOURCE < SOURCE: standard error" \
    "b3d-mirror: s.b3d: Ziel ist die Quelle selbst (Fehler 005)" "$(tr -d '\r' < err.txt)"
  cmp -s s.b3d s.kopie || fail "- SOURCE < SOURCE: the source was cut"
}

# Started by `start /wait` in a console of its own, as Explorer starts a
# drop: every name is a source, its mirror made beside it, and no name is
# ever a target. (Wine gives such a console no window, so no key is waited
# for; the decision itself is tested apart from Wine as well.)
case_CommandLineOwnConsole() {
  make_object 8 quelle.b3d
  make_object 9 zweite.b3d
  "$linux" quelle.b3d linux-quelle.out
  "$linux" zweite.b3d linux-zweite.out
  cp zweite.b3d zweite.kopie
  cp "$exe" b3d-mirror.exe
  give_away
  local status=0
  timeout 120 "$wine_run" --cmd 'start /wait b3d-mirror.exe quelle.b3d zweite.b3d' \
    < /dev/null > /dev/null 2>&1 || status=$?
  expect_eq "start /wait: exit code" 0 "$status"
  cmp -s linux-quelle.out quelle_gespiegelt.b3d || fail "start /wait: the first mirror differs"
  cmp -s linux-zweite.out zweite_gespiegelt.b3d || fail "start /wait: the second mirror differs"
  cmp -s zweite.b3d zweite.kopie || fail "start /wait: the second name was written over"
  # Again: both twins are there now, and neither is replaced.
  status=0
  timeout 120 "$wine_run" --cmd 'start /wait b3d-mirror.exe quelle.b3d zweite.b3d' \
    < /dev/null > /dev/null 2>&1 || status=$?
  expect_eq "start /wait, twins there: exit code" 5 "$status"
  cmp -s linux-quelle.out quelle_gespiegelt.b3d || fail "start /wait: a twin was replaced"
}

# One name from cmd: an object beside itself, a folder beside itself, as
# the Linux program makes them.
case_OneNameAndFolder() {
  make_object 12 signal.b3d
  mkdir -p Bahnhof/tex Bahnhof/leer
  make_object 13 Bahnhof/Mast.B3D
  mkdir -p "Bahnhof/B$(printf '\xc3\xa4')ume"
  make_object 14 "Bahnhof/B$(printf '\xc3\xa4')ume/Gr$(printf '\xc3\xb6\xc3\x9f')e.b3d"
  cp "$here/../../examples/fence.csv" Bahnhof/tex/zaun.csv
  printf 'PNG\032\000\r\nbytes' > Bahnhof/tex/bild.png
  printf '; Zug\r\n' > Bahnhof/train.cfg
  "$linux" signal.b3d linux-signal.out
  "$linux" Bahnhof linux-Bahnhof 2> /dev/null
  give_away
  local status=0
  win signal.b3d > out.txt 2> err.txt || status=$?
  expect_eq "one object: exit code" 0 "$status"
  expect_eq "one object: standard error" "" "$(cat err.txt)"
  cmp -s linux-signal.out signal_gespiegelt.b3d || fail "one object: the twin differs"
  status=0
  win 'Bahnhof\' > out.txt 2> err.txt || status=$?
  expect_eq "a folder: exit code" 0 "$status"
  expect_eq "a folder: standard error" "b3d-mirror: 3 Objekte gespiegelt, 2 Dateien kopiert, 0 Fehler" \
    "$(tr -d '\r' < err.txt)"
  diff -r linux-Bahnhof Bahnhof_gespiegelt > diff.txt || fail "a folder: $(head -5 diff.txt)"
  status=0
  win signal.b3d 2> err.txt || status=$?
  expect_eq "the twin there: exit code" 5 "$status"
  expect_eq "the twin there: standard error" \
    "b3d-mirror: signal_gespiegelt.b3d: gibt es schon (Fehler 005)" "$(tr -d '\r' < err.txt)"
  status=0
  win 'Bahnhof\tex\bild.png' 2> err.txt || status=$?
  expect_eq "a texture: exit code" 5 "$status"
  expect_eq "a texture: standard error" \
    "b3d-mirror: Bahnhof\tex\bild.png: kein Objekt (Fehler 005)" "$(tr -d '\r' < err.txt)"
  status=0
  win 'Bahnhof' 'Bahnhof\.' > /dev/null 2> err.txt || status=$?
  expect_eq "the same folder twice: exit code" 5 "$status"
}

# In cmd, with the code page of a German console: the help in a file and
# through a pipe is in code page 850, as cmd's tools show it. (Wine's more
# waits for a key after its first page, also into a file; the program
# itself reads the pipe here, and copies what is no object as it is.)
case_HelpInCodePage850() {
  cp "$exe" b3d-mirror.exe
  printf '%s\n' "'$wine_run' --cmd 'chcp 850 > nul & b3d-mirror.exe --help > hilfe.txt & b3d-mirror.exe --help | b3d-mirror.exe - durch-pipe.txt'" \
    'echo EXIT=$?' 'sleep 600' > in-cmd.sh
  session=b3d-wine-$$-$RANDOM
  give_away
  tmux -u new-session -d -s "$session" -x 80 -y 25 -c "$work" "bash in-cmd.sh"
  wait_for "EXIT="
  local file
  for file in hilfe.txt durch-pipe.txt; do
    grep -q $'keine Konsole f\x81r den Dialog' "$file" || fail "$file: $(grep -a Konsole "$file" | od -c | head -3)"
    grep -q $'Datentr\x84ger voll' "$file" || fail "$file: no Datentr\\x84ger"
    ! grep -q $'\xc3' "$file" || fail "$file holds UTF-8"
  done
}

# Ctrl-C in the middle of a folder: the walk stops at once, the summary
# says how far it came, the program ends as Ctrl-C ends Windows' own tools,
# and every target file there is is whole.
case_WalkCtrlC() {
  make_object 21 teil.b3d
  for _ in 1 2 3 4 5; do cat teil.b3d teil.b3d > doppelt.b3d; mv doppelt.b3d teil.b3d; done
  "$linux" teil.b3d linux-teil.out
  mkdir -p quelle/a
  local i
  for i in $(seq 1 80); do cp teil.b3d "quelle/a/o$i.b3d"; done
  session=b3d-wine-$$-$RANDOM
  give_away
  tmux -u new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "bash -c \"trap : INT; env LC_ALL=C.UTF-8 B3D_WINE_HERE=1 '$wine_run' '$exe' quelle ziel; echo EXIT=\\\$?; sleep 600\""
  for _ in $(seq 1 "$patience"); do
    [ "$(ls ziel/a 2>/dev/null | wc -l)" -ge 5 ] && break
    sleep 0.1
  done
  keys C-c
  wait_for "EXIT="
  expect_eq "exit code" "EXIT=58" "$(screen_text | grep -o 'EXIT=[0-9]*')"
  screen_text | grep -q "b3d-mirror: abgebrochen, " || fail "no summary: $(screen_text | grep -v '^$')"
  local made=0 file
  for file in ziel/a/*; do
    case "$file" in
      */.b3d-*) fail "left behind: $file" ;;
      *) cmp -s linux-teil.out "$file" || fail "not whole: $file"; made=$((made + 1)) ;;
    esac
  done
  [ "$made" -lt 80 ] || fail "the walk did not stop"
}

"case_$case_name"
if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures failure(s)" >&2
  exit 1
fi
echo "$case_name: passed"
