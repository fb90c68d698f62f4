#!/usr/bin/env bash
# Installs the Debian package on this machine, runs the installed program on
# a pseudo-terminal, reads its manual page, and removes it again. Needs root.
#   usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
deb=$(ls "$build"/b3d-mirror_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
[ "$(command -v b3d-mirror)" = /usr/bin/b3d-mirror ] || fail "b3d-mirror is not on PATH"
dpkg -L b3d-mirror | grep -qx /usr/share/man/man1/b3d-mirror.1 || fail "no manual page in the package"
if [ -e /usr/share/man/man1/b3d-mirror.1 ]; then
  man -P cat b3d-mirror 2>/dev/null | grep -q "mirror a b3d object" || fail "man b3d-mirror shows nothing"
fi

printf 'vertex 1,2,3\r\nface 1,2,3\r\n' > "$work/in.b3d"
(cd "$work" && "$build/tests/pty_run" b3d-mirror in.b3d out.b3d >/dev/null) || fail "the installed program did not run"
[ "$(od -An -c "$work/out.b3d" | tr -d ' \n')" = 'vertex-1,2,3\r\nface3,2,1\r\n' ] || fail "wrong target"

apt-get remove -y -qq b3d-mirror >/dev/null
! command -v b3d-mirror >/dev/null || fail "b3d-mirror is still installed"
[ ! -e /usr/share/man/man1/b3d-mirror.1 ] || fail "the manual page is still installed"
echo "package check: installed, ran, read and removed $(basename "$deb")"
