# make run    install what is missing, build, start Korvane
# make test   install what is missing, build with every warning an error (preset ci) and run
#             the whole test suite, build it again with clang and check it with clang-tidy
#             (make tidy), then the bounded fuzz runs, then the same suite under the address
#             and undefined-behaviour sanitizers
# make tidy   the clang build with every warning an error (preset ci-clang), and clang-tidy
#             over every source file (.clang-tidy says which checks and why)
# make fuzz   build the fuzz targets (clang) and run each for FUZZ_SECONDS
# make bench  install what is missing, build optimised, run the benchmarks
# make bench-cli  the same, then korvane-cli side by side with the floor and the tools a user
#             would pick instead (installs hyperfine, detox, rename, time); CLI_MILLION=1 adds
#             the folder of 1,000,000 files
# make deb        build the Debian packages korvane and korvane-cli into build/deb/
# make install    build optimised and install for the user in PREFIX (default ~/.local);
#                 installs only the packages that building needs
# make uninstall  remove what make install put in PREFIX; the user's own table stays

PRESET ?= dev
BIN := build/$(PRESET)/bin

FUZZ_SECONDS ?= 60
PREFIX ?= $(HOME)/.local

TIDY_JOBS ?= $(shell nproc)

.PHONY: deps configure build run test tidy sanitize fuzz bench bench-cli deb install uninstall clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

run: build
	@$(BIN)/korvane

# The bounded fuzz runs come before the sanitizer suite, so the run ends with CTest's summary.
# The ci and asan test presets run a failed test once more (CTest's until-pass): a few tests of
# FUSE drivers and network shares (smbnetfs, sshfs) are known to fail now and then on a heavily
# loaded machine and pass alone; a test that fails twice fails the run.
test: deps
	@cmake --preset ci >/dev/null
	@cmake --build --preset ci
	@ctest --preset ci
	@$(MAKE) --no-print-directory tidy
	@$(MAKE) --no-print-directory fuzz
	@$(MAKE) --no-print-directory sanitize

tidy: deps
	@cmake --preset ci-clang >/dev/null
	@cmake --build --preset ci-clang
	@scripts/run-tidy build/ci-clang $(TIDY_JOBS)

sanitize: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@fuzz/run-fuzzers build/fuzz/bin $(FUZZ_SECONDS)

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@scripts/run-benchmarks build/release/bin

bench-cli:
	@scripts/install-deps hyperfine detox rename time python3
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@bench/cli-side-by-side build/release/bin
	@if [ -n "$(CLI_MILLION)" ]; then bench/cli-million build/release/bin; fi

deb:
	@scripts/install-deps --deb
	@scripts/make-deb build/deb

install:
	@scripts/install-deps --build
	@cmake --preset install >/dev/null
	@cmake --build --preset install
	@cmake --install build/install --prefix "$(PREFIX)"
	@scripts/installed-where "$(PREFIX)"

uninstall:
	@scripts/uninstall "$(PREFIX)"

clean:
	rm -rf build
