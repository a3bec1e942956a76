# make run   - install what is missing, build, convert and render the bundled example
# make test  - install what is missing, build, run every test
BUILD ?= build
JOBS  ?= $(shell nproc)
CLI    = $(BUILD)/cli/marlquin-cli

.PHONY: all deps configure build run test fuzz bench sanitize screenshots gallery deb deb-check clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# The example is converted in a copy under examples/out/, so the bundled files stay as they are:
# in the default dialect, then in the POV-Ray 3.7 dialect with a rendered picture.
run: build
	@mkdir -p examples/out
	@cp examples/figure.obj examples/figure.mtl examples/uvtest.png examples/Trimap.mcr examples/out/
	$(CLI) info examples/out/figure.obj
	$(CLI) convert -y examples/out/figure.obj
	$(CLI) render -y -t 4 --size 480x640 -o examples/out/figure.png examples/out/figure.obj
	@echo "The picture is examples/out/figure.png"

# The fuzz smoke runs even when a CTest test fails; make then fails with the first failure's status.
test: build
	@status=0; \
	echo "cd $(BUILD) && ctest --output-on-failure -j $(JOBS)"; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=$$?; \
	echo "tools/fuzz.sh --smoke"; \
	tools/fuzz.sh --smoke || { [ $$status -ne 0 ] || status=$$?; }; \
	exit $$status

# The fuzz targets for half an hour each; `tools/fuzz.sh SECONDS` for another length.
fuzz: deps
	tools/fuzz.sh

sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMARLQUIN_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# The README's gallery: a few models rendered with POV-Ray 3.7 into docs/gallery/, with their times.
gallery: build
	tools/gallery.sh $(BUILD)

# The benchmark also needs the peer reader it compares against. BENCHFLAGS=--quick for a short run.
bench:
	@tools/install-deps.sh libtinyobjloader-dev
	@$(MAKE) --no-print-directory build
	bench/run.sh $(BUILD) $(BENCHFLAGS)

# The windows' pictures in docs/screenshots/, taken in an X session of their own from an installed
# prefix; then the window size controls' property pages (one and several controls selected) and
# their about box.
screenshots: build
	tools/screenshots.sh $(BUILD) docs/screenshots
	tools/x-session.sh $(BUILD)/tools/control-designer/marlquin-control-designer --screenshots docs/screenshots

# The Debian package build/marlquin_VERSION_ARCH.deb, made by CPack; deb-check (as root) installs
# it with apt in a throwaway root, runs it and removes it again.
deb: build
	cd $(BUILD) && cpack -G DEB
deb-check: deb
	tools/deb-check.sh "$$(ls -t $(BUILD)/marlquin_*.deb | head -n 1)"

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
