# KORAVI STAGE — the commands of the README, and a few for developers.
#   make run      install what is missing, build, start the game in build/game/
#   make test     install what is missing, build, run every test
#   make install  install the built game under PREFIX (default /usr/local), into DESTDIR if set
#   make package  the Debian package of the build, koravi-stage_VERSION_ARCH.deb, in this folder
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# CI builds treat every warning as an error.
ifeq ($(CI),true)
CMAKE_FLAGS += -DKORAVI_WERROR=ON
endif
SAN_DIR ?= build-asan
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test install package sanitize soak fuzz bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(BUILD_DIR)/game && ../koravi

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The programs in PREFIX/bin, the game data in PREFIX/share/koravi-stage, the desktop entry,
# icons, AppStream metainfo and manual pages; the game finds its data from where it lies.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Made of the build as it is (nothing is built again when it is up to date).
package: build
	@bash scripts/package-deb.sh $(BUILD_DIR) .

# The whole suite again in an AddressSanitizer + UndefinedBehaviorSanitizer build: any
# report fails the test that caused it.
sanitize: deps
	@cmake -S . -B $(SAN_DIR) -DKORAVI_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS)
	cd $(SAN_DIR) && ASAN_OPTIONS=$(SAN_ASAN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 900
SAN_ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1

# Every bundled song in AUTO PLAY, SOAK_PLAYS plays one after another in one running game, in
# the sanitizer build: LeakSanitizer reports any leak at the end, and the test fails when the
# resident memory after the last play is more than 5 % above its baseline.
SOAK_PLAYS ?= 200
soak: deps
	@cmake -S . -B $(SAN_DIR) -DKORAVI_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS) --target soak_test
	cd $(SAN_DIR)/tests && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KORAVI_SOAK_PLAYS=$(SOAK_PLAYS) \
	  ASAN_OPTIONS=$(SAN_ASAN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ./soak_test

# libFuzzer + ASan/UBSan build of every fuzz target (clang); FUZZ_SECONDS each.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKORAVI_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/fuzz_*; do \
	  echo "== $$f"; corpus=fuzz/$$(basename $$f | sed 's/^fuzz_//')/corpus; \
	  mkdir -p build-fuzz/corpus/$$(basename $$f); \
	  $$f -max_total_time=$(FUZZ_SECONDS) build-fuzz/corpus/$$(basename $$f) $$corpus || exit 1; \
	done

# Every benchmark binary in build/bench; each ends with its ratios. Repetitions run in a
# random interleaved order and each ratio takes the medians, so a machine whose load drifts
# during the run skews both sides alike. BENCH_FLAGS= runs each benchmark once.
BENCH_FLAGS ?= --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
bench: build
	@set -e; for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; \
	  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $$b $(BENCH_FLAGS); done

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR) build-fuzz
