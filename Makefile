# make run   - install what is missing, build, convert the bundled example
# make test  - install what is missing, build, run every test
BUILD ?= build
JOBS  ?= $(shell nproc)
CLI    = $(BUILD)/cli/marlquin-cli
EXAMPLE = examples/figure.obj

.PHONY: all deps configure build run test bench sanitize clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(CLI) info $(EXAMPLE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMARLQUIN_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize
