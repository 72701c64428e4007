# make test   installs what is missing, builds everything and runs every test (format, native, sanitizers, brief fuzzing)
# make fuzz   the fuzzing campaign (FUZZ_SECONDS more for each target short of 10 million executions); make crash-test, make longrun, make longrun-desk: the longer robustness runs
# make run    builds zel_vazu.exe (64-bit) and runs it under Wine in a demo folder
# make bench  installs the peers, builds the benchmarks and the exe, and times a change against them
# make dist   builds both exes and writes the release zips with the user guide into dist/
JOBS ?= $(shell nproc)

.PHONY: test format format-check unit native setup clean windows e2e win32-crash run bench sanitize fuzz fuzz-build fuzz-ci fuzz-merge fuzz-status fuzz-coverage crash-test \
        longrun longrun-desk dist dist-check guide-pictures guide-shot

setup:
	scripts/setup

native: setup
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

# The sources against .clang-format: `make format-check` lists what differs, `make format` mends it.
format-check: setup
	scripts/format

format:
	scripts/format --fix

unit: native
	ctest --preset native -j $(JOBS)

# The unit tests again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer. The
# crash trials run in the native build only: a process killed by SIGKILL reports nothing anyway.
SANITIZER_ENV = $(shell grep -v '^\#' scripts/sanitizer-options)

sanitize: setup
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	$(SANITIZER_ENV) ctest --preset sanitize -j $(JOBS) -E crash_safety

# libFuzzer targets, built with clang in build/fuzz (the `fuzz` preset) over the exe's picture
# libraries built from the same sources and instrumented (scripts/fuzz-codecs), run by scripts/fuzz.
# `make fuzz` is the campaign: each target that has not yet run FUZZ_GOAL executions runs FUZZ_SECONDS
# more, JOBS at a time and WORKERS fuzzers each (1), on a working corpus in build/fuzz/corpus/<target>
# begun from the checked-in fuzz/corpus/<target>, with the test pictures as seeds; fuzz/campaign.tsv
# counts the executions across runs (`make fuzz-status`), and what a run finds goes to
# build/fuzz/artifacts/<target>/ (keep a crashing input in fuzz/regressions/<target>/ once fixed).
# `make fuzz-merge` adds to the checked-in corpus, merged to a minimal set, only the inputs that
# reach code the seeds and the corpus do not. `make fuzz-coverage` reports the lines the seeds and
# corpora reach, in the program's files and the libraries'. `make fuzz-ci` replays every regression
# and runs each target for FUZZ_CI_SECONDS on a copy.
FUZZ_SECONDS ?= 3600
FUZZ_CI_SECONDS ?= 10

fuzz-build:
	scripts/setup fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	scripts/fuzz run $(FUZZ_SECONDS)

fuzz-merge: fuzz-build
	scripts/fuzz merge

fuzz-status:
	scripts/fuzz status

fuzz-coverage:
	scripts/setup fuzz
	cmake --preset fuzz-coverage >/dev/null
	cmake --build --preset fuzz-coverage -j $(JOBS)
	scripts/fuzz coverage

fuzz-ci: fuzz-build
	scripts/fuzz ci $(FUZZ_CI_SECONDS)

# Crash safety with more trials than the unit run's 150 and the Windows run's 300: the POSIX writer
# natively, the Windows writer (win32_files.cpp as the exes have it) under Wine.
CRASH_TRIALS ?= 1000
crash-test: native windows
	build/native/tests/crash/save_loop --drive $(CRASH_TRIALS)
	tests/crash/win32/run $(CRASH_TRIALS) build/windows
	tests/crash/win32/run $(CRASH_TRIALS) build/windows32

# The Windows file writer killed at random instants under Wine, and a file held open while saving.
win32-crash: windows
	tests/crash/win32/run 300 build/windows
	tests/crash/win32/run 300 build/windows32

# The long run over four simulated weeks (the unit runs do one), under the sanitizers.
LONGRUN_TICKS ?= 2419200
longrun: sanitize
	$(SANITIZER_ENV) ZEL_LONGRUN_TICKS=$(LONGRUN_TICKS) build/sanitize/tests/unit/unit_tests --gtest_filter='LongRun.*'

# 300 changes of the 64-bit exe on a desk of two monitors with display changes among them, its
# handles and memory counted (minutes; make test runs the one-monitor long run only).
longrun-desk: windows
	tests/e2e/run --build build/windows robust_longrun_monitors_2

# The Windows program and the end-to-end test driver, cross-compiled with MinGW-w64: 64-bit (the
# product, build/windows) and 32-bit (build/windows32), each with the notices of the libraries it
# holds beside it. The picture libraries are built from Debian's source packages once per
# architecture into build/codecs/ (scripts/windows-codecs; the configure step would do it too).
# CODECS=DIR takes them from DIR/x86_64 and DIR/i686 instead (another tree's build/codecs). Each exe's
# embedded manifest must name its own architecture (scripts/check-manifest).
CODECS ?=
windows:
	scripts/setup windows
ifeq ($(CODECS),)
	JOBS=$(JOBS) scripts/windows-codecs x86_64
	JOBS=$(JOBS) scripts/windows-codecs i686
endif
	cmake --preset windows $(if $(CODECS),-DZEL_CODECS_DIR=$(abspath $(CODECS))/x86_64) >/dev/null
	cmake --build --preset windows -j $(JOBS)
	cmake --preset windows32 $(if $(CODECS),-DZEL_CODECS_DIR=$(abspath $(CODECS))/i686) >/dev/null
	cmake --build --preset windows32 -j $(JOBS)
	scripts/check-manifest build/windows/zel_vazu.exe build/windows32/zel_vazu.exe

# zel_vazu.exe under Wine in Xvfb, driven by tests/e2e/driver (screenshots in
# build/e2e/<arch>/<scenario>/): the 64-bit exe everywhere, the 32-bit one where the machine runs
# 32-bit code (elsewhere one line says it was skipped; ZEL_NO_WINE32=1 pretends so).
e2e: windows
	tests/e2e/run

run: windows
	scripts/run-demo

test: format-check unit sanitize fuzz-ci e2e win32-crash dist-check

# The release: dist/zel_vazu-VERSION-win64.zip and -win32.zip (the exe, the user guide as one page,
# the libraries' notices) and dist/SHA256SUMS. The same commit gives the same bytes (scripts/dist).
dist: windows
	scripts/setup dist
	scripts/dist

# Two clones of the current commit (uncommitted changes are not in them) built with `make dist` a
# day apart on a fake clock, in different folders, must give identical zips; then the unpacked
# 64-bit exe is run under Wine: its first start and one change (scripts/dist-check).
dist-check:
	scripts/setup windows dist
	JOBS=$(JOBS) scripts/dist-check

# The guide's pictures (docs/guide/img/), taken from the 64-bit exe under Wine at 100 % and 200 % and on
# two monitors.
guide-pictures: windows
	scripts/setup guide
	scripts/guide-pictures

# A look at the guide page in headless Chromium at 360 and 1280 px: build/guide/guide-page-WIDTH.png.
guide-shot:
	scripts/setup guide
	scripts/guide-shot

clean:
	rm -rf build

# The comparison includes zel_vazu.exe (64-bit) under Wine, so the Windows build comes first.
bench: windows
	scripts/setup bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	bench/compare.sh build/bench
