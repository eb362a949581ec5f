# make run   - install what is missing, build, start Quorvane
# make test  - install what is missing, build, run every test, then again
#              under AddressSanitizer and UndefinedBehaviorSanitizer
# make bench - install what is missing, build optimised, run the benchmarks
# make install [PREFIX=/usr/local] [DESTDIR=]  - build and install both programs,
#              the help files, the menu entry, file type, icons, man pages
#              and completion
# make uninstall - remove what the last make install installed
# make tsan  - build with ThreadSanitizer and run the content, search and kov
#              tests there (apart from make test, which it would make long)
# make fuzz [SECONDS=60] - install clang and libFuzzer, build the fuzz targets
#              with AddressSanitizer and UndefinedBehaviorSanitizer, run each
#              for SECONDS from its corpus in tests/fuzz/corpus (choose some
#              with FUZZ_TARGETS="pdf mail")

PACKAGES := cmake g++ ninja-build pkg-config qt6-base-dev libgtest-dev \
            libgmock-dev libbenchmark-dev \
            fonts-dejavu-core xvfb xauth xdotool openbox poppler-utils \
            xdg-utils desktop-file-utils appstream shared-mime-info \
            libglib2.0-bin groff-base qt6-wayland bash-completion \
            libpoppler-cpp-dev libzip-dev libpugixml-dev libgmime-3.0-dev libxml2-dev \
            libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr \
            libpng-dev libjpeg-dev \
            libxxhash-dev zlib1g-dev qpdf imagemagick libicu-dev libxapian-dev \
            at-spi2-core dbus-daemon python3-pyatspi

# Only the fuzz build needs these; make fuzz installs them as deps does.
FUZZ_PACKAGES := clang libfuzzer-14-dev
# The peers the benchmarks run beside the program; make bench installs them.
BENCH_PACKAGES := recollcmd ripgrep
DEPS_PACKAGES ?= $(PACKAGES)
FUZZ_TARGETS := folder readers textfields textsearch viewcut winini pdf office mail image page
# What one input may take: seconds, and MiB of memory (the sanitizers' own
# included), with FUZZ_LIMITS_target for a target that needs other bounds.
# The document readers get inputs of up to 64 KiB; OCR of a page takes
# seconds under the sanitizers, on one thread (OMP_THREAD_LIMIT), so that
# an input's time is its own. A mail's attachments go to those same readers,
# so mail has their bounds.
FUZZ_LIMITS        := -timeout=10 -rss_limit_mb=2048
FUZZ_LIMITS_pdf    := -timeout=30 -rss_limit_mb=2560 -max_len=65536
FUZZ_LIMITS_office := -timeout=10 -rss_limit_mb=2560 -max_len=65536
FUZZ_LIMITS_mail   := -timeout=30 -rss_limit_mb=2560 -max_len=65536
FUZZ_LIMITS_image  := -timeout=30 -rss_limit_mb=2560 -max_len=65536
FUZZ_LIMITS_page   := -timeout=30 -rss_limit_mb=2560 -max_len=65536
fuzz_limits = $(or $(FUZZ_LIMITS_$(1)),$(FUZZ_LIMITS))
SECONDS     ?= 60

BUILD       := build
FUZZ_BUILD  := build-fuzz
ASAN_BUILD  := build-asan
TSAN_BUILD  := build-tsan
# The folders whose tests the thread sanitizer runs: those with threads.
TSAN_TESTS  := test_content|test_search|test_tool
BENCH_BUILD := build-bench
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX      ?= /usr/local
# Seconds one test may run; the CMake build gives each test its own limit too.
TEST_TIMEOUT ?= 120
CMAKE_FLAGS := -G Ninja -DQUORVANE_WERROR=ON

.PHONY: all deps build run test test-plain test-asan tsan bench fuzz install uninstall clean

all: build

# Installs the Debian packages that are missing and says which. Without
# dpkg and apt-get it names them and goes on, for the user to install.
deps:
	@if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then \
	  echo "No dpkg/apt-get here: make sure these (Debian names) are installed: $(DEPS_PACKAGES)"; \
	  exit 0; \
	fi; \
	missing=""; \
	for p in $(DEPS_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" -eq 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  echo "Installing:$$missing"; \
	  $$SUDO apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program and kov only: no test executable is built to start Quorvane.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target quorvane kov
	@if [ -x $(BUILD)/quorvane ]; then \
	  if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display: run it under Xvfb with  xvfb-run -a $(BUILD)/quorvane"; exit 1; \
	  fi; \
	  $(BUILD)/quorvane; \
	else \
	  $(BUILD)/kov --help; \
	fi

test: deps test-plain test-asan

# Tests run side by side, and Tesseract's OpenMP threads of one OCR test spin
# while they wait for each other: under a loaded machine a page that takes a
# second alone then takes minutes. Each test does its OCR on one thread.
TEST_ENV := OMP_THREAD_LIMIT=1

test-plain: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	$(TEST_ENV) ctest --test-dir $(BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(TEST_ENV) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# Tesseract's OpenMP threads are not the program's and libgomp is not built
# for the sanitizer: OCR runs on the calling thread alone here. GLib's slice
# allocator hands the blocks one thread freed to another under locks the
# sanitizer cannot see: it is told to take them from malloc.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target kov test_content test_search test_tool
	OMP_THREAD_LIMIT=1 G_SLICE=always-malloc \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --test-dir $(TSAN_BUILD) -L '^($(TSAN_TESTS))$$' --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

fuzz: deps
	@$(MAKE) --no-print-directory deps DEPS_PACKAGES="$(FUZZ_PACKAGES)"
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUORVANE_SANITIZE=ON -DQUORVANE_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@$(foreach t,$(FUZZ_TARGETS), \
	  mkdir -p $(FUZZ_BUILD)/corpus/$(t) && cp tests/fuzz/corpus/$(t)/* $(FUZZ_BUILD)/corpus/$(t)/ && \
	  echo "fuzz_$(t) for $(SECONDS) s" && \
	  ASAN_OPTIONS=detect_leaks=1 OMP_THREAD_LIMIT=1 $(FUZZ_BUILD)/tests/fuzz/fuzz_$(t) -max_total_time=$(SECONDS) \
	    $(call fuzz_limits,$(t)) -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$(t) &&) true

bench: deps
	@$(MAKE) --no-print-directory deps DEPS_PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cd $(BENCH_BUILD)/bench && rc=0; for b in ./bench_*; do [ -x "$$b" ] && { "$$b" || rc=1; }; done; exit $$rc

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then \
	  xargs -d '\n' rm -fv < $(BUILD)/install_manifest.txt; \
	  if [ -z "$(DESTDIR)" ] && [ -d "$(PREFIX)/share/mime/packages" ] && command -v update-mime-database >/dev/null; then \
	    update-mime-database "$(PREFIX)/share/mime"; \
	  fi; \
	else \
	  echo "Nothing to uninstall: $(BUILD)/install_manifest.txt is missing"; \
	fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD)
