# make run   installs what is missing, builds, starts the workstation on the embedded SQLite database
# make test  installs what is missing, builds, runs every test
# make bench builds and runs the benchmarks
# make demo  builds, then starts the workstation and the analyzer simulator on a virtual serial line
BUILD     ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DCBCDESK_WERROR=ON
endif
ARGS ?=

.PHONY: deps configure build run test bench fuzz demo clean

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

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCBCDESK_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/cbc_bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done

demo: build
	@scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-bench
