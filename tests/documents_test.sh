#!/usr/bin/env bash
# The documents say what the program says, and what they show runs.
#   documents_test.sh manual-pages PROGRAM SOURCE_DIR
#       every German text of the program's --help is in the German manual
#       page, every failure line's text in both pages (that they render
#       without a warning is a test of its own);
#   documents_test.sh readme PROGRAM SOURCE_DIR
#       every command of the README's code blocks and of the manual pages'
#       examples that can run on Linux runs as shown, in the order shown,
#       on the examples the program ships, and where a block shows a "$ "
#       transcript, prints what it shows (PROGRAM's folder is the build's);
#   documents_test.sh installed PROGRAM SOURCE_DIR
#       the manual pages' examples run as shown with the package installed;
#   documents_test.sh liesmich PROGRAM.exe SOURCE_DIR WINE_RUN LINUX_PROGRAM
#       every German text of the Windows program's --help and failure lines
#       is in LIESMICH, and its batch file runs under Wine's cmd.
# A text is looked for in the page as a reader sees it: rendered, without
# hyphenation or line breaks, blanks run together, in any letter case.
set -uo pipefail
mode=$1
program=$(readlink -f "$2")
source_dir=$3
build=$(dirname "$program")
pty_run=$build/tests/pty_run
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
  for arguments in "a b c" "-x"; do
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

# What a part of the test lacks: under CI (CI=true) that fails, naming it;
# elsewhere the rest runs, and the test is counted as skipped (exit 77).
# Without groff the pages cannot be read at all.
lacking=""
lacks() {
  echo "lacks $1"
  if [ "${CI:-}" = true ]; then fail "lacks $1 (CI=true)"; else lacking="$lacking $1"; fi
}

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

# The code blocks of a Markdown text on stdin, indented by four blanks or
# more (in a list item, six), one file each under DIR: 001, 002, ...
markdown_blocks() {  # markdown_blocks DIR
  mkdir -p "$1"
  awk -v dir="$1" '
    function flush() { if (lines != "") { n++; f = dir "/" sprintf("%03d", n); sub(/\n+$/, "\n", lines); printf "%s", lines > f; close(f) } lines = "" }
    /^    / && (blank || inblock) {
      if (!inblock) { match($0, /^ +/); indent = RLENGTH }
      inblock = 1; lines = lines substr($0, indent + 1) "\n"; next }
    /^$/ { if (inblock) { lines = lines "\n" } blank = 1; next }
    { if (inblock) flush(); inblock = 0; blank = 0 }
    END { if (inblock) flush() }'
}

