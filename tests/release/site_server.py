#!/usr/bin/env python3
"""Serves an update site folder on 127.0.0.1 for the release test, as a static web server does.

    site_server.py FOLDER [--slow NAME SECONDS]

Prints "port N" once it listens (on a port of its own choosing) and logs one line per request
to standard error. --slow spreads the body of the file NAME over about SECONDS seconds, so that
a download on this machine lasts long enough to be watched.
"""
import argparse
import functools
import http.server
import os
import sys
import time

CHUNK = 64 * 1024


class Handler(http.server.SimpleHTTPRequestHandler):
    slow_name = None
    slow_seconds = 0.0

    def copyfile(self, source, outputfile):
        if self.slow_name is None or os.path.basename(self.path) != self.slow_name:
            return super().copyfile(source, outputfile)
        size = os.fstat(source.fileno()).st_size
        pause = self.slow_seconds / max(1, -(-size // CHUNK))
        while chunk := source.read(CHUNK):
            outputfile.write(chunk)
            outputfile.flush()
            time.sleep(pause)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--slow", nargs=2, metavar=("NAME", "SECONDS"))
    args = parser.parse_args()
    if args.slow:
        Handler.slow_name, Handler.slow_seconds = args.slow[0], float(args.slow[1])
    handler = functools.partial(Handler, directory=args.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
