#!/bin/sh
# The manual page renders without a warning (-k: read as UTF-8).
#   usage: manual_page_test.sh PAGE
# Without groff the test cannot do its work: under CI (CI=true) it fails,
# naming what is missing; elsewhere it is skipped (exit 77).
page=${1:?usage: manual_page_test.sh PAGE}
if ! groff --version >/dev/null 2>&1; then
  echo "lacks groff"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
out=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1) || { echo "$out"; exit 1; }
[ -z "$out" ] || { echo "$out"; exit 1; }
