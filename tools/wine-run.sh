#!/bin/sh
# Runs a Windows program under Wine, for the tests:
#   tools/wine-run.sh PROGRAM.exe ARGS...   runs it, with its exit code
#   tools/wine-run.sh --prepare             makes the prefix, starts a server
#   tools/wine-run.sh --cmd COMMAND         runs a command line of Windows'
#                                           cmd in the caller's folder
# Wine's own launcher is called directly and its debug output is off, so
# that nothing but the program's output appears. As root the program runs as
# the user nobody: for root, Wine lets every file be written, and the tests
# need permissions that can fail. The prefix is made once, in a folder of
# that user's, and a wineserver kept running while the tests go on.
set -e
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=/usr/lib/wine/wineserver
if [ "$(id -u)" -eq 0 ]; then
  uid=65534
  as_user="setpriv --reuid=$uid --regid=$uid --clear-groups"
else
  uid=$(id -u)
  as_user=""
fi
# B3D_WINE_HOME: another prefix, with a wineserver of its own.
home=${B3D_WINE_HOME:-/tmp/b3d-wine-$uid}
mkdir -p "$home"
[ "$uid" = "$(id -u)" ] || chown "$uid:$uid" "$home"

in_wine() {
  # shellcheck disable=SC2086
  $as_user env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" WINEPREFIX="$home/prefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 "$@"
}

prepare() {
  # One at a time: two Wines making one prefix spoil it.
  exec 9>"$home.lock"
  flock 9
  if [ ! -f "$home/prefix/system.reg" ]; then
    in_wine "$wine" wineboot -i >/dev/null 2>&1 || true
  fi
  in_wine "$server" -p 300 >/dev/null 2>&1 || true
  # The first program of a new server starts Wine's services, which live on
  # with that program's standard handles: let it be one whose handles lead
  # nowhere, or a pipe that waits for the test's output never ends.
  in_wine "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
  flock -u 9
}

server_running() { pgrep -u "$uid" wineserver >/dev/null 2>&1; }

if [ "$1" = "--prepare" ]; then
  prepare
  exit 0
fi
[ -f "$home/prefix/system.reg" ] && server_running || prepare
if [ "$1" = "--cmd" ]; then
  shift
  in_wine "$wine" cmd /c "$@"
  exit $?
fi

# The program is copied where that user can reach it; it runs in a folder
# of its own that the user may write to, unless B3D_WINE_HERE is set: then
# the caller's folder is one. Names on Unix are UTF-8 to Wine.
program="$1"
shift
# A Ctrl-C typed on the terminal reaches the whole foreground group: it is
# the program's to act on, and this script only waits for its end.
trap : INT
if [ -n "$as_user" ]; then
  run=$(mktemp -d "$home/run.XXXXXX")
  cp "$program" "$run/"
  chown -R "$uid:$uid" "$run"
  program="$run/$(basename "$program")"
  [ -n "$B3D_WINE_HERE" ] || cd "$run"
  status=0
  in_wine "$wine" "$program" "$@" || status=$?
  rm -rf "$run"
  exit $status
fi
in_wine "$wine" "$program" "$@"
