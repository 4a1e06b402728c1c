#!/usr/bin/env python3
"""Serves the browser game's site (build/web/site) as a static host should.

usage: serve.py [SITE_DIR] [--port N] [--lan] [--bind ADDRESS] [--log-bytes]
                [--api SERVER_URL]

By default it listens on 127.0.0.1 only. With --lan it serves HTTPS on this
machine's LAN address, with a self-signed certificate made on first use, and
prints the address and a QR code of it for a phone on the same network: tilt
steering and the clipboard need a secure page, which plain http on a LAN
address is not.

Only the site's own files are served: no directory listings, no other file
of the build tree. A file is sent Brotli- or gzip-compressed from its
precompressed copy when the browser accepts it. index.html and sw.js are
revalidated on every visit; every other file has a content-hashed name and is
cached for good. It speaks HTTP/1.1 and keeps connections open.

With --api the pull server's API (/v1/...) is passed through to SERVER_URL,
so the page reaches the online boards on its own origin (no cross-origin
rules needed), and the page is told to use it.
"""
import argparse
import email.utils
import hashlib
import http.server
import ipaddress
import os
import posixpath
import shutil
import socket
import ssl
import subprocess
import sys
import json
import urllib.error
import urllib.parse
import urllib.request

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".pack": "application/octet-stream",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
}
# Revalidated on every visit; the rest never changes under its name.
REVALIDATED = {"index.html", "sw.js"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
CERT_DAYS = 825  # the longest validity phones accept
MAX_API_BODY = 64 * 1024  # bytes; the pull server takes no more
API_TIMEOUT = 30  # seconds
SERVER_MARKER = b"/*@SERVER@*/null"


class NoRedirects(urllib.request.HTTPRedirectHandler):
    """A redirect is passed to the page as it is, never followed with its token."""

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        return None


def site_files(site):
    """The files a browser may ask for: the site's top level, without the
    compressed copies."""
    names = set()
    for name in os.listdir(site):
        if name.endswith((".br", ".gz")) or name.startswith("."):
            continue
        if os.path.isfile(os.path.join(site, name)):
            names.add(name)
    return names


def accepted_encodings(header):
    """Content codings the Accept-Encoding header allows (q > 0)."""
    allowed = set()
    for item in (header or "").split(","):
        parts = item.strip().split(";")
        coding = parts[0].strip().lower()
        q = 1.0
        for p in parts[1:]:
            p = p.strip()
            if p.startswith("q="):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0
        if coding and q > 0:
            allowed.add(coding)
    return allowed


class Handler(http.server.BaseHTTPRequestHandler):
    site = ""
    files = set()
    log_bytes = False
    server_version = "tillgrove-serve"
    sys_version = ""
    # Keep-alive: a page's files come over one connection (under --lan one
    # TLS handshake), not one each. Every answer says its length.
    protocol_version = "HTTP/1.1"
    timeout = 60  # seconds an idle connection is kept
    api = None  # the pull server's address, without a trailing slash

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        if self.is_api():
            self.proxy()
        else:
            self.answer(head=False)

    def do_POST(self):
        if self.is_api():
            self.proxy()
        else:
            self.send_error(405, "Method Not Allowed")

    do_PUT = do_POST

    def is_api(self):
        return self.api is not None and self.path.startswith("/v1/")

    def json_answer(self, status, payload):
        data = json.dumps(payload).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def proxy(self):
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            length = -1
        if length < 0 or length > MAX_API_BODY:
            # The body is not read: the connection goes with it.
            self.close_connection = True
            self.json_answer(413 if length > 0 else 400,
                             {"error": "the body is over %d bytes" % MAX_API_BODY
                              if length > 0 else "a malformed Content-Length"})
            return
        body = self.rfile.read(length) if length else None
        request = urllib.request.Request(self.api + self.path, data=body, method=self.command)
        for header in ("Authorization", "Content-Type"):
            if self.headers.get(header):
                request.add_header(header, self.headers[header])
        request.add_header("X-Forwarded-For", self.client_address[0])
        try:
            with urllib.request.build_opener(NoRedirects).open(request, timeout=API_TIMEOUT) as r:
                status, data, kind = r.status, r.read(), r.headers.get("Content-Type")
        except urllib.error.HTTPError as e:
            status, data, kind = e.code, e.read(), e.headers.get("Content-Type")
        except (urllib.error.URLError, OSError) as e:
            # The detail is for whoever runs the server; the player reads it.
            self.log_message("pull server did not answer: %s", e)
            self.json_answer(502, {"error": "the pull server did not answer"})
            return
        self.send_response(status)
        self.send_header("Content-Type", kind or "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def answer(self, head):
        try:
            self.respond(head)
        except FileNotFoundError:
            # The site changed under the server (a new build): as if never there.
            self.send_error(404, "Not Found")
        except (BrokenPipeError, ConnectionResetError):
            pass  # the browser went away

    def respond(self, head):
        path = urllib.parse.urlsplit(self.path).path
        name = posixpath.normpath(urllib.parse.unquote(path)).lstrip("/")
        if name in ("", "."):
            name = "index.html"
        if name not in self.files:
            # A new build laid out under the running server (make web beside
            # make serve) has new hashed names: look again before refusing.
            Handler.files = site_files(self.site)
            if name not in self.files:
                self.send_error(404, "Not Found")
                return
        plain = os.path.join(self.site, name)
        if name == "index.html" and self.api is not None:
            self.send_page(plain, head)
            return
        body_path, encoding = plain, None
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        for coding, suffix in ENCODINGS:
            if coding in accepted and os.path.isfile(plain + suffix):
                body_path, encoding = plain + suffix, coding
                break
        stat = os.stat(body_path)
        etag = '"%x-%x%s"' % (int(stat.st_mtime_ns), stat.st_size, "-" + encoding if encoding else "")
        cache = "no-cache" if name in REVALIDATED else "public, max-age=31536000, immutable"
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", cache)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            self.note_bytes(name, 0)
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Cache-Control", cache)
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("X-Content-Type-Options", "nosniff")
        if name == "sw.js":
            self.send_header("Service-Worker-Allowed", "/")
        self.end_headers()
        if head:
            return
        with open(body_path, "rb") as f:
            shutil.copyfileobj(f, self.wfile)
        self.note_bytes(name, stat.st_size)

    def send_page(self, plain, head):
        """The page, told to reach the pull server on its own origin."""
        with open(plain, "rb") as f:
            page = f.read().replace(SERVER_MARKER, b'"same-origin"')
        etag = '"api-%s"' % hashlib.sha256(page).hexdigest()[:16]
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            self.note_bytes("index.html", 0)
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES[".html"])
        self.send_header("Content-Length", str(len(page)))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", etag)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if not head:
            self.wfile.write(page)
            self.note_bytes("index.html", len(page))

    def note_bytes(self, name, size):
        if self.log_bytes:
            sys.stdout.write("sent %s %d\n" % (name, size))
            sys.stdout.flush()

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))


