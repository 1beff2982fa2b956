# `make run` starts the app; `make test` installs what is missing, builds and runs every test.
BUILD ?= build/dev
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench clean

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset dev >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/app/ovra $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: setup
	@cmake --preset release -DOVRA_BUILD_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)

clean:
	@rm -rf build
