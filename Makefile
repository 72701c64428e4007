# make test   installs what is missing, builds everything and runs every test
# make run    builds zel_vazu.exe and runs it under Wine in a demo folder
# make bench  installs the peers, builds the benchmarks and times a change against them
JOBS ?= $(shell nproc)

.PHONY: test unit native setup clean windows e2e run bench

setup:
	scripts/setup

native: setup
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

unit: native
	ctest --preset native -j $(JOBS)

# The Windows program and the end-to-end test driver, cross-compiled with MinGW-w64.
windows:
	scripts/setup windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# zel_vazu.exe under Wine in Xvfb, driven by tests/e2e/driver (screenshots in build/e2e/<scenario>/).
e2e: windows
	tests/e2e/run

run: windows
	scripts/run-demo

test: unit e2e

clean:
	rm -rf build

bench:
	scripts/setup bench
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/bench -j $(JOBS) --target zel_change_once zel_bench_gen zel_bench
	bench/compare.sh build/bench
