# The two commands of the README. Both install what is missing first, so they work on a fresh
# Debian machine as they stand.
JOBS ?= $(shell nproc)
FRAMES ?= 600

.PHONY: play test deps build-release build-debug bench bench-smoke clean web web-serve test-web screenshots fuzz drill soak deb test-deb chaos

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

# Every benchmark once, as briefly as it can run: a benchmark that no longer loads or crashes fails
# here rather than when someone next wants its figure. The window's benchmark uses the offscreen
# driver, so it runs without a display.
bench-smoke: build-release
	cmake --build --preset release -j $(JOBS) --target tidewick_bench
	SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/release/tidewick_bench --benchmark_min_time=0.001 >build/release/bench-smoke.txt
	@echo "bench-smoke: every benchmark ran (figures in build/release/bench-smoke.txt)"

clean:
	rm -rf build

# The Debian package build/deb/tidewick_<version>_amd64.deb, its desktop entry and metainfo
# validated; test-deb installs it into a clean Debian 12 root, plays level 1 there and removes it
# (as root; the root is made once and kept in ~/.cache/tidewick).
deb:
	@scripts/package/build-deb

test-deb: deb
	@scripts/package/clean-install-test

# Key moments of an autopilot run in the window, as PNG files in docs/screenshots/.
screenshots: build-release
	@scripts/screenshots build/release/tidewick docs/screenshots

# The browser build (WebAssembly and WebGL2) in build/web/, its server for a phone on the same
# network, and its test in headless Chromium. The first `make web` installs emscripten and Chromium
# and builds the libraries (about five minutes); later ones take seconds.
WEB_PORT ?= 8080

web:
	@scripts/web/build

web-serve: web
	node web/serve.mjs build/web --host 0.0.0.0 --port $(WEB_PORT)

test-web: web
	@scripts/web/test

# Every fuzz target for FUZZ_SECONDS (default 60) each, seeded from assets/, in build/fuzz (clang).
# scripts/fuzz-smoke is the short pass of the same for CI.
FUZZ_SECONDS ?= 60

fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

# Careless players, SESSIONS of them (default 1000) on every core: random taps, holds, releases
# and drags from random stored upgrades, every frame checked from inside the game (--check). A
# failing session is kept in build/chaos/failures/ as its --input file and starting store.
SESSIONS ?= 1000

chaos: build-release
	@scripts/chaos --sessions $(SESSIONS) --program build/release/tidewick

# Hundreds of kill -9 of the autopilot while it stores progress; every store must stay intact and
# keep every level reported written (KILLS, default 300).
KILLS ?= 300

drill: build-release
	@TIDEWICK=build/release/tidewick scripts/kill-drill --kills $(KILLS)

# The address and undefined-behaviour build of the autopilot for SOAK_LEVELS levels (default 50):
# fails on any sanitizer report or on memory that grows level after level.
SOAK_LEVELS ?= 50

soak: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS) --target tidewick
	@TIDEWICK=build/asan/tidewick scripts/soak --levels $(SOAK_LEVELS)

# The lane step of our engine against the same lane in Godot 3 (installs godot3-server when it is
# missing), LANE_REPEATS interleaved runs of each LANE_COINS count; not part of CI.
LANE_COINS ?= 400 1600 6400
LANE_REPEATS ?= 5

.PHONY: bench-peers
bench-peers: deps
	@JOBS=$(JOBS) bench/peers/run-lane --repeats $(LANE_REPEATS) $(LANE_COINS)

# What the window really plays: a short autopilot run in the window (SDL's offscreen driver where
# there is no display) with OpenAL Soft writing its mix to build/audio-check/mix.wav, then the table
# of when each sound starts, at what pitch and level, whether the mix clips, and its longest
# silence (AUDIO_LEVELS, default 1). Fails on clipping, on a pitch that breaks the audio table's
# rules, or on a silence of more than 3 s within the run.
AUDIO_LEVELS ?= 1

.PHONY: audio-check
audio-check: build-release
	@python3 tools/audio_capture.py capture --tidewick build/release/tidewick --levels $(AUDIO_LEVELS) --out build/audio-check

# The balance lab: SESSIONS sessions of each player in PLAYERS (the autopilot through LEVELS levels
# from a first launch, careless players from a first launch) with distinct seeds on every core,
# gathered into build/lab/<LAB_NAME>/index.html with its plots (default name: time and commit).
# BASE=<git revision or asset folder> plays the same seeds on that tuning too and draws both;
# RUNNER=slurm submits the sessions as a Slurm array job instead. test-lab-slurm runs a small lab
# through a one-node cluster it starts on this machine (skips where Slurm cannot start).
LEVELS ?= 10
PLAYERS ?= autopilot,careless
RUNNER ?= local

.PHONY: lab test-lab-slurm
lab: build-release
	@scripts/lab/install-deps $(if $(filter slurm,$(RUNNER)),--slurm)
	@scripts/lab/run --sessions $(SESSIONS) --levels $(LEVELS) --players $(PLAYERS) \
		--runner $(RUNNER) $(if $(BASE),--base $(BASE)) $(if $(LAB_NAME),--name $(LAB_NAME))

test-lab-slurm: build-release
	@scripts/lab/install-deps --slurm
	@scripts/lab/test-slurm
