# The two commands of the README. Both install what is missing first, so they work on a fresh
# Debian machine as they stand.
JOBS ?= $(shell nproc)
FRAMES ?= 600

.PHONY: play test deps build-release build-debug bench clean

deps:
	@scripts/install-deps

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target tidewick

build-debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

play: build-release
	build/release/tidewick --headless --log --frames $(FRAMES) $(ARGS)

test: build-debug
	ctest --preset debug -j $(JOBS)

bench: build-release
	cmake --build --preset release -j $(JOBS) --target tidewick_bench
	build/release/tidewick_bench

clean:
	rm -rf build