# The examples of a manual page (between .EX and .EE), one file each under
# DIR, with the page's escapes turned back into the characters shown.
manual_page_blocks() {  # manual_page_blocks PAGE DIR
  mkdir -p "$2"
  awk -v dir="$2" '
    /^\.EX/ { n++; f = dir "/" sprintf("%03d", n); inblock = 1; next }
    /^\.EE/ { close(f); inblock = 0; next }
    inblock && !/^\./ { print > f }' "$1"
  local block
  for block in "$2"/*; do
    [ -e "$block" ] || continue
    sed -i 's/\\-/-/g; s/\\e/\\/g; s/\\(aq/'"'"'/g; s/\\(dq/"/g; s/\\&//g; s/\\(ti/~/g; s/\\(ha/^/g' "$block"
  done
}

# The commands of a document's blocks, in the order shown, written as one
# script that a newcomer's shell would run: the blocks share the shell, its
# folder and its variables. Each block's output goes to a file of its own.
#   - A "$ " block is a transcript: each command runs, and what it prints
#     must be what the lines after it show.
#   - "$ b3d-mirror" alone, then the dialogue, is typed on a pseudo-terminal
#     with the two names the transcript shows.
#   - make install is the build's own install into the prefix it names;
#     make's other targets (they build and test), sudo and apt-get are left
#     out, and so is convert where ImageMagick is missing.
# A plain block must end with 0, and so must each line of it.
document_script() {  # document_script BLOCKS_DIR SCRIPT
  local block line name n=0 source target expected
  {
    echo 'set -e'
    echo 'exec 3>&2'
    echo 'trap '"'"'echo "stopped in block $block" >&3'"'"' EXIT'
  } > "$2"
  for block in "$1"/[0-9][0-9][0-9]; do
    [ -e "$block" ] || continue
    name=$(basename "$block")
    # A form with placeholders, as in a synopsis, is no command.
    grep -qE 'SOURCE TARGET|QUELLE ZIEL|\[--\]|NNN' "$block" && continue
    printf 'block=%s\nexec > "%s.out" 2>&1\n' "$name" "$block" >> "$2"
    if grep -qx '\$ b3d-mirror' "$block"; then
      source=$(grep -A1 'Endung ein:' "$block" | tail -n 1)
      target=$(grep -A1 'Zieldatei bekommen?' "$block" | tail -n 1)
      printf '"$PTY_RUN" b3d-mirror %q %q\n' "$source" "$target" >> "$2"
      printf 'test -s %q\n' "$target" >> "$2"
      continue
    fi
    if head -n 1 "$block" | grep -q '^\$ '; then
      expected=$block.expected
      : > "$expected"
      echo 'set +e' >> "$2"
      n=0
      while IFS= read -r line || [ -n "$line" ]; do
        if [ "${line#\$ }" != "$line" ]; then
          [ $n -eq 0 ] || printf '@@@\n' >> "$expected"
          n=$((n + 1))
          printf '%s\nstatus=$?; echo @@@; (exit $status)\n' "${line#\$ }" >> "$2"
        elif [ -n "$line" ]; then
          printf '%s\n' "$line" >> "$expected"
        fi
      done < "$block"
      printf '@@@\n' >> "$expected"
      echo 'set -e' >> "$2"
      continue
    fi
    while IFS= read -r line || [ -n "$line" ]; do
      # The package's folders, where no package is installed: the same
      # files where the document's make install put them.
      [ -e /usr/share/doc/b3d-mirror ] ||
        line=${line//\/usr\/share\/doc\/b3d-mirror\//\$HOME/.local/share/doc/b3d-mirror/}
      case "$line" in
        'make install PREFIX='*)
          printf 'cmake --install "$BUILD" --prefix %s >/dev/null\n' "${line#make install PREFIX=}" ;;
        make\ * | sudo\ * | apt-get\ *) echo ": left out: $line" ;;
        convert\ *) if has_imagemagick; then printf '%s\n' "$line"; else echo ": left out: $line"; fi ;;
        *) printf '%s\n' "$line" ;;
      esac
    done < "$block" >> "$2"
  done
  printf 'block=\ntrap - EXIT\n' >> "$2"
}

has_imagemagick() { convert -version 2>/dev/null | grep -q ImageMagick; }

# Runs a document's script as a newcomer would: a home of its own, the
# system's PATH (the program is found where the document puts it), the
# home as the folder it starts in. Then each transcript's output is
# compared with what it shows.
run_document() {  # run_document NAME BLOCKS_DIR HOME [PATH]
  local script=$2/script.sh block path=${4:-/usr/local/bin:/usr/bin:/bin}
  document_script "$2" "$script"
  mkdir -p "$3"
  if ! (cd "$3" && env -i HOME="$3" PATH="$path" LC_ALL=C.UTF-8 \
          BUILD="$build" PTY_RUN="$pty_run" bash "$script" 2> "$2/stderr"); then
    block=$(sed -n 's/^stopped in block //p' "$2/stderr")
    fail "$1: a command fails: block $block: $(cat "$2/$block" 2>/dev/null) -- $(cat "$2/$block.out" 2>/dev/null)"
    return
  fi
  for block in "$2"/*.expected; do
    [ -e "$block" ] || continue
    tr -d '\r' < "${block%.expected}.out" | grep -v '^$' > "${block%.expected}.printed"
    cmp -s "$block" "${block%.expected}.printed" ||
      fail "$1: a transcript prints what it does not show: $(cat "${block%.expected}") -- $(diff "$block" "${block%.expected}.printed")"
  done
}

# What each part of the README leaves behind, for a newcomer who ran it.
#   expect_made NAME HOME EXAMPLES MIRRORED_FOLDER FILE...
expect_made() {
  local name=$1 home=$2 examples=$2/$3 mirrored=$2/$4 file
  shift 4
  [ "$(env -i HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" sh -c 'command -v b3d-mirror')" = \
    "$home/.local/bin/b3d-mirror" ] || fail "$name: b3d-mirror is not where the README installs it"
  env -i HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" man -w b3d-mirror 2>/dev/null |
    grep -q "^$home/.local/share/man/" || fail "$name: man finds no installed page"
  for file in "$@"; do
    [ -s "$examples/$file" ] || fail "$name: the README made no $file"
  done
  [ -f "$examples/fence.png" ] || fail "$name: no example texture copied"
  cmp -s "$examples/fence.png" "$mirrored/fence.png" || fail "$name: the folder's texture was not copied"
  "$program" "$examples/signal.b3d" "$home/signal.expected" &&
    cmp -s "$home/signal.expected" "$mirrored/signal.b3d" || fail "$name: the folder's signal was not mirrored"
}

readme() {
  local readme=$source_dir/README.md
  # German first, then English: each read and run on its own.
  sed '/^## In English/,$d' "$readme" | markdown_blocks "$work/de"
  sed -n '/^## In English/,$p' "$readme" | markdown_blocks "$work/en"
  run_document "README (German)" "$work/de" "$work/home-de"
  run_document "README (English)" "$work/en" "$work/home-en"
  expect_made "README (German)" "$work/home-de" b3d-beispiele b3d-gespiegelt \
    signal_gespiegelt.b3d cube_gespiegelt.b3d fence_gespiegelt.csv signal_zurueck.b3d
  expect_made "README (English)" "$work/home-en" b3d-examples b3d-mirrored \
    signal_mirrored.b3d cube_mirrored.b3d fence_mirrored.csv signal_back.b3d
  grep -q 'fence_gespiegelt.png' "$work/home-de/b3d-beispiele/fence_gespiegelt.csv" ||
    fail "README (German): the mirrored fence does not load the mirrored texture"
  if has_imagemagick; then
    [ -s "$work/home-de/b3d-beispiele/fence_gespiegelt.png" ] || fail "README (German): no mirrored texture"
    [ -s "$work/home-en/b3d-examples/fence_mirrored.png" ] || fail "README (English): no mirrored texture"
  else
    lacks "ImageMagick (convert), for the mirrored texture"
  fi
  manual_page_blocks "$source_dir/doc/b3d-mirror.de.1" "$work/page-de"
  manual_page_blocks "$source_dir/doc/b3d-mirror.1" "$work/page-en"
  [ -e "$work/page-de/001" ] || fail "the German manual page shows no example"
  [ -e "$work/page-en/001" ] || fail "the English manual page shows no example"
  # Each manual page's examples, after that language's README, with the
  # program where the README installed it.
  run_document "b3d-mirror.de.1" "$work/page-de" "$work/home-de" "$work/home-de/.local/bin:/usr/bin:/bin"
  run_document "b3d-mirror.1" "$work/page-en" "$work/home-en" "$work/home-en/.local/bin:/usr/bin:/bin"
}

# The manual pages' examples as shown, with the package installed: the
# examples copied from where the package put them, the program on the
# system's PATH.
installed() {
  [ -d /usr/share/doc/b3d-mirror/examples ] || { fail "no package installed"; return; }
  manual_page_blocks "$source_dir/doc/b3d-mirror.de.1" "$work/page-de"
  manual_page_blocks "$source_dir/doc/b3d-mirror.1" "$work/page-en"
  run_document "b3d-mirror.de.1 (installed)" "$work/page-de" "$work/home-de"
  run_document "b3d-mirror.1 (installed)" "$work/page-en" "$work/home-en"
  [ -s "$work/home-de/b3d-beispiele/signal_gespiegelt.b3d" ] ||
    fail "b3d-mirror.de.1 (installed): its first example made nothing"
}

liesmich() {
  local wine_run=$4 linux_program=$5 page=$source_dir/doc/LIESMICH-windows.txt
  flatten < "$page" > "$work/liesmich.txt"
  "$wine_run" "$program" --help | tr -d '\r' | help_texts > "$work/help"
  [ -s "$work/help" ] || fail "no texts found in the Windows --help"
  expect_in "LIESMICH (the --help)" "$work/liesmich.txt" < "$work/help"
  "$wine_run" "$program" < /dev/null 2>&1 >/dev/null | tr -d '\r' | sed 's/^b3d-mirror: //' > "$work/lines"
  [ -s "$work/lines" ] || fail "no line from the Windows program without a console"
  failure_texts >> "$work/lines"
  for arguments in "a b c" "-x"; do
    # shellcheck disable=SC2086
    "$wine_run" "$program" $arguments 2>&1 >/dev/null | tr -d '\r' | head -n 1 |
      sed 's/^b3d-mirror: //; s/: -x$//' >> "$work/lines"
  done
  expect_in "LIESMICH (the failure lines)" "$work/liesmich.txt" < "$work/lines"
  liesmich_batch_file "$page" "$wine_run"
}

# LIESMICH's batch file, run by Wine's cmd beside the program and the
# examples as the zip holds them: every object mirrored as the Linux
# program mirrors it, every other file copied.
liesmich_batch_file() {  # liesmich_batch_file PAGE WINE_RUN
  local here=$work/batch example name
  mkdir -p "$here/examples"
  awk '/^    @echo off/ { f = 1 } f { print substr($0, 5) } f && /^    b3d-mirror %1/ { exit }' "$1" |
    sed 's/$/\r/' > "$here/spiegeln.cmd"
  [ -s "$here/spiegeln.cmd" ] || { fail "LIESMICH shows no batch file"; return; }
  cp "$program" "$here/b3d-mirror.exe"
  cp "$source_dir"/examples/* "$here/examples/"
  cp "$source_dir/examples/cube.b3d" "$here/examples/GROSS.B3D"
  # The Wine user (nobody when run as root) must write there.
  if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$work" "$here"; fi
  (cd "$here" && "$2" --cmd spiegeln.cmd > out 2>&1) || fail "LIESMICH's batch file fails: $(cat "$here/out")"
  for example in "$here"/examples/*; do
    name=$(basename "$example")
    case "$name" in
      *.[bB]3[dD] | *.[cC][sS][vV] | *.[aA][nN][iI][mM][aA][tT][eE][dD])
        "$linux_program" "$example" "$here/expected" >/dev/null 2>&1
        cmp -s "$here/expected" "$here/gespiegelt/$name" || fail "LIESMICH's batch file did not mirror $name" ;;
      *) cmp -s "$example" "$here/gespiegelt/$name" || fail "LIESMICH's batch file did not copy $name" ;;
    esac
  done
}

case "$mode" in
  manual-pages) manual_pages ;;
  readme) readme ;;
  liesmich) liesmich "$@" ;;
  installed) installed ;;
  *) echo "documents_test.sh: no mode $mode" >&2; exit 2 ;;
esac
[ $failures -eq 0 ] || exit 1
[ -z "$lacking" ] || exit 77
echo "documents test ($mode): every text found, every command ran"
