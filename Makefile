# The two commands of the contract: `make play` and `make test`.
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: play test build bench fuzz soak embed-check clean bootstrap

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
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD) compile_commands.json
