#!/usr/bin/env bash
# The pull server as it is deployed, on this machine: one PostgreSQL, several
# tillgrove-server processes sharing it and one key (each --behind-proxy), and
# nginx in front of them with TLS by a self-signed certificate, all on
# loopback. `make server-cluster` runs it until Ctrl-C; the cluster test and
# `make bench-server` start it the same way.
#
# usage: server-cluster.sh [--build DIR] [--servers N] [--port PORT] [--dir DIR]
#                          [--server PROGRAM] [--fill COMMAND]
#   --port 0 takes a free port (the default is 8443).
#   --dir keeps everything there (made if missing, kept afterwards); without
#     it a temporary directory is made and removed at the end.
#   --fill runs COMMAND once PostgreSQL is up and before any server starts,
#     with TILLGROVE_DATABASE set to its address (the benchmark fills the
#     boards with it).
#   SERVER_ARGS in the environment: more options for every tillgrove-server.
# Once every part answers it prints one line on standard error:
#   cluster ready url=https://127.0.0.1:PORT cert=FILE database=URL servers=PORT,PORT,... pids=PID,PID,... nginx=PID
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=build
servers=4
port=8443
dir=
program=
fill=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --servers) servers=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --server) program=$2; shift 2 ;;
    --fill) fill=$2; shift 2 ;;
    *) echo "server-cluster.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
program=${program:-$root/$build/tillgrove-server}
pgbin=/usr/lib/postgresql/15/bin
[ -x "$program" ] || { echo "server-cluster.sh: no $program (make build)" >&2; exit 1; }
[ -x "$pgbin/initdb" ] || { echo "server-cluster.sh: PostgreSQL 15 is not installed" >&2; exit 1; }
command -v nginx > /dev/null || { echo "server-cluster.sh: nginx is not installed" >&2; exit 1; }

