# make test   installs what is missing, builds everything and runs every test
# make run    builds zel_vazu.exe and runs it under Wine in a demo folder
JOBS ?= $(shell nproc)

.PHONY: test unit native setup clean

setup:
	scripts/setup

native: setup
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

unit: native
	ctest --preset native -j $(JOBS)

test: unit

clean:
	rm -rf build
