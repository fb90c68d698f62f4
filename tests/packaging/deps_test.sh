#!/usr/bin/env bash
# What each make target asks the installer for. Stubs first on the PATH stand
# in for dpkg-query (nothing is installed), apt-get (records what it is asked
# to install) and cmake, cpack and ctest (do nothing, so each target takes a
# moment). Then, on a PATH with no apt-get at all, the build names the tools
# that are missing instead of failing on a command that is not there.
#   usage: deps_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

build_tools="g++ cmake make"
test_tools="libgtest-dev libvterm-dev strace valgrind"

stub() {  # stub DIR NAME BODY
  mkdir -p "$1"
  printf '#!/bin/sh\n%s\n' "$3" > "$1/$2"
  chmod +x "$1/$2"
}
# The stub cmake leaves a program behind, so that make run has one to start.
fake_cmake='mkdir -p "$FAKE_BUILD" && printf "#!/bin/sh\n" > "$FAKE_BUILD/b3d-mirror" && chmod +x "$FAKE_BUILD/b3d-mirror"'
export FAKE_BUILD=$work/build

apt=$work/apt
stub "$apt" dpkg-query 'exit 1'
stub "$apt" apt-get '[ "$1" = install ] && echo "$*" >> "$ASKED"; exit 0'
stub "$apt" sudo 'exec "$@"'
stub "$apt" cmake "$fake_cmake"
stub "$apt" cpack 'exit 0'
stub "$apt" ctest 'exit 0'
export ASKED=$work/asked

run_make() {  # run_make PATH TARGET: make's output in $work/out, its status returned
  rm -rf "$FAKE_BUILD"
  (cd "$source_dir" && PATH=$1 make BUILD="$FAKE_BUILD" \
    SANITIZE_BUILD="$work/build-sanitize" WINDOWS_BUILD="$work/build-windows" PREFIX="$work/prefix" "$2") > "$work/out" 2>&1
}

asks_for() {  # asks_for TARGET YES... -- NO...
  local target=$1 package wanted=yes
  shift
  rm -f "$ASKED"
  run_make "$apt:$PATH" "$target" || { fail "make $target: $(cat "$work/out")"; return; }
  local asked=" $(tr '\n' ' ' < "$ASKED" 2>/dev/null) "
  for package in "$@"; do
    if [ "$package" = -- ]; then wanted=no; continue; fi
    case "$asked" in
      *" $package "*) [ $wanted = yes ] || fail "make $target asks for $package:$asked" ;;
      *) [ $wanted = no ] || fail "make $target does not ask for $package:$asked" ;;
    esac
  done
}

for target in run install package; do
  asks_for $target $build_tools -- $test_tools
done
asks_for test $build_tools $test_tools
asks_for windows g++-mingw-w64-x86-64-posix -- $test_tools wine64

# One line before apt-get's own progress says what is installed and why.
run_make "$apt:$PATH" test
grep -q "^b3d-mirror: installing with apt-get what it takes to build the program, run the tests: g++ cmake make" \
  "$work/out" || fail "make test announces the installation as: $(cat "$work/out")"

# make run ends with the program's own report: no make error line after a
# failure, and none of make's directory lines.
failing_cmake='mkdir -p "$FAKE_BUILD" && printf "#!/bin/sh\necho Runtime error 002 at 0000:0214.\nexit 2\n" > "$FAKE_BUILD/b3d-mirror" && chmod +x "$FAKE_BUILD/b3d-mirror"'
failing=$work/failing
stub "$failing" cmake "$failing_cmake"
run_make "$failing:$apt:$PATH" run || fail "make run fails when the program fails: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "Runtime error 002 at 0000:0214." ] ||
  fail "make run adds to the program's report: $(cat "$work/out")"
! grep -q "directory" "$work/out" || fail "make run prints make's directory lines: $(cat "$work/out")"

# No dpkg and no apt-get: a shell and its basic tools, make and a compiler.
bare=$work/bare
mkdir -p "$bare"
for tool in sh sed make c++ mkdir chmod; do ln -s "$(command -v $tool)" "$bare/$tool"; done
if run_make "$bare" install; then
  fail "make install without cmake succeeded"
fi
grep -q "no apt-get, and these are missing: cmake$" "$work/out" || fail "make install without cmake says: $(cat "$work/out")"
! grep -q "Error 127" "$work/out" || fail "make install without cmake fails on a missing command: $(cat "$work/out")"

# With a cmake, the same machine installs without any test tool, and make
# test names the test tools it lacks.
stub "$bare" cmake "$fake_cmake"
run_make "$bare" install || fail "make install with the build tools alone: $(cat "$work/out")"
if run_make "$bare" test; then
  fail "make test without the test tools succeeded"
fi
grep -q "missing: pkg-config gtest" "$work/out" || fail "make test without the test tools says: $(cat "$work/out")"

[ $failures -eq 0 ] || exit 1
echo "deps test: every target asks for its own group"
