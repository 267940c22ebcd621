#!/usr/bin/env python3
"""An RFC 3161 timestamp server on 127.0.0.1 for the release test, as a public one answers.

    timestamp_server.py CERT KEY CHAIN

CERT and KEY are the timestamping certificate (extended key usage timeStamping) and its
unlocked key, CHAIN the certificates to put in each reply after it. Prints "port N" once it
listens and logs one line per request to standard error. Each POST of a timestamp query
(application/timestamp-query) is answered with the reply of `openssl ts -reply`.
"""
import argparse
import http.server
import os
import subprocess
import sys
import tempfile

CONFIG = """\
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = {folder}/serial
signer_cert = {cert}
signer_key = {key}
certs = {chain}
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
other_policies = 1.3.6.1.4.1.4146.2.2
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class Handler(http.server.BaseHTTPRequestHandler):
    folder = ""
    config = ""

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        query = self.rfile.read(length)
        # One request at a time: openssl ts counts its serial number up in one file.
        query_path = os.path.join(self.folder, "query.tsq")
        reply_path = os.path.join(self.folder, "reply.tsr")
        with open(query_path, "wb") as f:
            f.write(query)
        done = subprocess.run(
            ["openssl", "ts", "-reply", "-config", self.config, "-queryfile", query_path, "-out", reply_path],
            capture_output=True,
        )
        if done.returncode != 0:
            sys.stderr.write(done.stderr.decode(errors="replace"))
            self.send_error(400, "not a timestamp query")
            return
        with open(reply_path, "rb") as f:
            reply = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cert")
    parser.add_argument("key")
    parser.add_argument("chain")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        Handler.folder = folder
        Handler.config = os.path.join(folder, "tsa.cnf")
        with open(os.path.join(folder, "serial"), "w") as f:
            f.write("01\n")
        with open(Handler.config, "w") as f:
            f.write(CONFIG.format(folder=folder, cert=os.path.abspath(args.cert), key=os.path.abspath(args.key),
                                  chain=os.path.abspath(args.chain)))
        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        print(f"port {server.server_address[1]}", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