def lan_address():
    """This machine's address that other devices on the network reach."""
    try:
        # No packet is sent: connecting a UDP socket only picks the route.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("10.255.255.255", 1))
            address = s.getsockname()[0]
            if not address.startswith("127."):
                return address
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            if not info[4][0].startswith("127."):
                return info[4][0]
    except OSError:
        pass
    return None


def certificate(directory, address):
    """A self-signed certificate for `address`, made on first use (openssl)
    and again when the address has changed."""
    os.makedirs(directory, exist_ok=True)
    cert, key = os.path.join(directory, "cert.pem"), os.path.join(directory, "key.pem")
    stamp = os.path.join(directory, "address")
    if os.path.isfile(cert) and os.path.isfile(key) and os.path.isfile(stamp):
        with open(stamp) as f:
            if f.read().strip() == address:
                return cert, key
    if shutil.which("openssl") is None:
        sys.exit("openssl is missing (Debian openssl; scripts/install-deps.sh installs it)")
    names = ["DNS:localhost", "IP:127.0.0.1"]
    try:
        ipaddress.ip_address(address)
        names.append("IP:" + address)
    except ValueError:
        names.append("DNS:" + address)
    result = subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
         "-days", str(CERT_DAYS), "-keyout", key, "-out", cert,
         "-subj", "/CN=Tillgrove on " + address,
         "-addext", "subjectAltName=" + ",".join(dict.fromkeys(names)),
         "-addext", "basicConstraints=critical,CA:FALSE",
         "-addext", "extendedKeyUsage=serverAuth"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.exit("openssl could not make a certificate:\n" + result.stdout)
    os.chmod(key, 0o600)
    with open(stamp, "w") as f:
        f.write(address + "\n")
    return cert, key


def print_qr(url):
    if shutil.which("qrencode") is None:
        print("  (install qrencode for a QR code of the address)")
        return
    subprocess.run(["qrencode", "-t", "ANSIUTF8", "-m", "2", url])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory", nargs="?", default="build/web/site")
    parser.add_argument("--port", type=int, default=int(os.environ.get("PORT", "8080")))
    parser.add_argument("--lan", action="store_true", help="HTTPS on the LAN address, for a phone")
    parser.add_argument("--bind", help="listen on this address instead")
    parser.add_argument("--cert-dir", help="where the LAN certificate is kept (default: beside the site)")
    parser.add_argument("--log-bytes", action="store_true", help="print each file sent and its size")
    parser.add_argument("--api", metavar="SERVER_URL",
                        help="pass /v1/ through to this pull server and point the page at it")
    args = parser.parse_args()
    if args.api:
        parts = urllib.parse.urlsplit(args.api)
        if parts.scheme not in ("http", "https") or not parts.hostname or (
                parts.scheme == "http" and parts.hostname not in ("127.0.0.1", "localhost", "::1")):
            sys.exit("--api wants an https address, or http on 127.0.0.1 or localhost")
        Handler.api = args.api.rstrip("/")
    site = os.path.abspath(args.directory)
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit("no browser build in %s: run make web first" % site)

    if args.lan:
        address = args.bind or lan_address()
        if address is None:
            sys.exit("no LAN address found; give one with --bind ADDRESS")
    else:
        address = args.bind or "127.0.0.1"

    Handler.site = site
    Handler.files = site_files(site)
    Handler.log_bytes = args.log_bytes
    server = http.server.ThreadingHTTPServer((address, args.port), Handler)
    server.daemon_threads = True
    scheme = "http"
    if args.lan:
        cert, key = certificate(args.cert_dir or os.path.join(os.path.dirname(site), "lan-certificate"), address)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        # The handshake happens in the request's own thread, not in accept().
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
        scheme = "https"
    port = server.server_address[1]
    host = "[%s]" % address if ":" in address else address
    url = "%s://%s:%d/" % (scheme, host, port)
    print("Tillgrove is served from %s" % site)
    print("  at %s" % url)
    if args.lan:
        print("  On a phone or tablet on the same network, open that address (or scan the code):",
              flush=True)
        print_qr(url)
        print("  The certificate is this machine's own, so the browser warns once: choose")
        print("  Advanced, then Proceed (Chrome) or Show Details, then visit this website (Safari).")
        print("  To install the game, use the browser's Add to Home Screen.")
    print("Ctrl-C stops it.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
