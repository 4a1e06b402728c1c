# The two commands a new player or contributor needs: `make play`, `make test`.
# Each target installs the Debian packages it needs, and only those, when any
# is missing (scripts/install-deps.sh GROUP says which it installs). Every
# build tree is under $(BUILD): the game's at its top, the sanitizer, fuzzer
# and browser builds in $(BUILD)/asan, asan-clang, fuzz and web.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
DEPS := ./scripts/install-deps.sh

.PHONY: all deps configure build play test bench bench-web fuzz soak balance clean web serve screenshots server server-cluster bench-server install package

all: build

# Everything any target needs.
deps:
	@$(DEPS) test

# configure OPTIONS: the game's tree, with the options a target needs on top
# of those it already has.
define configure
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(1) $(CMAKE_FLAGS) > $(BUILD)/configure.log 2>&1 || (cat $(BUILD)/configure.log; exit 1)
endef

configure:
	@$(DEPS) play
	$(call configure,)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and its pack: no tests, tools or server.
play:
	@$(DEPS) play
	$(call configure,-DTG_DESKTOP=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove assets
	./$(BUILD)/tillgrove

# Every part required, warnings as errors; run-tests.sh builds and runs each.
test:
	@$(DEPS) test
	$(call configure,-DTG_DESKTOP=ON -DTG_TESTS=ON -DTG_SERVER=ON -DTG_BENCH=ON -DTG_WERROR=ON)
	JOBS=$(JOBS) ./scripts/run-tests.sh $(BUILD)

bench:
	@$(DEPS) bench
	$(call configure,-DTG_BENCH=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	./scripts/run-benchmarks.sh $(BUILD)

soak:
	@$(DEPS) soak
	$(call configure,-DTG_TESTS=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove-soak
	./$(BUILD)/tillgrove-soak $(or $(SOAK_SESSIONS),10000)

fuzz:
	@$(DEPS) fuzz
	JOBS=$(JOBS) ./scripts/fuzz.sh $(BUILD) $(or $(FUZZ_SECONDS),300)

# Regenerates the README's pictures of the game (needs the desktop build).
screenshots:
	@$(DEPS) shots
	$(call configure,-DTG_DESKTOP=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove assets
	./scripts/screenshots.sh $(BUILD)

# The browser build ($(BUILD)/web/site is what a static host serves), and a
# server: on this machine only, or with LAN=1 over HTTPS for a phone on the
# same network.
web:
	@$(DEPS) web
	JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD)

serve:
	@$(DEPS) serve
	JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD)
	python3 platforms/web/serve.py $(BUILD)/web/site $(if $(filter 1,$(LAN)),--lan)

# The browser game's download and start-up figures (docs/web-performance.md).
bench-web:
	@$(DEPS) web browser
	JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD)
	node bench/web/load_bench.mjs --site $(BUILD)/web/site

# The balance report: every event's cheapest winning set-up and a greedy career.
balance:
	@$(DEPS) play
	$(call configure,)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove-balance
	./$(BUILD)/tillgrove-balance --report docs/balance.md --picture docs/balance.svg

# The installed game: the program, its asset pack, icons, menu entry and
# AppStream data under PREFIX (DESTDIR=... stages it elsewhere); and the same
# as a .deb in $(BUILD)/.
PREFIX ?= /usr/local
install:
	@$(DEPS) play
	$(call configure,-DTG_DESKTOP=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove assets desktop_icons
	cmake --install $(BUILD) --prefix $(PREFIX)

package:
	@$(DEPS) package
	$(call configure,-DTG_DESKTOP=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# The online boards' server on this machine, with SQLite (docs/server.md);
# SERVER_ARGS for more options.
server:
	@$(DEPS) server
	$(call configure,-DTG_SERVER=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove-server
	./$(BUILD)/tillgrove-server --host 127.0.0.1 --port $(or $(PORT),8787) --database $(BUILD)/tillgrove-server.db --key-file $(BUILD)/tillgrove-server.key $(SERVER_ARGS)

# The deployment on this machine: nginx with TLS (a self-signed certificate)
# on https://127.0.0.1:$(PORT) in front of SERVERS tillgrove-server processes
# on one throwaway PostgreSQL, until Ctrl-C (docs/server.md).
server-cluster:
	@$(DEPS) server postgres cluster
	$(call configure,-DTG_SERVER=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target tillgrove-server
	./scripts/server-cluster.sh --build $(BUILD) --servers $(or $(SERVERS),4) --port $(or $(PORT),8443)

# Board views and verified submissions a second under wrk, on boards of a
# million pulls: SQLite, PostgreSQL, four servers behind nginx (docs/server.md).
# BENCH_SERVER_ARGS="--server OTHER/tillgrove-server --label before" measures another build.
bench-server:
	@$(DEPS) server postgres cluster bench
	$(call configure,-DTG_SERVER=ON -DTG_BENCH=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target bench_server tillgrove-server
	./$(BUILD)/bench/server/bench_server --server $(BUILD)/tillgrove-server --cluster scripts/server-cluster.sh --report docs/server.md $(BENCH_SERVER_ARGS)
