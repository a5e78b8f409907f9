# make run   installs what is missing, builds, starts the workstation on the embedded SQLite database
# make test  installs what is missing, builds, runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the libFuzzer targets with clang and runs both import fuzzers for FUZZ_SECONDS in all:
#            the oracle fuzzer for FUZZ_ORACLE_SECONDS of them, the SQLite one for the rest
# make demo  builds, then starts the workstation and the analyzer simulator on a virtual serial line
# make test-sanitize builds in $(BUILD)-sanitize under AddressSanitizer and UndefinedBehaviorSanitizer and
#            runs every test there (not part of make test; see the target for the sanitizer settings)
# make package builds the Debian packages (cbcdesk, cbcdesk-tools and their -dbgsym) in $(BUILD)
# make test-package builds them and checks them: lintian, contents, hardening (not part of make test)
BUILD     ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DCBCDESK_WERROR=ON
endif
ARGS ?=
FUZZ_SECONDS ?= 600
FUZZ_ORACLE_SECONDS ?= $(shell echo $$(( $(FUZZ_SECONDS) / 2 )))

.PHONY: deps configure build run test test-postgres test-sanitize bench fuzz demo package test-package clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: starting under Xvfb (xvfb-run)."; \
	  xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD)/src/app/cbcdesk $(ARGS); \
	else \
	  $(BUILD)/src/app/cbcdesk $(ARGS); \
	fi

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Only the PostgreSQL half of the suite (make test runs it too): ctest starts and stops its server.
test-postgres: build
	scripts/test-postgres ctest $(BUILD) -j $(JOBS)

# A debug build (it compiles much faster than an optimised one under the sanitizers) with
# -fsanitize=address,undefined: undefined behaviour stops the test that met it, as a memory fault does.
# LeakSanitizer reads tests/sanitize.supp, which names only leaks that Qt, its platform plugin and
# fontconfig leave at exit, never ours. Programs the tests start (cbcdesk itself) run sanitized as well.
SANITIZE_ENV = ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize.supp:print_suppressions=0
test-sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCBCDESK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && $(SANITIZE_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCBCDESK_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/cbc_bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCBCDESK_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target cbc_fuzz_import cbc_fuzz_import_oracle
	mkdir -p $(BUILD)-fuzz/corpus $(BUILD)-fuzz/corpus-oracle
	$(BUILD)-fuzz/fuzz/cbc_fuzz_import -max_total_time=$$(( $(FUZZ_SECONDS) - $(FUZZ_ORACLE_SECONDS) )) -max_len=16384 \
	  -print_final_stats=1 -dict=fuzz/import.dict \
	  $(BUILD)-fuzz/corpus tests/import/fuzz-seeds
	$(BUILD)-fuzz/fuzz/cbc_fuzz_import_oracle -max_total_time=$(FUZZ_ORACLE_SECONDS) -max_len=8192 -print_final_stats=1 \
	  $(BUILD)-fuzz/corpus-oracle

demo: build
	@scripts/demo $(BUILD)

# Debian's own package build (debian/, debhelper): one hardened RelWithDebInfo build of a copy of the
# tree in $(BUILD)/debian-build, so the working tree stays clean; the .deb files land in $(BUILD).
PACKAGE_TREE = $(BUILD)/debian-build/cbcdesk
package:
	@scripts/install-deps --package
	rm -rf $(BUILD)/debian-build $(BUILD)/package-build.log $(BUILD)/*.deb $(BUILD)/cbcdesk_*.buildinfo $(BUILD)/cbcdesk_*.changes
	mkdir -p $(PACKAGE_TREE)
	git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf - | tar -xf - -C $(PACKAGE_TREE)
	@echo "dpkg-buildpackage: the build's output goes to $(abspath $(BUILD))/package-build.log"
	cd $(PACKAGE_TREE) && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -b -us -uc \
	  >$(abspath $(BUILD))/package-build.log 2>&1 || { tail -n 60 $(abspath $(BUILD))/package-build.log; exit 1; }
	mv $(BUILD)/debian-build/*.deb $(BUILD)/debian-build/*.buildinfo $(BUILD)/debian-build/*.changes $(BUILD)/
	@ls $(BUILD)/*.deb

# The packages as a Debian reviewer reads them: lintian, their contents, the binaries' hardening.
test-package: package
	tests/package/check-package $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-sanitize
