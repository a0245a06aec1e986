# Front door to the CMake build. `make run` and `make test` are all a fresh
# Debian 12 machine needs.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI builds treat warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_WERROR=$(WERROR)

# Where `make install` puts Quillet; DESTDIR (for packaging) goes before it.
PREFIX ?= /usr/local
DESTDIR ?=
MANIFEST ?= $(BUILD)/install_manifest.txt

.PHONY: all deps configure build run test bench install uninstall package format format-check sanitize clean

all: build

deps:
	@scripts/deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts Quillet in the current desktop; without one (a bare console or an
# SSH session) it starts inside the private headless desktop instead.
run: build
	@if [ -n "$$DISPLAY" ]; then $(BUILD)/quillet; \
	else scripts/desktop run -- $(BUILD)/quillet; fi

# The X11 suite in the X11 desktop, then the Wayland one in the GNOME desktop.
test: build
	@scripts/desktop run -- ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE wayland
	@scripts/gnome-desktop run -- ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L wayland

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last `make install` of this build folder wrote, as its
# manifest lists it; give the same DESTDIR as to the install.
uninstall:
	@if [ ! -f "$(MANIFEST)" ]; then echo "nothing to uninstall: no $(MANIFEST)" >&2; exit 1; fi
	@while IFS= read -r file || [ -n "$$file" ]; do \
	    case "$$file" in "$(DESTDIR)"/*) ;; *) file="$(DESTDIR)$$file" ;; esac; \
	    if [ -e "$$file" ] || [ -L "$$file" ]; then rm -f -- "$$file" && echo "removed $$file"; fi; \
	done < "$(MANIFEST)"

# The Debian package, quillet_<version>_amd64.deb in the build folder.
package: build
	@cd $(BUILD) && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
	@ls $(BUILD)/quillet_*_amd64.deb

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/desktop run -- scripts/bench $(BUILD)
	@scripts/gnome-desktop run -- bench/wayland/run $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file clang-format would change.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The tests under AddressSanitizer, UndefinedBehaviorSanitizer and (the
# threaded ones) ThreadSanitizer, each in a build folder of its own.
sanitize: deps
	@JOBS=$(JOBS) WERROR=$(WERROR) scripts/sanitize

clean:
	@rm -rf $(BUILD)
