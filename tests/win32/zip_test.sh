#!/bin/sh
# The Windows zip as a user unpacks it:
#   zip_test.sh BUILD_FOLDER SOURCE_FOLDER ZIP_FOLDER_NAME
# The program, the README with UTF-8's byte-order mark and CR LF line ends,
# the licence, and every example object byte for byte.
set -eu
build=$1
source=$2
name=$3
cmake --build "$build" --target windows-zip >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cmake -E tar xf "$build/$name.zip"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
[ -f "$name/b3d-mirror.exe" ] || fail "no b3d-mirror.exe"
[ -f "$name/LICENSE.txt" ] || fail "no LICENSE.txt"
[ "$(head -c 3 "$name/LIESMICH.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "LIESMICH.txt does not begin with the byte-order mark"
tail -c +4 "$name/LIESMICH.txt" | tr -d '\r' | cmp -s - "$source/doc/LIESMICH-windows.txt" ||
  fail "LIESMICH.txt is not the README's text"
[ "$(grep -c "$(printf '\r')\$" "$name/LIESMICH.txt")" = "$(wc -l < "$name/LIESMICH.txt")" ] ||
  fail "LIESMICH.txt has a line end other than CR LF"
count=0
for example in "$source"/examples/*; do
  count=$((count + 1))
  cmp -s "$example" "$name/examples/$(basename "$example")" || fail "$(basename "$example") differs"
done
[ "$count" -gt 0 ] || fail "no examples in the source tree"
[ "$(ls "$name/examples" | wc -l)" = "$count" ] || fail "the zip's examples are not the tree's"
[ "$failures" -eq 0 ]