made_dir=0
if [ -z "$dir" ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tillgrove-cluster-XXXXXX")
  made_dir=1
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# PostgreSQL runs as its own user and must reach its directory.
chmod 711 "$dir"

server_pids=()
nginx_started=0
pg_started=0
as_postgres=()
[ "$(id -u)" -eq 0 ] && as_postgres=(runuser -u postgres --)
if ! "${as_postgres[@]}" test -x "$dir"; then
  echo "server-cluster.sh: PostgreSQL's user cannot reach $dir (a parent is closed to it)" >&2
  exit 1
fi

stop_all() {
  trap - EXIT INT TERM
  for pid in "${server_pids[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "${server_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  if [ "$nginx_started" -eq 1 ] && [ -f "$dir/nginx/nginx.pid" ]; then
    kill -QUIT "$(cat "$dir/nginx/nginx.pid")" 2> /dev/null || true
  fi
  if [ "$pg_started" -eq 1 ]; then
    "${as_postgres[@]}" "$pgbin/pg_ctl" -D "$dir/pg" -m fast -w stop > /dev/null 2>&1 || true
  fi
  [ "$made_dir" -eq 1 ] && rm -rf "$dir"
  return 0
}
trap stop_all EXIT
trap 'exit 0' INT TERM

# Waits up to 60 s for a command to succeed (only a fault takes that long).
wait_until() {
  local try
  for try in $(seq 1 600); do
    if "$@" > /dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# --- PostgreSQL: a socket in the directory, no TCP ---------------------------
mkdir -p "$dir/pg" "$dir/pgsocket"
[ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pg" "$dir/pgsocket"
if [ ! -f "$dir/pg/PG_VERSION" ]; then
  "${as_postgres[@]}" "$pgbin/initdb" -D "$dir/pg" -A trust -U tillgrove -E UTF8 \
    > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  {
    echo "include '$root/server/deploy/postgresql.conf'"
    echo "listen_addresses = ''"
    echo "unix_socket_directories = '$dir/pgsocket'"
  } >> "$dir/pg/postgresql.conf"
fi
"${as_postgres[@]}" "$pgbin/pg_ctl" -D "$dir/pg" -l "$dir/pgsocket/postgres.log" -w start > /dev/null \
  || { cat "$dir/pgsocket/postgres.log" >&2; exit 1; }
pg_started=1
database="postgresql:///tillgrove?host=$dir/pgsocket&user=tillgrove"
"$pgbin/psql" -h "$dir/pgsocket" -U tillgrove -d postgres -tAc \
  "SELECT 1 FROM pg_database WHERE datname = 'tillgrove'" | grep -q 1 \
  || "$pgbin/createdb" -h "$dir/pgsocket" -U tillgrove tillgrove

if [ -n "$fill" ]; then
  TILLGROVE_DATABASE=$database bash -c "$fill"
fi

# --- the servers: one key, made before any of them starts ----------------------
if [ ! -f "$dir/server.key" ]; then
  (umask 077 && openssl rand -hex 32 > "$dir/server.key")
fi
for i in $(seq 1 "$servers"); do
  # shellcheck disable=SC2086
  "$program" --host 127.0.0.1 --port 0 --behind-proxy --database "$database" \
    --key-file "$dir/server.key" ${SERVER_ARGS:-} 2> "$dir/server-$i.log" &
  server_pids+=("$!")
done
ports=()
listening() { grep -q "listening on http://127.0.0.1:" "$1"; }
for i in $(seq 1 "$servers"); do
  if ! wait_until listening "$dir/server-$i.log"; then
    echo "server-cluster.sh: tillgrove-server $i did not start:" >&2
    cat "$dir/server-$i.log" >&2
    exit 1
  fi
  ports+=("$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dir/server-$i.log" | head -n 1)")
done

# --- nginx with TLS ---------------------------------------------------------------
if [ ! -f "$dir/tls.crt" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
    -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$dir/tls.key" -out "$dir/tls.crt" > /dev/null 2>&1
  chmod 600 "$dir/tls.key"
fi
mkdir -p "$dir/nginx"
for p in "${ports[@]}"; do echo "server 127.0.0.1:$p;"; done > "$dir/nginx/tillgrove-upstream.conf"
cat > "$dir/nginx/nginx.conf" << CONF
worker_processes 4;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log warn;
events { worker_connections 8192; }
worker_rlimit_nofile 20000;
http {
    access_log off;
    client_body_temp_path $dir/nginx/body;
    proxy_temp_path $dir/nginx/proxy;
    fastcgi_temp_path $dir/nginx/fastcgi;
    uwsgi_temp_path $dir/nginx/uwsgi;
    scgi_temp_path $dir/nginx/scgi;
    include $root/server/deploy/tillgrove-nginx.conf;
}
CONF
start_nginx() {  # start_nginx PORT
  cat > "$dir/nginx/tillgrove-listen.conf" << CONF
listen 127.0.0.1:$1 ssl http2;
server_name localhost;
ssl_certificate $dir/tls.crt;
ssl_certificate_key $dir/tls.key;
CONF
  nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" 2> "$dir/nginx/start.log"
}
if [ "$port" = 0 ]; then
  # nginx cannot take a port the kernel picks: try free-looking ones until one binds.
  started=0
  for attempt in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    if start_nginx "$port"; then started=1; break; fi
    grep -q "in use" "$dir/nginx/start.log" || break
  done
  [ "$started" -eq 1 ] || { cat "$dir/nginx/start.log" >&2; exit 1; }
else
  start_nginx "$port" || { cat "$dir/nginx/start.log" >&2; exit 1; }
fi
nginx_started=1
url="https://127.0.0.1:$port"
healthy() { curl -sf --cacert "$dir/tls.crt" "$url/v1/health"; }
wait_until healthy || { echo "server-cluster.sh: $url/v1/health does not answer" >&2; exit 1; }

join() { local IFS=,; echo "$*"; }
echo "cluster ready url=$url cert=$dir/tls.crt database=$database servers=$(join "${ports[@]}") pids=$(join "${server_pids[@]}") nginx=$(cat "$dir/nginx/nginx.pid")" >&2
if [ -t 2 ]; then
  echo "Serving $url with $servers tillgrove-server processes on PostgreSQL in $dir; Ctrl-C stops it all." >&2
fi
# Until stopped; a server that ends by itself ends the cluster too.
wait -n "${server_pids[@]}" || true
echo "server-cluster.sh: a tillgrove-server ended; stopping" >&2
exit 1
