#!/usr/bin/env bash
# The documents say what the program says, and what they show runs.
#   documents_test.sh manual-pages PROGRAM SOURCE_DIR
#       every German text of the program's --help is in the German manual
#       page, every failure line's text in both pages (that they render
#       without a warning is a test of its own);
#   documents_test.sh readme PROGRAM SOURCE_DIR
#       every command of the README's code blocks that can run on Linux
#       runs, and where a block shows a "$ " transcript, prints what it shows;
#   documents_test.sh liesmich PROGRAM.exe SOURCE_DIR WINE_RUN
#       every German text of the Windows program's --help and failure lines
#       is in LIESMICH.
# A text is looked for in the page as a reader sees it: rendered, without
# hyphenation or line breaks, blanks run together, in any letter case.
set -uo pipefail
mode=$1
program=$2
source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# One line of text, blanks run together, lower case.
# groff's minus and hyphen signs count as "-".
flatten() {
  tr '\n\t' '  ' | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g; s/  */ /g; s/^ //; s/ $//' |
    tr '[:upper:]' '[:lower:]' | sed 's/Ä/ä/g; s/Ö/ö/g; s/Ü/ü/g'
}

# A manual page as plain text, on one line: no hyphenation, no adjusting,
# no formatting, a line long enough that only paragraphs break.
render() {
  groff -k -man -Tutf8 -rHY=0 -rLL=2000n -P-cbou "$1" 2>/dev/null | flatten
}

# The help's texts: each line without its exit-status number, prose that
# wraps joined into its sentences, then cut at the marks that end a phrase
# (". ", ": ", ", ", " (", a column's blanks). Pieces without two letters,
# and placeholders such as NNN, are left out.
help_texts() {
  awk '
    { text = $0; sub(/^ +/, "", text) }
    /^[^ ]/ && prose { printf " %s", text; next }
    { printf "\n%s", text; prose = /^[^ ]/ }
    END { print "" }' |
    sed -E 's/^Aufruf: //; s/^[0-9]+( bis [0-9]+)? {2,}//' |
    sed -E 's/\. /.\n/g; s/[:;] /\n/g; s/, /\n/g; s/ \(/\n(/g; s/ {2,}/\n/g' |
    sed -E 's/^[(]//; s/[).:,]+ *$//; s/ +$//; s/^ +//' |
    grep -E '[[:alpha:]].*[[:alpha:]]' | grep -vE '^[A-Z]{1,4}$'
}

# The failure lines' texts, from the program's own table of them.
failure_texts() {
  sed -nE 's/.*\{host::k[A-Za-z]+, "([^"]+)"\}.*/\1/p; s/.*return "([^"]+)";.*/\1/p' \
    "$source_dir/src/app/failure_line.cc"
}

# The lines on a wrong command line, without "b3d-mirror: " and the option.
usage_problem_texts() {
  for arguments in "a" "a b c" "-x"; do
    # shellcheck disable=SC2086
    "$1" $arguments 2>&1 >/dev/null | head -n 1 | sed 's/^b3d-mirror: //; s/: -x$//'
  done
}

expect_in() {  # expect_in NAME FLAT_TEXT_FILE < texts
  local text
  while IFS= read -r text; do
    [ -n "$text" ] || continue
    grep -qF -- "$(printf '%s' "$text" | flatten)" "$2" || fail "$1 lacks »$text«"
  done
}

# Without groff the pages cannot be read: under CI (CI=true) that fails,
# naming it; elsewhere the test is skipped (exit 77).
need_groff() {
  groff --version >/dev/null 2>&1 && return
  echo "lacks groff"
  [ "${CI:-}" = true ] && exit 1
  exit 77
}

