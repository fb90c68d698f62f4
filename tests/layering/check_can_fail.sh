#!/bin/sh
# The layering check passes on a tree that keeps the rules, with every
# allowed arrow in it, and fails, naming the line, on the same tree with one
# include that breaks them: each arrow the picture does not draw.
#   usage: check_can_fail.sh LAYERING_TEST
check=${1:?usage: check_can_fail.sh LAYERING_TEST}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for part in text mirror host files console app; do mkdir -p "$tree/$part"; done
# folder, then the part it includes
while read -r folder part; do
  echo "#include \"$part/x.h\"" >> "$tree/$folder/ok.cc"
done <<'ALLOWED'
mirror text
host text
files host
files text
console files
console host
console text
app mirror
app files
app console
app host
app text
ALLOWED
sh "$check" "$tree" || { echo "a tree that keeps the rules fails"; exit 1; }
failed=0
while read -r folder include; do
  echo "#include $include" > "$tree/$folder/wrong.cc"
  out=$(sh "$check" "$tree")
  status=$?
  rm "$tree/$folder/wrong.cc"
  if [ "$status" -ne 1 ]; then
    echo "$folder/ including $include gives status $status, not 1"
    failed=1
  elif ! echo "$out" | grep -qF "$folder/wrong.cc:1:#include $include"; then
    echo "$folder/ including $include is not named: $out"
    failed=1
  fi
done <<'BROKEN'
text "host/x.h"
text "mirror/x.h"
mirror "host/x.h"
mirror "files/x.h"
host "files/x.h"
host "console/x.h"
host "mirror/x.h"
files "console/x.h"
files "mirror/x.h"
files "app/x.h"
console "mirror/x.h"
console "app/x.h"
mirror <app/x.h>
app "utf8.h"
BROKEN
exit $failed
