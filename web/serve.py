#!/usr/bin/env python3
"""Serves the browser build's folder over HTTP for a browser to play.

  web/serve.py FOLDER [--port N] [--lan]

Bound to 127.0.0.1 (this machine only) unless --lan is given: then to every
interface, so a phone on the same network can open it, and the addresses to
open from there are printed. A file with a .gz copy beside it goes out
compressed to a browser that takes gzip. Nothing is cached, so a rebuilt
game is what a reload gets. Ctrl+C stops it.
"""
import argparse
import functools
import http.server
import os
import socket
import subprocess
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        gz = path + ".gz"
        if os.path.isfile(path) and os.path.isfile(gz) and "gzip" in self.headers.get("Accept-Encoding", ""):
            try:
                f = open(gz, "rb")
            except OSError:
                return super().send_head()
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.end_headers()
            return f
        return super().send_head()

    def log_message(self, fmt, *args):
        if os.environ.get("FPS_SERVE_QUIET"):
            return
        super().log_message(fmt, *args)


def lan_addresses():
    """This machine's IPv4 addresses on its networks, read from the system
    (`ip`, else the host name's), without sending anything."""
    found = set()
    try:
        out = subprocess.run(["ip", "-4", "-o", "addr", "show", "up"], capture_output=True, text=True,
                             timeout=5, check=False).stdout
        for line in out.splitlines():
            parts = line.split()
            if "inet" in parts:
                found.add(parts[parts.index("inet") + 1].split("/")[0])
    except (OSError, subprocess.SubprocessError):
        pass
    if not found:
        try:
            for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
                found.add(info[4][0])
        except OSError:
            pass
    return sorted(a for a in found if not a.startswith("127."))


def main():
    p = argparse.ArgumentParser(description="Serve the browser build.")
    p.add_argument("folder")
    p.add_argument("--port", type=int, default=8080)
    p.add_argument("--lan", action="store_true", help="also reachable from other machines on the network")
    a = p.parse_args()
    if not 0 <= a.port <= 65535:
        print(f"serve: --port {a.port}: not a port (0 to 65535)", file=sys.stderr)
        return 2
    if not os.path.isfile(os.path.join(a.folder, "index.html")):
        print(f"serve: {a.folder}: no index.html (build it first)", file=sys.stderr)
        return 2
    host = "0.0.0.0" if a.lan else "127.0.0.1"
    handler = functools.partial(Handler, directory=a.folder)
    try:
        server = http.server.ThreadingHTTPServer((host, a.port), handler)
    except OSError as e:
        print(f"serve: cannot listen on {host}:{a.port} ({e.strerror}); try another --port", file=sys.stderr)
        return 2
    port = server.server_address[1]
    print(f"Open http://127.0.0.1:{port}/ in a browser on this machine.", flush=True)
    if a.lan:
        print("Serving on every network interface (--lan): anyone on this network can open it.")
        addresses = lan_addresses()
        for addr in addresses:
            print(f"From a phone on the same network: http://{addr}:{port}/", flush=True)
        if not addresses:
            print("(no network address found for this machine)", flush=True)
    else:
        print("Only this machine can reach it; add --lan to play from a phone on the same network.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
