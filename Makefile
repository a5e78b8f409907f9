# make run   installs what is missing, builds, starts the workstation on the embedded SQLite database
# make test  installs what is missing, builds, runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the libFuzzer targets with clang and runs the import fuzzer for FUZZ_SECONDS
# make demo  builds, then starts the workstation and the analyzer simulator on a virtual serial line
# make package builds the Debian package cbcdesk_<version>_<arch>.deb in $(BUILD)
BUILD     ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DCBCDESK_WERROR=ON
endif
ARGS ?=
FUZZ_SECONDS ?= 600

.PHONY: deps configure build run test test-postgres bench fuzz demo package clean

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

# The data-store tests once more, against a throwaway PostgreSQL server.
test-postgres: build
	@dpkg-query -W postgresql >/dev/null 2>&1 || scripts/install-deps postgresql
	scripts/test-postgres $(BUILD)

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCBCDESK_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/cbc_bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCBCDESK_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target cbc_fuzz_import
	mkdir -p $(BUILD)-fuzz/corpus
	$(BUILD)-fuzz/fuzz/cbc_fuzz_import -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -print_final_stats=1 \
	  -dict=fuzz/import.dict \
	  $(BUILD)-fuzz/corpus tests/import/fuzz-seeds

demo: build
	@scripts/demo $(BUILD)

# Built from the same tree as `make build`, with the release-grade flags the other targets use.
package: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/cbcdesk_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
