# GRUM: one command each to run and to test on a fresh Debian 12 machine.
#
#   make run    build, install the plug-in into ~/.vst3 and ~/.lv2, render the default song to out/
#   make test   build and run every test
#
# Also: make deps (Debian packages), make build, make install (system-wide
# under PREFIX, /usr/local unless given; DESTDIR for staging), make deb
# (out/grum_<version>_<arch>.deb), make pictures (the guide's pictures),
# make bench, make sanitize (the engine tests under AddressSanitizer and
# UBSan), make fuzz (the saved state's fuzz loop), make format (our sources
# in the house style of .clang-format), make format-check, make lint
# (clang-tidy's bug checks of .clang-tidy), make clean.

BUILD     ?= build
TYPE      ?= Release
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
OUT       ?= out
PREFIX    ?= /usr/local
DESTDIR   ?=
VERSION   := $(shell grep -o 'GRUM VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

PACKAGES := cmake ninja-build g++ pkg-config juce-modules-source \
            libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev \
            libxinerama-dev libxcursor-dev libxext-dev libgl-dev libpng-dev libjpeg-dev \
            libflac-dev libvorbis-dev libogg-dev libgtest-dev libbenchmark-dev xvfb xauth \
            lilv-utils ccache fonts-dejavu-core mda-lv2 dragonfly-reverb-lv2 calf-plugins \
            jalv jackd2 libjack-jackd2-dev evilwm libqt5x11extras5 \
            clang-format clang-tidy time dpkg-dev lv2-dev sordi

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

ARTEFACTS = $(BUILD)/GRUM_artefacts/$(TYPE)

# Tests that open windows get a virtual display when there is none, with a
# window manager on it, so that plug-in windows can be opened too.
DISPLAY_WRAP := $(shell [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null 2>&1 && echo "xvfb-run -a $(CURDIR)/tests/support/with-window-manager.sh")

.PHONY: all deps configure build run install install-user deb pictures test bench sanitize tsan fuzz format format-check lint clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing: $$missing"; \
	    $(SUDO) apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# For the user who builds: the plug-ins into ~/.vst3 and ~/.lv2 (make run).
install-user: build
	mkdir -p $(HOME)/.vst3 $(HOME)/.lv2
	rm -rf $(HOME)/.vst3/GRUM.vst3 $(HOME)/.lv2/GRUM.lv2
	cp -R $(ARTEFACTS)/VST3/GRUM.vst3 $(HOME)/.vst3/
	cp -R $(ARTEFACTS)/LV2/GRUM.lv2 $(HOME)/.lv2/
	@echo "Installed $(HOME)/.vst3/GRUM.vst3 and $(HOME)/.lv2/GRUM.lv2"

# The default song: 64 bars of seed 126 at 48 kHz, as audio and as MIDI.
SONG = $(OUT)/GRUM_seed126_64takter

run: install-user
	mkdir -p $(OUT)
	$(BUILD)/grum render --seed 126 --bars 64 --sample-rate 48000 --out $(SONG).wav --midi-out $(SONG).mid
	@echo "Wrote $(SONG).wav and $(SONG).mid"

# System-wide: sudo make install (PREFIX=/usr/local by default).
install: build
	tools/package/grum-package.sh install $(ARTEFACTS) $(BUILD)/grum "$(DESTDIR)" $(PREFIX)

# The Debian package: out/grum_<version>_<arch>.deb, installing under /usr.
deb: build
	tools/package/grum-package.sh deb $(ARTEFACTS) $(BUILD)/grum $(OUT) $(VERSION)

# The guide's pictures (docs/pictures), made by the editor itself.
pictures: build
	tools/package/pictures.sh $(BUILD)/grum docs/pictures $(BUILD)/tests/fixtures

test: build
	cd $(BUILD) && $(DISPLAY_WRAP) ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/grum_bench
	$(BUILD)/bench/grum_plugin_bench

# The engine on its own under AddressSanitizer and UBSan.
sanitize: | deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRUM_ENGINE_ONLY=ON \
	    -DGRUM_SANITIZE=ON -DGRUM_BUILD_BENCHMARKS=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# The message thread's operations racing a playing audio thread, under
# ThreadSanitizer (restores of whole states while it plays among them).
tsan: | deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRUM_TSAN=ON -DGRUM_BUILD_BENCHMARKS=OFF
	cmake --build build-tsan -j $(JOBS) --target grum_plugin_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/host/tsan.supp" build-tsan/tests/grum_plugin_tests --gtest_filter='Threads.*'

# The saved state's fuzz loop under AddressSanitizer and UBSan: a million
# seeded mutations of the state corpus through setStateInformation (not part
# of CI; FUZZ_RUNS and FUZZ_SEED to change it).
FUZZ_RUNS ?= 1000000
FUZZ_SEED ?= 1
fuzz: | deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRUM_SANITIZE=ON -DGRUM_FUZZ=ON \
	    -DGRUM_BUILD_BENCHMARKS=OFF
	cmake --build build-fuzz -j $(JOBS) --target grum_state_fuzz
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    build-fuzz/tests/grum_state_fuzz --runs $(FUZZ_RUNS) --seed $(FUZZ_SEED) tests/state/data/corpus

# Our own sources only: the framework lives outside the tree and the generated
# sample table inside the build folder, so neither is listed.
SOURCES = $(shell find src tests tools bench -name '*.h' -o -name '*.cpp' | sort)

format: | deps
	clang-format -i $(SOURCES)

# Fails, listing every place, when a source drifts from .clang-format.
format-check: | deps
	clang-format --dry-run --Werror $(SOURCES)

# clang-tidy over every source of ours that the build compiles (its
# compile_commands.json), with the checks of .clang-tidy; any finding fails.
lint: build
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) '^$(CURDIR)/(src|tests|tools|bench)/'

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
