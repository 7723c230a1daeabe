#!/usr/bin/python3
"""Tests only: a small HTTPS server on 127.0.0.1 for the updater's tests.

Usage: https_fixture.py ROOT. Makes a throw-away certificate authority and a
certificate for 127.0.0.1 in ROOT/tls (ca.pem is what the client trusts),
serves the files of ROOT/files, appends each request's path to
ROOT/requests.log, and prints "port N" once it listens.

Per file NAME, the test steers the answers with files in ROOT/control:
NAME.status holds an HTTP status to answer with, NAME.hang makes the server
accept the request and never answer. Query parameters: rate=B sends the body
at B bytes a second (in pieces of piece=N bytes, 16384 unless given),
nolength=1 leaves out Content-Length, truncate=N sends only the first N bytes
of the body (while announcing all of it).
"""
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import time
import urllib.parse


def make_tls(tls):
    os.makedirs(tls, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=tls,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Hourlark test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(tls, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        root = self.server.root
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        name = os.path.basename(url.path)
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(url.path + "\n")
        control = os.path.join(root, "control", name)
        if os.path.exists(control + ".hang"):
            # Accepted, never answered: wait until the client gives up.
            try:
                while self.connection.recv(1024):
                    pass
            except OSError:
                pass
            self.close_connection = True
            return
        status = 200
        if os.path.exists(control + ".status"):
            with open(control + ".status") as f:
                status = int(f.read().strip())
        path = os.path.join(root, "files", name)
        body = b""
        if status == 200:
            if not os.path.isfile(path):
                status = 404
            else:
                with open(path, "rb") as f:
                    body = f.read()
        if status != 200:
            body = b'{"message": "refused"}'
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if "nolength" in query:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if "truncate" in query:
            self.wfile.write(body[: int(query["truncate"])])
            self.wfile.flush()
            self.close_connection = True
            return
        rate = int(query.get("rate", "0"))
        if rate <= 0:
            self.wfile.write(body)
            return
        piece = max(1, int(query.get("piece", "16384")))
        start = time.monotonic()
        for at in range(0, len(body), piece):
            due = start + at / rate
            delay = due - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.wfile.write(body[at:at + piece])
            self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    root = sys.argv[1]
    tls = os.path.join(root, "tls")
    make_tls(tls)
    os.makedirs(os.path.join(root, "files"), exist_ok=True)
    os.makedirs(os.path.join(root, "control"), exist_ok=True)
    server = Server(("127.0.0.1", 0), Handler)
    server.root = root
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(tls, "server.pem"), os.path.join(tls, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
