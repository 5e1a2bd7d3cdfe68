#!/usr/bin/env python3
"""A loopback HTTP(S) server that tests talk to in place of an outside server.

It listens on 127.0.0.1 at a port the system chooses and prints that port,
alone, on the first line of its standard output. Every request it receives is
appended to the record file as one JSON line before it is answered:

    {"method": "POST", "path": "/a?b=1", "headers": [["Host", "..."], ...],
     "body_base64": "...", "client_port": 51234, "tls": true}

Header texts and the path are the bytes received read as UTF-8. client_port
is the port of the client's end of the connection (the same for requests sent
over one reused connection).

Replies come from the replies file (JSON):

    {"routes": {"GET /path": REPLY, "POST /other": [REPLY, REPLY]},
     "default": REPLY}

A route is matched on the method and the whole path (query included), then on
the path without its query. A list of replies is answered in turn, its last
reply again once the list is used up. Without a route the default answers;
without a default, 404. A REPLY is an object with

    status       the status code (200)
    headers      [["Name", "value"], ...] or {"Name": "value"}
    body         the body as text (sent as UTF-8), or
    body_base64  the body's bytes, or
    echo         true: the body is the request's body
    stall        seconds to wait before answering at all
    hold         a file's path: no answer until it exists
    close        true: the connection is closed after the reply

With --cert and --key it speaks HTTPS with that certificate chain and key.

Other peers build on this one: they call main() with a responder, a function
given the recorded request (as above, with "body" holding the bytes) that
returns a REPLY, or None to answer from the replies file.

Only the Python standard library is used. The server runs until it is ended
with SIGTERM.
"""

import argparse
import base64
import json
import os
import socketserver
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def _text(value):
    """A header or path text (read as Latin-1 by http.server) as UTF-8 text."""
    try:
        return value.encode("latin-1").decode("utf-8", "replace")
    except UnicodeEncodeError:
        return value


class Replies:
    def __init__(self, path):
        self.routes = {}
        self.default = None
        self.used = {}
        self.lock = threading.Lock()
        if path:
            with open(path, "r", encoding="utf-8") as f:
                data = json.load(f)
            self.routes = data.get("routes", {})
            self.default = data.get("default")

    def find(self, method, path):
        keys = [method + " " + path]
        if "?" in path:
            keys.append(method + " " + path.split("?", 1)[0])
        for key in keys:
            if key in self.routes:
                reply = self.routes[key]
                if isinstance(reply, list):
                    with self.lock:
                        n = self.used.get(key, 0)
                        self.used[key] = n + 1
                    if not reply:
                        return None
                    return reply[min(n, len(reply) - 1)]
                return reply
        return self.default


class Recorder:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, entry):
        if not self.path:
            return
        line = json.dumps(entry, ensure_ascii=True) + "\n"
        with self.lock:
            with open(self.path, "a", encoding="ascii") as f:
                f.write(line)
                f.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LoopbackPeer/1.0"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size_line = self.rfile.readline()
                size = int(size_line.split(b";", 1)[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def _handle(self):
        server = self.server
        body = self._read_body()
        entry = {
            "method": self.command,
            "path": _text(self.path),
            "headers": [[_text(k), _text(v)] for k, v in self.headers.items()],
            "body_base64": base64.b64encode(body).decode("ascii"),
            "client_port": self.client_address[1],
            "tls": server.ssl_context is not None,
        }
        server.recorder.write(entry)

        reply = None
        if server.responder is not None:
            request = dict(entry)
            request["body"] = body
            reply = server.responder(request)
        if reply is None:
            reply = server.replies.find(self.command, self.path)
        if reply is None:
            reply = {"status": 404, "body": "no reply for " + self.command + " " + self.path}

        stall = float(reply.get("stall", 0))
        if stall > 0:
            time.sleep(stall)
        hold = reply.get("hold")
        while hold and not os.path.exists(hold):
            time.sleep(0.02)

        if reply.get("echo"):
            payload = body
        elif "body_base64" in reply:
            payload = base64.b64decode(reply["body_base64"])
        else:
            payload = reply.get("body", "").encode("utf-8")

        headers = reply.get("headers", [])
        if isinstance(headers, dict):
            headers = list(headers.items())
        self.send_response(int(reply.get("status", 200)))
        names = set()
        for name, value in headers:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(payload)))
        if reply.get("close"):
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)
        self.wfile.flush()

    def do_GET(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def do_PUT(self):
        self._handle()

    def do_DELETE(self):
        self._handle()

    def do_HEAD(self):
        self._handle()


class LoopbackServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, ssl_context, replies, recorder, responder):
        self.ssl_context = ssl_context
        self.replies = replies
        self.recorder = recorder
        self.responder = responder
        super().__init__(("127.0.0.1", 0), Handler)

    def server_bind(self):
        # No name lookup of the address (HTTPServer would ask for its full name).
        socketserver.TCPServer.server_bind(self)
        self.server_name = "127.0.0.1"
        self.server_port = self.server_address[1]

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a client
        # that refuses it holds up nobody else.
        if self.ssl_context is not None:
            request = self.ssl_context.wrap_socket(request, server_side=True)
        try:
            self.RequestHandlerClass(request, client_address, self)
        finally:
            if self.ssl_context is not None:
                request.close()

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, (ssl.SSLError, ConnectionError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def main(argv=None, responder=None):
    parser = argparse.ArgumentParser(description="Loopback HTTP(S) test peer")
    parser.add_argument("--record", help="file that receives one JSON line per request")
    parser.add_argument("--replies", help="JSON file of the replies")
    parser.add_argument("--cert", help="PEM certificate chain: speak HTTPS")
    parser.add_argument("--key", help="PEM private key of the certificate")
    args = parser.parse_args(argv)

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    server = LoopbackServer(context, Replies(args.replies), Recorder(args.record), responder)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
