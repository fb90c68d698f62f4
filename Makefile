# Thin wrapper around CMake. `make run` builds and starts the program,
# `make test` builds and runs every test, plain and under the sanitizers.
# run, install and package need only the build tools; test, bench and
# package-test need the test tools as well. tools/install-deps.sh installs
# whichever group is missing.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-windows
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# make's own "Entering directory" lines, here and in the build tool's
# makefiles below, say nothing a reader needs.
MAKEFLAGS += --no-print-directory

DEPS = sh tools/install-deps.sh
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
# The Windows program, cross-built with MinGW-w64; its tests run under Wine
# and compare it with the Linux program.
CONFIGURE_WINDOWS = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DB3D_LINUX_PROGRAM=$(abspath $(BUILD))/b3d-mirror

.PHONY: all deps deps-build deps-test deps-windows deps-windows-test build build-tests run test test-plain test-sanitize windows windows-tests test-windows bench install package package-test clean
# The targets share one build folder: one step at a time.
.NOTPARALLEL:

all: build

deps-build:
	@$(DEPS) build

deps-test:
	@$(DEPS) build test

deps-windows:
	@$(DEPS) windows

deps-windows-test:
	@$(DEPS) build test windows windows-test

deps: deps-test

# A build folder that nothing has configured yet is set up without the tests;
# build-tests turns them on.
build: deps-build
	@test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DB3D_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-tests: deps-test
	@grep -qx 'B3D_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || $(CONFIGURE) -DB3D_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

$(SANITIZE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DB3D_SANITIZE=ON

# For a person at the terminal: the program's own report is the last word.
# Its failure is not turned into make's "Error" line, and a Ctrl-C, which
# reaches make and this shell too, ends them without a line of their own.
# Scripts call the program itself, for its exit status.
run: build
	@trap : INT; $(BUILD)/b3d-mirror || true

test-plain: build-tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps-test $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

windows: deps-windows
	@test -f $(WINDOWS_BUILD)/CMakeCache.txt || $(CONFIGURE_WINDOWS) -DB3D_TESTS=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target b3d-mirror

windows-tests: deps-windows-test
	@grep -qx 'B3D_TESTS:BOOL=ON' $(WINDOWS_BUILD)/CMakeCache.txt 2>/dev/null || $(CONFIGURE_WINDOWS) -DB3D_TESTS=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Wine prefix is made, and a wineserver started, once before the tests.
test-windows: build windows-tests
	sh tools/wine-run.sh --prepare
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

test: test-plain test-sanitize test-windows

bench: build-tests
	bash tools/bench.sh $(BUILD)/b3d-mirror $(BUILD)/tests

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, and the zip for Windows.
package: build windows
	cd $(BUILD) && cpack -G DEB
	cmake --build $(WINDOWS_BUILD) --target windows-zip

# Installs the package on this machine, checks it with lintian, tries it and
# removes it (root only).
package-test: build-tests package
	@$(DEPS) package-check
	bash tools/check-package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD)
