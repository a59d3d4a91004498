# make run            build MELDIX and start it in a fresh folder of sample libraries
# make test           install what the tests need (Debian, as root), build, run every test
# make sanitize-test  the tests except the real-terminal ones, under ASan and UBSan (their
#                     deadlines four times as long: MELDIX_TEST_DEADLINE_FACTOR in the preset)
# make lint           the C++ files against .clang-format, and clang-tidy's chosen checks
# make install        build a release and install it under PREFIX (default /usr/local): the
#                     program, its manual page and its bash completion
# make clean          remove the build trees and the demo folders
# make JOBS=N ...     build and test on N processors (default: all of them)

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
.ONESHELL:

JOBS := $(shell nproc 2>/dev/null || echo 2)
ROOT := $(CURDIR)

# The command line reads PNG (libpng with zlib) and writes it around libdeflate, reads JPEG
# (libjpeg-turbo) and GIF (giflib), all linked in, parses its arguments with CLI11, draws
# contact-sheet names with GNU Unifont, read at build time, traces graphics with potrace (shared),
# writes PDF with cairo (its headers; the library is loaded at run time), its text in DejaVu
# Sans, and has a manual page made by help2man at build time. It reads ZIP, LHA, ISO 9660, tar,
# 7z and CAB archives with libarchive (its headers; the library, libarchive13, which the -dev
# package brings, is loaded when the first archive is opened).
RUN_PACKAGES := cmake g++ libpng-dev zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libgif-dev \
  libcli11-dev unifont help2man libpotrace-dev libcairo2-dev pkgconf fonts-dejavu-core \
  libarchive-dev
# The tests also build C64 disk images with cc1541, a writer independent of the image readers,
# read PDF back with poppler-utils, read and write GEM IMG, PCX, MacPaint and Degas pictures
# with netpbm, and Microsoft Paint ones with Pillow (python3-pil), and open HTML catalogues in
# headless Chromium, and build archives with zip, jlha-utils and xorriso, ShrinkIt archives with
# nulib2, and PC floppy images with dosfstools and mtools; the fuzz step runs its inputs under
# valgrind.
TEST_PACKAGES := $(RUN_PACKAGES) ninja-build libgtest-dev libgmock-dev libvterm-dev \
  tmux graphicsmagick librsvg2-bin poppler-utils libbenchmark-dev clang clang-format clang-tidy \
  python3 strace cc1541 netpbm python3-pil chromium-headless-shell \
  zip jlha-utils xorriso valgrind dosfstools mtools nulib2

# The tests that drive the built program in a pseudo-terminal or tmux carry this ctest label.
TERMINAL_TESTS_LABEL := terminal

# The C++ files of the tree, as git knows them (new files once added).
LINT_FILES = git ls-files -z -- '*.cc' '*.h'

PREFIX ?= /usr/local

.PHONY: help run install test sanitize-test lint clean

help:
	@sed -n 's/^# \{0,1\}//p;/^$$/q' Makefile

run:
	@tools/ensure_debian_packages.sh $(RUN_PACKAGES)
	if command -v ninja >/dev/null 2>&1; then
	  build=build/release
	  cmake --preset release
	else
	  build=build/release-make
	  cmake -S . -B "$$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DMELDIX_BUILD_TESTS=OFF
	fi
	cmake --build "$$build" -j$(JOBS) --target meldix make_sample_libraries show_library
	mkdir -p .run
	demo=$$(mktemp -d "$(ROOT)/.run/demo-$$(date +%Y%m%d-%H%M%S)-XXXX")
	"$$build/tools/make_sample_libraries" "$$demo"
	echo "Sample libraries GRSAMPLE and SAMPLE in $$demo"
	cd "$$demo"
	# MELDIX's own status (1 after a missing library, 130 after a break, ...) is no failure of
	# make run: it is told, and make ends quietly.
	status=0
	"$(ROOT)/$$build/meldix" || status=$$?
	if [ "$$status" -ne 0 ]; then echo "MELDIX ended with status $$status"; fi
	echo "Converted files are in $$demo"

install:
	@tools/ensure_debian_packages.sh $(RUN_PACKAGES)
	if command -v ninja >/dev/null 2>&1; then
	  build=build/release
	  cmake --preset release
	else
	  build=build/release-make
	  cmake -S . -B "$$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DMELDIX_BUILD_TESTS=OFF
	fi
	cmake --build "$$build" -j$(JOBS)
	cmake --install "$$build" --prefix "$(PREFIX)"

test:
	tools/ensure_debian_packages.sh $(TEST_PACKAGES)
	cmake --preset dev
	cmake --build --preset dev -j$(JOBS)
	ctest --preset dev -j$(JOBS)

sanitize-test:
	tools/ensure_debian_packages.sh $(TEST_PACKAGES)
	cmake --preset sanitize
	cmake --build --preset sanitize -j$(JOBS)
	ctest --preset sanitize -j$(JOBS) -LE '$(TERMINAL_TESTS_LABEL)'

# clang-tidy reads the compile commands of the developer build (and its generated sources);
# both tools run on every processor. Those commands are GCC's: clang passes over the options it
# does not have (-Wno-restrict).
lint:
	tools/ensure_debian_packages.sh $(TEST_PACKAGES)
	$(LINT_FILES) | xargs -0 -n 8 -P $(JOBS) clang-format --dry-run -Werror
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j$(JOBS)
	run-clang-tidy -quiet -p build/dev -j $(JOBS) -extra-arg=-Wno-unknown-warning-option \
	  '^$(ROOT)/(src|tests|tools|bench|fuzz)/' >build/dev/clang-tidy.log 2>&1 || {
	  sed 's/\x1b\[[0-9;]*m//g' build/dev/clang-tidy.log | grep -E '(warning|error):' | sort -u >&2
	  echo "clang-tidy found the problems above (all of its output: build/dev/clang-tidy.log)" >&2
	  exit 1
	}

clean:
	rm -rf build .run
