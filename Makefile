# `make run` builds and starts the app; `make test` installs what is missing, builds and runs every test;
# `make package` builds the Debian package into $(BUILD)/package.
# One variable picks the preset; its build folder follows (CMakePresets.json: build/<preset>).
PRESET ?= dev
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test package bench clean

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what it runs: the app, and the daemon the app installs from the build tree.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ovra ovra-helper
	@$(BUILD)/src/app/ovra $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: build
	@cd $(BUILD) && cpack -G DEB -B package

bench: setup
	@cmake --preset release -DOVRA_BUILD_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)

clean:
	@rm -rf build
