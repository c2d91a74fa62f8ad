# make run    install what is missing, build, start Korvane
# make test   install what is missing, build, run the whole test suite
# make bench  install what is missing, build optimised, run the benchmarks

PRESET ?= dev
BIN := build/$(PRESET)/bin

.PHONY: deps configure build run test bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

run: build
	@$(BIN)/korvane

test: build
	@ctest --preset $(PRESET)

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@scripts/run-benchmarks build/release/bin

clean:
	rm -rf build
