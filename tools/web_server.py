#!/usr/bin/env python3
"""Serves the browser build's site (build-web/site) as a static host should.

A file with a precompressed copy beside it (NAME.br, NAME.gz, written by tools/web-site) is
sent as that copy with its Content-Encoding when the browser accepts it, brotli first; the
game's page and service worker are never taken from the browser's HTTP cache without asking
(a new build must reach the player), the rest may be revalidated. ./play --web runs it; the
browser test imports it.

Usage: web_server.py SITE_DIR PORT [--bind ADDRESS]
"""

import argparse
import functools
import http.server
import os

ENCODINGS = [("br", ".br"), ("gzip", ".gz")]
TYPES = {".wasm": "application/wasm", ".data": "application/octet-stream",
         ".js": "text/javascript", ".html": "text/html; charset=utf-8",
         ".webmanifest": "application/manifest+json", ".png": "image/png"}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    quiet = False

    def send_head(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            return super().send_head()
        accepted = [e.split(";")[0].strip() for e in
                    self.headers.get("Accept-Encoding", "").split(",")]
        encoding, served = None, path
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                encoding, served = name, path + suffix
                break
        try:
            body = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1],
                                                   "application/octet-stream"))
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return body

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def make_server(site, port, bind="127.0.0.1", quiet=False):
    handler = functools.partial(type("Handler", (SiteHandler,), {"quiet": quiet}),
                                directory=site)
    return http.server.ThreadingHTTPServer((bind, port), handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site")
    parser.add_argument("port", type=int)
    parser.add_argument("--bind", default="0.0.0.0")
    args = parser.parse_args()
    make_server(args.site, args.port, args.bind).serve_forever()


if __name__ == "__main__":
    main()
