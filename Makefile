# `make run` installs what the app needs, builds the app (no tests) and starts it; `make test`
# installs what the tests need besides, builds and runs every test; `make package` builds the
# Debian package into $(BUILD)/package, without the tests.
# One variable picks the preset; its build folder follows (CMakePresets.json: build/<preset>).
# The tests are in the build tree only for the targets that build or run them: after `make run`
# or `make package` the tree holds no tests until the next `make test` or `make build`.
PRESET ?= dev
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup setup-tests configure configure-tests build run test package bench clean

setup:
	@bash scripts/setup app

setup-tests:
	@bash scripts/setup tests

configure: setup
	@cmake --preset $(PRESET) -DOVRA_BUILD_TESTS=OFF >/dev/null

configure-tests: setup-tests
	@cmake --preset $(PRESET) -DOVRA_BUILD_TESTS=ON >/dev/null

build: configure-tests
	@cmake --build $(BUILD) -j $(JOBS)

# Only what it runs: the app, and the daemon the app installs from the build tree.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ovra ovra-helper
	@$(BUILD)/src/app/ovra $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && cpack -G DEB -B package

bench:
	@bash scripts/setup checks
	@cmake --preset release -DOVRA_BUILD_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)

clean:
	@rm -rf build
