# The whole set-up: every target installs the Debian packages it is missing
# (scripts/install-deps, one tier per kind of work), configures and builds what it needs.
#   make           the program alone (build/app/soramina)
#   make run       the program alone, then starts it
#   make test      everything, then every test
#   make package   the Debian package (build/soramina_<version>_<arch>.deb)
#   make web       the browser version (build/web)
# make, make run and make package install only what the program needs; make test adds
# what the tests run (the browser version's included), make web what em++ needs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all program deps deps-test deps-web configure configure-test build run test test-sanitize bench package clean

all: program

deps:
	@bash scripts/install-deps program
deps-test:
	@bash scripts/install-deps test
deps-web:
	@bash scripts/install-deps web

# The program's configuration keeps whatever the build folder already has (a folder that
# `make test` configured keeps its tests); only `make test`, `make build` and `make bench`
# turn the tests and the benchmarks on.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

configure-test: deps-test
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORAMINA_TESTS=ON >/dev/null

program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target soramina

build: configure-test
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	@$(BUILD_DIR)/app/soramina

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-sanitize
test-sanitize: deps-test
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DSORAMINA_SANITIZE=ON -DSORAMINA_TESTS=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$(CURDIR)/tests/asan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The package holds only the program and its data files, so only the program is built.
package: program
	@cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/soramina_*.deb

clean:
	@rm -rf $(BUILD_DIR)

# Benchmarks and the long monkey soak; figures are printed, nothing is asserted on time.
bench: build
	@bash bench/run $(BUILD_DIR)

# The browser version: static files in $(BUILD_DIR)/web (the engine compiled to
# WebAssembly with em++, the page, the icons, the manifest and the service worker).
.PHONY: web web-serve
WEB_PORT ?= 8016
web: deps-web
	@bash web/build.sh . $(BUILD_DIR)/web

# Serves it on this machine only; open the address it prints.
web-serve: web
	@echo "ソラミナ (browser version): http://127.0.0.1:$(WEB_PORT)/"
	@cd $(BUILD_DIR)/web && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The formatter: clang-format with the style in .clang-format, over every C++ file git
# knows (new files not yet added included). format rewrites them in place; format-check
# changes nothing and fails listing the files that differ.
.PHONY: format format-check
FORMAT_FILES = git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.hpp'
CLANG_FORMAT ?= clang-format

format:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "format: needs $(CLANG_FORMAT) (Debian package clang-format)"; exit 1; }
	@$(FORMAT_FILES) | xargs -0 -r $(CLANG_FORMAT) -i

format-check:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "format-check: needs $(CLANG_FORMAT) (Debian package clang-format)"; exit 1; }
	@differ=$$($(FORMAT_FILES) | xargs -0 -r -n 1 sh -c '$(CLANG_FORMAT) "$$0" | cmp -s "$$0" - || echo "$$0"'); \
	if [ -n "$$differ" ]; then \
	  echo "format-check: these files differ from .clang-format's layout (make format rewrites them):"; \
	  echo "$$differ"; exit 1; \
	fi
