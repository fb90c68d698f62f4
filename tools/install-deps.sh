#!/bin/sh
# Installs what a kind of work on b3d-mirror needs, where anything is missing.
#   usage: install-deps.sh GROUP...        e.g.  install-deps.sh build test
#
# A group is one line of the table in `group`: what it is for, after "|" its
# Debian packages, then, after another "|", what shows on a machine without
# apt-get that the group is there:
# commands ("a/b" is either of two) and pkg-config modules ("pc:NAME").
# A new group is a new line.
set -e

group() {
  case "$1" in
    build) echo "build the program | g++ cmake make | c++/g++/clang++ cmake make" ;;
    test) echo "run the tests | pkg-config libgtest-dev libvterm-dev strace util-linux valgrind bc gawk groff-base \
                imagemagick man-db tmux e2fsprogs | pkg-config pc:gtest pc:vterm strace bc gawk groff convert man tmux \
                mkfs.ext4" ;;
    package-check) echo "check the Debian package | lintian man-db | dpkg apt-get lintian man" ;;
    windows) echo "build the Windows program | g++-mingw-w64-x86-64-posix | x86_64-w64-mingw32-g++-posix" ;;
    windows-test) echo "test the Windows program under Wine | googletest wine64 | wine" ;;
    *) return 1 ;;
  esac
}

# The Debian packages of the list that are not installed.
missing_packages() {
  for package in $1; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) || status=""
    [ "$status" = "install ok installed" ] || printf ' %s' "$package"
  done
}

# The commands and pkg-config modules of the list that cannot be found.
missing_tools() {
  for tool in $1; do
    case "$tool" in
      pc:*)
        pkg-config --exists "${tool#pc:}" 2>/dev/null || printf ' %s' "${tool#pc:} (pkg-config module)" ;;
      *)
        found=""
        saved_ifs=$IFS; IFS=/
        for command in $tool; do command -v "$command" >/dev/null 2>&1 && found=yes; done
        IFS=$saved_ifs
        [ -n "$found" ] || printf ' %s' "$(echo "$tool" | sed 's|/| or |g')" ;;
    esac
  done
}

[ $# -gt 0 ] || { echo "usage: install-deps.sh GROUP..." >&2; exit 2; }
purposes=""
packages=""
tools=""
for name in "$@"; do
  line=$(group "$name") || { echo "install-deps.sh: there is no group '$name'" >&2; exit 2; }
  purpose=$(echo "${line%%|*}" | sed 's/ *$//')
  purposes="${purposes:+$purposes, }$purpose"
  line=${line#*|}
  packages="$packages ${line%%|*}"
  tools="$tools ${line#*|}"
done

if command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1; then
  missing=$(missing_packages "$packages")
  [ -z "$missing" ] && exit 0
  if [ "$(id -u)" -eq 0 ]; then
    sudo=""
  elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "b3d-mirror: these Debian packages are missing:$missing" >&2
    echo "b3d-mirror: install them as root (apt-get install$missing), then run make again" >&2
    exit 1
  fi
  # apt-get shows its own progress: on a fresh machine the download is long.
  echo "b3d-mirror: installing with apt-get what it takes to $purposes:$missing"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
  exit 0
fi

missing=$(missing_tools "$tools")
[ -z "$missing" ] && exit 0
echo "b3d-mirror: this machine has no apt-get, and these are missing:$missing" >&2
echo "b3d-mirror: install them with the machine's own package manager, then run make again" >&2
exit 1
