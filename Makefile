# The two commands a new player or contributor needs: `make play`, `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build play test bench bench-web fuzz soak balance clean web serve screenshots server server-cluster bench-server install package

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/tillgrove

test: build
	./scripts/run-tests.sh $(BUILD)

bench: build
	./scripts/run-benchmarks.sh $(BUILD)

soak: build
	./$(BUILD)/tillgrove-soak $(or $(SOAK_SESSIONS),10000)

fuzz: deps
	./scripts/fuzz.sh $(or $(FUZZ_SECONDS),300)

# Regenerates the README's pictures of the game (needs the desktop build).
screenshots: build
	./scripts/screenshots.sh $(BUILD)

# The browser build (build-web/site is what a static host serves), and a
# server: on this machine only, or with LAN=1 over HTTPS for a phone on the
# same network.
web: configure
	./scripts/build-web.sh $(BUILD)

serve: web
	python3 platforms/web/serve.py build-web/site $(if $(filter 1,$(LAN)),--lan)

# The browser game's download and start-up figures (docs/web-performance.md).
bench-web: web
	node bench/web/load_bench.mjs --site build-web/site

# The balance report: every event's cheapest winning set-up and a greedy career.
balance: build
	./$(BUILD)/tillgrove-balance --report docs/balance.md --picture docs/balance.svg

# The installed game: the program, its asset pack, icons, menu entry and
# AppStream data under PREFIX (DESTDIR=... stages it elsewhere); and the same
# as a .deb in $(BUILD)/.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD).configure.log

# The online boards' server on this machine, with SQLite (docs/server.md);
# SERVER_ARGS for more options.
server: build
	./$(BUILD)/tillgrove-server --host 127.0.0.1 --port $(or $(PORT),8787) --database $(BUILD)/tillgrove-server.db --key-file $(BUILD)/tillgrove-server.key $(SERVER_ARGS)

# The deployment on this machine: nginx with TLS (a self-signed certificate)
# on https://127.0.0.1:$(PORT) in front of SERVERS tillgrove-server processes
# on one throwaway PostgreSQL, until Ctrl-C (docs/server.md).
server-cluster: build
	./scripts/server-cluster.sh --build $(BUILD) --servers $(or $(SERVERS),4) --port $(or $(PORT),8443)

# Board views and verified submissions a second under wrk, on boards of a
# million pulls: SQLite, PostgreSQL, four servers behind nginx (docs/server.md).
# BENCH_SERVER_ARGS="--server OTHER/tillgrove-server --label before" measures another build.
bench-server: build
	./$(BUILD)/bench/server/bench_server --server $(BUILD)/tillgrove-server --cluster scripts/server-cluster.sh --report docs/server.md $(BENCH_SERVER_ARGS)
