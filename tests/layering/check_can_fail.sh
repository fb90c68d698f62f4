#!/bin/sh
# The layering check fails, naming the line, on a tree where mirror/
# includes the host, and passes on the same tree without that line.
#   usage: check_can_fail.sh LAYERING_TEST
check=${1:?usage: check_can_fail.sh LAYERING_TEST}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/text" "$tree/mirror" "$tree/host" "$tree/files" "$tree/console"
echo '#include "text/line_text.h"' > "$tree/mirror/ok.cc"
sh "$check" "$tree" || { echo "a tree that keeps the rules fails"; exit 1; }
echo '#include "host/file_host.h"' > "$tree/mirror/wrong.cc"
out=$(sh "$check" "$tree")
status=$?
[ "$status" -eq 1 ] || { echo "a broken rule gives status $status, not 1"; exit 1; }
echo "$out" | grep -q 'mirror/wrong.cc:1:#include "host/file_host.h"' || { echo "the line is not named: $out"; exit 1; }
