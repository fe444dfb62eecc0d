# The two commands of the contract: `make play` and `make test`.
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: play test build bench fuzz soak embed-check clean bootstrap web web-test

bootstrap:
	@bash scripts/bootstrap

$(BUILD)/release/build.ninja: | bootstrap
	cmake -S . -B $(BUILD)/release $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVINT_TESTS=OFF

build: bootstrap $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS)
	@ln -sf $(BUILD)/release/compile_commands.json compile_commands.json

# Opens the game in a window; on a machine without a display it runs a short headless session instead.
play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/release/app/zelvint; \
	else \
	  bash scripts/play-headless $(BUILD)/release; \
	fi

$(BUILD)/asan/build.ninja: | bootstrap
	cmake -S . -B $(BUILD)/asan $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DZELVINT_SANITIZE=ON -DZELVINT_TESTS=ON

test: bootstrap $(BUILD)/asan/build.ninja
	cmake --build $(BUILD)/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 bash scripts/run-tests $(BUILD)/asan $(JOBS)

$(BUILD)/bench/build.ninja: | bootstrap
	cmake -S . -B $(BUILD)/bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DZELVINT_TESTS=OFF -DZELVINT_BENCH=ON

bench: bootstrap $(BUILD)/bench/build.ninja
	cmake --build $(BUILD)/bench -j $(JOBS)
	bash scripts/run-bench $(BUILD)/bench $(BUILD)/bench-results.json

$(BUILD)/fuzz/build.ninja: | bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZELVINT_TESTS=OFF -DZELVINT_FUZZ=ON -DZELVINT_WERROR=OFF

FUZZ_SECONDS ?= 30
fuzz: bootstrap $(BUILD)/fuzz/build.ninja
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	bash scripts/run-fuzz $(BUILD)/fuzz $(FUZZ_SECONDS)

$(BUILD)/soak/build.ninja: | bootstrap
	cmake -S . -B $(BUILD)/soak $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVINT_SANITIZE=ON \
	  -DZELVINT_TESTS=ON -DZELVINT_SOAK=ON

$(BUILD)/soak-plain/build.ninja: | bootstrap
	cmake -S . -B $(BUILD)/soak-plain $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVINT_TESTS=ON -DZELVINT_SOAK=ON

# The sanitizer run finds memory errors and leaks and checks the game's allocated bytes; the plain
# run checks resident memory, which under the sanitizer also holds the sanitizer's own growth.
soak: bootstrap $(BUILD)/soak/build.ninja $(BUILD)/soak-plain/build.ninja
	cmake --build $(BUILD)/soak -j $(JOBS) --target tests_soak
	cmake --build $(BUILD)/soak-plain -j $(JOBS) --target tests_soak
	cd $(BUILD)/soak-plain && ctest -L soak -V
	cd $(BUILD)/soak && ASAN_OPTIONS=detect_leaks=1 ctest -L soak -V

# A host project that includes ours with add_subdirectory, built with the tests on and off.
embed-check: bootstrap
	JOBS=$(JOBS) bash scripts/embed-check $(BUILD)/embed

# The game as a page (build/web): the browser libraries from Debian's sources (scripts/web-deps,
# cached outside the clone), the resources packed for the page from the desktop build
# (scripts/web-pack), then emscripten's build of the tree.
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: build
	@bash scripts/bootstrap web
	@set -e; prefix=$$(bash scripts/web-deps); packed=$$(bash scripts/web-pack $(BUILD)/release); \
	  $(WEB_ENV) emcmake cmake -S . -B $(BUILD)/web-cmake $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	    -DZELVINT_TESTS=OFF -DZELVINT_WEB_PREFIX="$$prefix" -DZELVINT_WEB_PACKED="$$packed" \
	    -DZELVINT_WEB_GENERATED="$(CURDIR)/$(BUILD)/release/resources" -DZELVINT_WEB_OUT="$(CURDIR)/$(BUILD)/web"
	$(WEB_ENV) cmake --build $(BUILD)/web-cmake -j $(JOBS)

# The page in Debian's Chromium, headless, as a phone (tests/web; playwright-core from npm).
web-test: web
	cd tests/web && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund; }
	node --test --test-reporter=spec tests/web/page.test.mjs

clean:
	rm -rf $(BUILD) compile_commands.json