manual_pages() {
  local page
  need_groff
  for page in b3d-mirror.1 b3d-mirror.de.1; do
    render "$source_dir/doc/$page" > "$work/$page.txt"
  done
  "$program" --help | help_texts > "$work/help"
  [ -s "$work/help" ] || fail "no texts found in the --help"
  expect_in "the German manual page (the --help)" "$work/b3d-mirror.de.1.txt" < "$work/help"
  # No controlling terminal: the dialogue says why it cannot start.
  setsid -w "$program" < /dev/null 2>&1 >/dev/null | sed 's/^b3d-mirror: //' > "$work/lines"
  [ -s "$work/lines" ] || fail "no line from the program without a terminal"
  failure_texts >> "$work/lines"
  usage_problem_texts "$program" >> "$work/lines"
  for page in b3d-mirror.1 b3d-mirror.de.1; do
    expect_in "$page (the failure lines)" "$work/$page.txt" < "$work/lines"
  done
}

# The README's code blocks, indented by four blanks, one file each.
readme_blocks() {
  awk -v dir="$work/blocks" '
    function flush() { if (lines != "") { n++; printf "%s", lines > (dir "/" sprintf("%03d", n)); close(dir "/" sprintf("%03d", n)) } lines = "" }
    /^    / && (blank || inblock) {
      if (!inblock) { match($0, /^ +/); indent = RLENGTH }
      inblock = 1; lines = lines substr($0, indent + 1) "\n"; next }
    /^$/ { if (inblock) { lines = lines "\n" } blank = 1; next }
    { if (inblock) flush(); inblock = 0; blank = 0 }
    END { if (inblock) flush() }' "$source_dir/README.md"
}

# The objects and images the README's examples name.
make_fixtures() {
  local examples=$source_dir/examples
  cp "$examples/cube.b3d" baum_links.b3d
  cp "$examples/cube.b3d" baum.b3d
  gzip -c baum.b3d > baum.b3d.gz
  cp "$examples/signal.b3d" signal_links.b3d
  printf '[MeshBuilder]\nVertex 0,0,0\nVertex 1,0,0\nVertex 1,1,0\nFace 0,1,2\n[Texture]\nLoad schild.png\n' > schild_links.b3d
  mkdir -p Railway/Object/MeineStrecke/Signale
  cp "$examples/signal.b3d" Railway/Object/MeineStrecke/Signale/hp_links.b3d
  cp "$examples/cube.b3d" "Railway/Object/MeineStrecke/kiste links_links.b3d"
  cp "$examples/cube.b3d" in.b3d
  if has_imagemagick; then convert -size 2x1 xc:red schild.png; fi
}

has_imagemagick() { convert -version 2>/dev/null | grep -q ImageMagick; }

# A block of commands runs under bash in a folder of fixtures, with the
# program first on the PATH; it must end with 0. A line that starts the
# dialogue (no names) needs a person, and is left out.
run_block() {  # run_block FILE
  local here=$work/run.$(basename "$1")
  mkdir -p "$here"
  grep -vE '^b3d-mirror *(<|$)' "$1" > "$1.run"
  (cd "$here" && make_fixtures && PATH=$work/bin:$PATH bash -e "$1.run" > out 2>&1) ||
    fail "README block fails: $(cat "$1") -- $(cat "$here/out")"
  for made in baum_rechts.b3d; do
    if grep -q "$made" "$1" && [ ! -s "$here/$made" ]; then fail "README block made no $made: $(cat "$1")"; fi
  done
  if grep -q 'find ' "$1"; then
    [ -s "$here/Railway/Object/MeineStrecke/Signale/hp_rechts.b3d" ] &&
      [ -s "$here/Railway/Object/MeineStrecke/kiste links_rechts.b3d" ] ||
      fail "README block mirrors no tree: $(cat "$1")"
  fi
}

