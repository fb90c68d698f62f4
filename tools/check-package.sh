#!/usr/bin/env bash
# Checks the Debian package with lintian, installs it on this machine, reads
# both manual pages, mirrors the installed examples with the installed
# program, runs the pages' examples, and removes the package again. Needs
# root.
#   usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
work=$(mktemp -d)
installed=""
cleanup() {
  rm -rf "$work"
  [ -z "$installed" ] || apt-get remove -y -qq b3d-mirror >/dev/null 2>&1 || true
}
trap cleanup EXIT
fail() { echo "package check: $*" >&2; exit 1; }

debs=("$build"/b3d-mirror_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $build, found: ${debs[*]}"
deb=${debs[0]}

# lintian: an error or a warning fails. What is left is shown, the tags the
# package overrides too (they would count as failures in the first run).
if ! lintian --fail-on error,warning --display-info "$deb" > "$work/lintian" 2>&1; then
  cat "$work/lintian" >&2
  fail "lintian rejects $(basename "$deb")"
fi
lintian --display-info --show-overrides "$deb" 2>&1 | grep -v 'running with root privileges' | sed 's/^/lintian: /' || true

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
installed=yes
[ "$(command -v b3d-mirror)" = /usr/bin/b3d-mirror ] || fail "b3d-mirror is not on PATH"
doc=/usr/share/doc/b3d-mirror
for file in /usr/share/man/man1/b3d-mirror.1.gz /usr/share/man/de/man1/b3d-mirror.1.gz \
            "$doc/copyright" "$doc/changelog.Debian.gz" "$doc/README.md" "$doc/examples/fence.png"; do
  dpkg -L b3d-mirror | grep -qx "$file" || fail "$file is not in the package"
done
ls "$doc"/examples/*.b3d >/dev/null 2>&1 || fail "no b3d example in $doc/examples"
ls "$doc"/examples/*.csv >/dev/null 2>&1 || fail "no CSV example in $doc/examples"
grep -q "MIT" "$doc/copyright" || fail "the copyright file does not name the MIT licence"

# Both pages render without a warning, and man finds the German one for German.
for page in /usr/share/man/man1/b3d-mirror.1.gz /usr/share/man/de/man1/b3d-mirror.1.gz; do
  MANWIDTH=80 man --warnings -l "$page" > "$work/page" 2> "$work/warnings" || fail "man -l $page failed"
  [ ! -s "$work/warnings" ] || fail "man -l $page warns: $(cat "$work/warnings")"
  grep -q "b3d-mirror" "$work/page" || fail "man -l $page shows nothing"
done
[ "$(man -L de -w b3d-mirror)" = /usr/share/man/de/man1/b3d-mirror.1.gz ] || fail "man finds no German page"
[ "$(man -L C -w b3d-mirror)" = /usr/share/man/man1/b3d-mirror.1.gz ] || fail "man finds no English page"

# Each installed example, mirrored twice from the command line, is itself
# again with CR LF line ends (but for a sign written as "+", which the first
# mirror turns into "-" and the second drops).
# The targets keep the example's extension, the format's name.
# An example in UTF-16, and one whose odd cylinder gets a turn (which a
# second mirror turns back with a line of its own), are mirrored once.
for example in "$doc"/examples/*.b3d "$doc"/examples/*.csv; do
  name=$(basename "$example")
  extension=${name##*.}
  b3d-mirror "$example" "$work/once.$extension" || fail "the installed program did not mirror $name"
  if [ "$(head -c 2 "$example" | od -An -tx1 | tr -d ' ')" = fffe ] || grep -qi '^ *cylinder' "$example"; then
    ! cmp -s "$example" "$work/once.$extension" || fail "$name came out unchanged"
    continue
  fi
  b3d-mirror "$work/once.$extension" "$work/twice.$extension" || fail "the installed program did not mirror $name back"
  awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$example" > "$work/expected"
  ! cmp -s "$work/once.$extension" "$work/expected" || fail "$name came out unchanged"
  [ "$(wc -l < "$work/twice.$extension")" = "$(wc -l < "$work/expected")" ] || fail "$name mirrored twice has other lines"
  paste -d $'\001' "$work/expected" "$work/twice.$extension" |
    awk -F $'\001' 'index($1, "+") == 0 && $1 != $2 { print "  " $1 " became " $2; bad = 1 } END { exit bad }' ||
    fail "$name mirrored twice is not itself again"
done
# The dialogue of the installed program, on a pseudo-terminal, with the
# last example.
(cd "$work" && "$build/tests/pty_run" b3d-mirror "once.$extension" "dialogue.$extension" >/dev/null) ||
  fail "the installed program's dialogue did not run"
cmp -s "$work/dialogue.$extension" "$work/twice.$extension" || fail "the dialogue mirrors otherwise than the command line"

# The manual pages' examples, as a reader of the installed pages runs them.
bash "$(dirname "$0")/../tests/documents_test.sh" installed /usr/bin/b3d-mirror "$(dirname "$0")/.." ||
  fail "the manual pages' examples do not run with the package installed"

apt-get remove -y -qq b3d-mirror >/dev/null
installed=""
[ ! -e /usr/bin/b3d-mirror ] || fail "b3d-mirror is still installed"
[ ! -e /usr/share/man/man1/b3d-mirror.1.gz ] || fail "the manual page is still installed"
[ ! -e "$doc" ] || fail "$doc is still there"
echo "package check: lintian accepted, installed, read, ran and removed $(basename "$deb")"
