#!/usr/bin/env bash
# The build follows what the one who configures it asks for: CTest's
# BUILD_TESTING and its older name B3D_TESTS, link-time optimization turned
# off, and a fortify level that the flags already choose.
#   usage: configure_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

configure() {  # configure NAME ARGS...: a tree of its own in $work/NAME
  local name=$1
  shift
  cmake -S "$source_dir" -B "$work/$name" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" \
    > "$work/$name.log" 2>&1 || fail "$name: cmake failed: $(cat "$work/$name.log")"
}
cached() { grep -E "^$2:" "$work/$1/CMakeCache.txt" | cut -d= -f2; }
tests_built() { grep -q 'add_subdirectory\|subdirs("tests")' "$work/$1/CTestTestfile.cmake" 2>/dev/null; }

# Either name turns the tests off, and the other follows.
for name in BUILD_TESTING B3D_TESTS; do
  configure "off-$name" -DCMAKE_BUILD_TYPE=Release -D$name=OFF
  [ "$(cached "off-$name" BUILD_TESTING)" = OFF ] || fail "-D$name=OFF: BUILD_TESTING is not OFF"
  [ "$(cached "off-$name" B3D_TESTS)" = OFF ] || fail "-D$name=OFF: B3D_TESTS is not OFF"
  tests_built "off-$name" && fail "-D$name=OFF: the tests are still built"
done
# A value given later to either name wins over the one cached.
configure off-B3D_TESTS -DBUILD_TESTING=ON
[ "$(cached off-B3D_TESTS B3D_TESTS)" = ON ] || fail "-DBUILD_TESTING=ON after -DB3D_TESTS=OFF is not taken"
configure off-B3D_TESTS -DB3D_TESTS=OFF
[ "$(cached off-B3D_TESTS BUILD_TESTING)" = OFF ] || fail "-DB3D_TESTS=OFF after ON is not taken"

# The commands a release build compiles with.
commands() { cat "$work/$1/compile_commands.json"; }
configure release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
commands release | grep -q -- '-flto' || fail "a release build has no link-time optimization"
commands release | grep -q -- '-D_FORTIFY_SOURCE=2' || fail "a release build is not fortified"

configure no-lto -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF
commands no-lto | grep -q -- '-flto' && fail "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF is not respected"

CXXFLAGS="-O2 -D_FORTIFY_SOURCE=3" configure fortified -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
commands fortified | grep -q -- '-D_FORTIFY_SOURCE=2' && fail "_FORTIFY_SOURCE is set again over the flags' own"
commands fortified | grep -q -- '-D_FORTIFY_SOURCE=3' || fail "the flags' own _FORTIFY_SOURCE is lost"

if [ "$failures" -eq 0 ]; then echo "configure: all passed"; fi
exit $((failures > 0))