# A transcript: its "$ " commands run in turn in one shell, in a folder of
# fixtures, and the lines after each are what it prints.
run_transcript() {  # run_transcript FILE
  local here=$work/run.$(basename "$1") line expected=$work/expected.$(basename "$1")
  mkdir -p "$here"
  (cd "$here" && make_fixtures)
  : > "$1.sh"
  : > "$expected"
  echo 'exec 2>&1' >> "$1.sh"
  while IFS= read -r line || [ -n "$line" ]; do
    if [ "${line#\$ }" != "$line" ]; then
      [ ! -s "$1.sh.started" ] || printf '@@@\n' >> "$expected"
      printf '%s\n' "${line#\$ }" 'status=$?; echo @@@; (exit $status)' >> "$1.sh"
      echo started > "$1.sh.started"
    elif [ -n "$line" ]; then
      printf '%s\n' "$line" >> "$expected"
    fi
  done < "$1"
  printf '@@@\n' >> "$expected"
  (cd "$here" && PATH=$work/bin:$PATH bash "$1.sh" | tr -d '\r' | grep -v '^$') > "$here/printed"
  cmp -s "$expected" "$here/printed" ||
    fail "README transcript prints what it does not show: $(diff "$expected" "$here/printed")"
}

readme() {
  mkdir -p "$work/blocks" "$work/bin"
  ln -s "$program" "$work/bin/b3d-mirror"
  readme_blocks
  local block first ran=0 kinds=""
  for block in "$work"/blocks/*; do
    first=$(grep -v '^#' "$block" | grep -m 1 .)
    # A form with placeholders, as in a synopsis, is no command.
    grep -qE 'SOURCE TARGET|QUELLE ZIEL|\[--\]|NNN' "$block" && continue
    case "$first" in
      # The dialogue needs a person; make and apt-get build and install.
      '$ b3d-mirror' | '$ make run' | make* | sudo* | cmake* | "Dieses Programm"*) continue ;;
      # convert is ImageMagick's, where it is installed.
      convert*) has_imagemagick || continue
                run_block "$block" ;;
      '$ '*) run_transcript "$block" ;;
      b3d-mirror* | for\ * | find\ * | gzip\ * | diff\ *) run_block "$block" ;;
      *) continue ;;
    esac
    ran=$((ran + 1))
    kinds="$kinds $(printf '%s' "$first" | cut -d' ' -f1-3)"
  done
  # What the README must show, and this test must have run.
  for wanted in "for f in" "find Railway" "b3d-mirror - -" "b3d-mirror --help"; do
    grep -q -- "$wanted" "$work"/blocks/* || fail "the README shows no »$wanted«"
  done
  [ $ran -ge 6 ] || fail "only $ran README blocks ran:$kinds"
}

liesmich() {
  local wine_run=$4 page=$source_dir/doc/LIESMICH-windows.txt
  flatten < "$page" > "$work/liesmich.txt"
  "$wine_run" "$program" --help | tr -d '\r' | help_texts > "$work/help"
  [ -s "$work/help" ] || fail "no texts found in the Windows --help"
  expect_in "LIESMICH (the --help)" "$work/liesmich.txt" < "$work/help"
  "$wine_run" "$program" < /dev/null 2>&1 >/dev/null | tr -d '\r' | sed 's/^b3d-mirror: //' > "$work/lines"
  [ -s "$work/lines" ] || fail "no line from the Windows program without a console"
  failure_texts >> "$work/lines"
  for arguments in "a" "a b c" "-x"; do
    # shellcheck disable=SC2086
    "$wine_run" "$program" $arguments 2>&1 >/dev/null | tr -d '\r' | head -n 1 |
      sed 's/^b3d-mirror: //; s/: -x$//' >> "$work/lines"
  done
  expect_in "LIESMICH (the failure lines)" "$work/liesmich.txt" < "$work/lines"
}

case "$mode" in
  manual-pages) manual_pages ;;
  readme) readme ;;
  liesmich) liesmich "$@" ;;
  *) echo "documents_test.sh: no mode $mode" >&2; exit 2 ;;
esac
[ $failures -eq 0 ] || exit 1
echo "documents test ($mode): every text found, every command ran"
