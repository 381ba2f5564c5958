# The two commands: `make run` and `make test`. Everything else is a helper.
.PHONY: run test deps build package asan fuzz windows windows-configure package-windows bench soak \
	soak-asan clean

JOBS ?= $(shell nproc)
# Warnings are errors in CI; locally they are shown and the build goes on.
WERROR := $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 30

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default -DPELLUCORA_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@scripts/run-demo build/default/pellucora-core

# build/default/pellucora-core_<version>_<arch>.deb
package: build
	@cmake --build --preset default --target package

test: build
	@ctest --preset default -j $(JOBS) --no-tests=error
	@$(MAKE) --no-print-directory asan fuzz windows

asan: deps
	@cmake --preset asan -DPELLUCORA_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS) --no-tests=error

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz-smoke build/fuzz $(FUZZ_SECONDS)

# The Windows build, configured against the libraries scripts/windows-deps builds from Debian's
# source packages (cached outside the clone).
windows-configure: deps
	@deps_file=$$(scripts/windows-deps) && \
	  cmake --preset windows -DPELLUCORA_WERROR=$(WERROR) \
	    -DPELLUCORA_WINDOWS_DEPS_FILE="$$(printf '%s\n' "$$deps_file" | tail -n 1)" >/dev/null

# The Windows program, its installers and its tests, run under Wine.
windows: windows-configure
	@cmake --build --preset windows -j $(JOBS)
	@scripts/wine-tests build/windows

# The per-user Windows installers (packaging/windows): build/windows/pellucora-core-<version>-setup.exe
# (NSIS) and build/windows/pellucora-core-<version>-x64.msi (wixl).
package-windows: windows-configure
	@cmake --build --preset windows -j $(JOBS) --target package-windows

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/bench build/bench

# The soak (tests/soak/soak.py) under a virtual display and a private session bus; add --binary.
SOAK = xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp -noreset" \
	dbus-run-session --config-file=tests/e2e/session-bus.conf -- \
	python3 tests/soak/soak.py --link-shim resources/link-shim.js \
	--close-window build/default/tests/e2e/e2e_close_window

# The full soak of the real program: several minutes.
soak: build
	@$(SOAK) --binary build/default/pellucora-core

# The short soak on a sanitizer build of the program (compiled on the first run). Leak detection
# stays off: GCC 12's LeakSanitizer crashes scanning the dynamic TLS of the engine's threads.
soak-asan: build
	@cmake --preset asan -B build/asan-soak -DPELLUCORA_PRODUCT=ON -DPELLUCORA_E2E=OFF \
		-DPELLUCORA_WERROR=$(WERROR) >/dev/null
	@cmake --build build/asan-soak -j $(JOBS) --target pellucora-core
	@ASAN_OPTIONS=detect_leaks=0 $(SOAK) --binary build/asan-soak/pellucora-core --scale 0.05

clean:
	rm -rf build
