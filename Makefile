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

# With a display the game opens its window and runs until it is closed; without one it plays a
# short headless session and prints the developer log.
play: build-release
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		build/release/tidewick --log $(ARGS); \
	else \
		build/release/tidewick --headless --log --frames $(FRAMES) $(ARGS); \
	fi

test: build-debug
	ctest --preset debug -j $(JOBS)

bench: build-release
	cmake --build --preset release -j $(JOBS) --target tidewick_bench
	build/release/tidewick_bench

clean:
	rm -rf build
