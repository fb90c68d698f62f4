#!/bin/sh
# Which part of src/ may include which, so that dependencies point one way:
# text at the bottom, mirror on text, the host on text alone, files and the
# console on the host, and app on top of them all.
#   usage: layering_test.sh SRC_DIR
# Every include line that breaks a rule is printed, and the test fails.
set -u
src=${1:?usage: layering_test.sh SRC_DIR}

failed=0
# folder, then the parts it must not include
while read -r folder forbidden; do
  if [ ! -d "$src/$folder" ]; then
    echo "no folder $src/$folder"
    failed=1
    continue
  fi
  for part in $forbidden; do
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$part/" "$src/$folder")
    if [ -n "$hits" ]; then
      echo "$folder/ must not include $part/:"
      echo "$hits"
      failed=1
    fi
  done
done <<'RULES'
text     host console files mirror app
mirror   host console files app
host     console files mirror app
files    app
console  app
RULES
exit $failed
