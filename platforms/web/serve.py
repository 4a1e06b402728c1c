#!/usr/bin/env python3
"""Serves the browser build so a phone or tablet on the same network can play.

usage: serve.py [BUILD_DIR] [--port N] [--local]
"""
import argparse
import functools
import http.server
import os
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    # The game's files, typed as browsers want them; nothing is cached, so a
    # new build is what the next reload gets.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))


def lan_addresses():
    """This machine's addresses that other devices on the network can reach."""
    found = []
    try:
        # No packet is sent: connecting a UDP socket only picks the route.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("10.255.255.255", 1))
            found.append(s.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            address = info[4][0]
            if address not in found and not address.startswith("127."):
                found.append(address)
    except OSError:
        pass
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("directory", nargs="?", default="build-web")
    parser.add_argument("--port", type=int, default=int(os.environ.get("PORT", "8080")))
    parser.add_argument("--local", action="store_true", help="this machine only")
    args = parser.parse_args()
    directory = os.path.abspath(args.directory)
    if not os.path.isfile(os.path.join(directory, "index.html")):
        sys.exit("no browser build in %s: run make web first" % directory)
    bind = "127.0.0.1" if args.local else "0.0.0.0"
    handler = functools.partial(Handler, directory=directory)
    with http.server.ThreadingHTTPServer((bind, args.port), handler) as server:
        port = server.server_address[1]
        print("Tillgrove is served from %s" % directory)
        print("  on this machine:  http://localhost:%d/" % port)
        if not args.local:
            for address in lan_addresses():
                print("  on the network:   http://%s:%d/" % (address, port))
        print("Ctrl-C stops it.", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
