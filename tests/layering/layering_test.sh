#!/bin/sh
# Which part of src/ may include which, so that dependencies point one way.
# These are the arrows of the picture in doc/DESIGN.md, and no more: text at
# the bottom, which every part may use; mirror and the host on text alone;
# files on the host; the console on files and the host; app on all of them.
#   usage: layering_test.sh SRC_DIR
# Every include line that breaks a rule is printed, and the test fails: an
# include of a part not named after its folder below, and an include in
# quotes of anything that is not a part.
set -u
src=${1:?usage: layering_test.sh SRC_DIR}
parts="text mirror host files console app"

failed=0
# folder, then the parts it may include besides itself
while read -r folder allowed; do
  if [ ! -d "$src/$folder" ]; then
    echo "no folder $src/$folder"
    failed=1
    continue
  fi
  for part in $parts; do
    case " $folder $allowed " in *" $part "*) continue ;; esac
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$part/" "$src/$folder")
    if [ -n "$hits" ]; then
      echo "$folder/ must not include $part/:"
      echo "$hits"
      failed=1
    fi
  done
  known=$(echo "$parts" | tr ' ' '|')
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"" "$src/$folder" |
         grep -vE "#[[:space:]]*include[[:space:]]*\"($known)/")
  if [ -n "$hits" ]; then
    echo "$folder/ includes in quotes what is no part:"
    echo "$hits"
    failed=1
  fi
done <<'RULES'
text
mirror   text
host     text
files    host text
console  files host text
app      mirror files console host text
RULES
exit $failed
