# Two entry points: `make run` builds and starts the program, `make test` runs every test suite.
# Both install what is missing first and are quick when nothing changed. `make lint` checks the
# sources' form and the linters' rules (part of `make test`); `make format` rewrites them in place.
SHELL := /bin/bash
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
# Compiler warnings fail the build; `WERROR=OFF` lets a build on another compiler go on.
WERROR ?= ON
# Our C++: every source and header under these folders.
CXX_DIRS := src config tests bench
CXX_SOURCES = $(shell git ls-files -- $(foreach d,$(CXX_DIRS),'$(d)/*.cpp' '$(d)/*.hpp'))
# Our Node programs outside web/, checked from the root with the pages' tools (which expand the globs).
NODE_SCRIPTS := prettier.config.mjs 'tests/**/*.mjs' 'bench/**/*.mjs' 'tools/**/*.mjs'
WEB_BIN := web/node_modules/.bin

.PHONY: deps build run test lint format test-host test-web test-web-e2e test-e2e fuzz bench soak

deps:
	@tools/ensure-deps.sh

build: deps
	@[ -f $(BUILD)/build.ninja ] && grep -qx 'TARVELO_WERROR:BOOL=$(WERROR)' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_WERROR=$(WERROR)
	@ninja -C $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then ./$(BUILD)/tarvelo; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ./$(BUILD)/tarvelo; fi

test: build
	@$(MAKE) --no-print-directory lint test-host test-web test-web-e2e test-e2e fuzz

# clang-tidy reads the build's compile database, so it follows `build`.
lint: build
	@echo "clang-format --dry-run --Werror <our C++ sources>"
	@clang-format --dry-run --Werror $(CXX_SOURCES)
	tools/clang-tidy-all.sh $(BUILD) $(JOBS)
	cd web && npx eslint --max-warnings=0 . && npx prettier --check --log-level=warn .
	$(WEB_BIN)/eslint --max-warnings=0 -c web/eslint.scripts.config.js $(NODE_SCRIPTS)
	$(WEB_BIN)/prettier --check --log-level=warn $(NODE_SCRIPTS)

format: deps
	@echo "clang-format -i <our C++ sources>"
	@clang-format -i $(CXX_SOURCES)
	cd web && npx eslint --fix . ; npx prettier --write --log-level=warn . && \
	  npx prettier --write --log-level=warn .  # a member chain Prettier breaks settles only on its second pass
	$(WEB_BIN)/eslint --fix -c web/eslint.scripts.config.js $(NODE_SCRIPTS) ; \
	  $(WEB_BIN)/prettier --write --log-level=warn $(NODE_SCRIPTS)

test-host:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-web:
	cd web && npx vue-tsc --noEmit -p tsconfig.json && npx vitest run

# The end-to-end files run a few at a time (`E2E_WORKERS`, half the cores up to four by default),
# each worker on an X server of its own; their temporary folders go when the run ends.
E2E_WORKERS ?=
test-web-e2e:
	node --test --test-timeout=60000 tests/service-double/ bench/support/
	cd web && node ../tools/run-e2e.mjs $(if $(E2E_WORKERS),--workers $(E2E_WORKERS)) e2e/

test-e2e:
	TARVELO_BINARY=$(CURDIR)/$(BUILD)/tarvelo node tools/run-e2e.mjs $(if $(E2E_WORKERS),--workers $(E2E_WORKERS)) \
	  --screen 1920x1080x24 tests/e2e/

fuzz: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] && grep -qx 'TARVELO_WERROR:BOOL=$(WERROR)' $(FUZZ_BUILD)/CMakeCache.txt || \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DTARVELO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_WERROR=$(WERROR)
	@ninja -C $(FUZZ_BUILD) -j $(JOBS)
	@tests/fuzz/run-all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

bench: build
	@bench/run-all.sh $(BUILD)

# A long mixed show (not part of `make test`): SOAK_STEPS steps, one every SOAK_STEP_MS; the memory
# figures leave out SOAK_WARMUP_MIN minutes (5 by default).
SOAK_STEPS ?= 2000
SOAK_STEP_MS ?= 700
SOAK_LABEL ?= run
SOAK_WARMUP_MIN ?=
# Its data folder and packages go into a scratch folder, removed when it ends.
soak: build
	scratch=$$(mktemp -d -t tarvelo-soak-XXXXXX) && trap 'rm -rf "$$scratch"' EXIT && TMPDIR=$$scratch \
	  TARVELO_BUILD_DIR=$(CURDIR)/$(BUILD) TARVELO_BINARY=$(CURDIR)/$(BUILD)/tarvelo TARVELO_SOAK_STEPS=$(SOAK_STEPS) \
	  TARVELO_SOAK_STEP_MS=$(SOAK_STEP_MS) TARVELO_SOAK_LABEL=$(SOAK_LABEL) \
	  TARVELO_SOAK_WARMUP_MIN=$(SOAK_WARMUP_MIN) \
	  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" node bench/soak.mjs
