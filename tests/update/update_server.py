#!/usr/bin/env python3
"""Update server for the self-update tests.

Serves the files of a folder and a few misbehaving routes. Prints its port
on the first line of stdout. Usage: update_server.py <folder> [cert key]
With a certificate and key it speaks HTTPS.

  /software/version.php   the exact query only; body from reply.txt,
                          status from status.txt (default 200); never
                          answers when hang.txt holds anything, redirects
                          to the address in redirect.txt
  /files/<name>           the file, with content-length
  /nolength/<name>        the file without content-length
  /short/<name>           announces the full length, sends half
  /biglength/<name>       announces one byte more than it sends
  /gzip/<name>            the file gzip-encoded when the client accepts it
  /redirect/<n>/<rest>    redirects n times, then to /<rest>
  /loop                   redirects to itself
  /to/<url>               redirects to the url (percent-encoded)
  /hang                   never answers
  /slow/<name>            sends half, then stalls
"""
import gzip
import http.server
import os
import ssl
import sys
import time
import urllib.parse

ROOT = sys.argv[1]
QUERY = "api=1&name=LMQ4720ToolBox&ini=1"


def read(name, default=b""):
    try:
        with open(os.path.join(ROOT, name), "rb") as f:
            return f.read()
    except OSError:
        return default


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        with open(os.path.join(ROOT, "requests.log"), "a") as f:
            f.write(self.path + "\n")

    def send(self, status, body, length=None, headers=()):
        self.send_response(status)
        if length is not None:
            self.send_header("Content-Length", str(length))
        for k, v in headers:
            self.send_header(k, v)
        if length is None:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, where):
        self.send(302, b"", 0, [("Location", where)])

    def file(self, rest):
        data = read(urllib.parse.unquote(rest), None)
        if data is None:
            self.send(404, b"missing", 7)
        return data

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path == "/software/version.php":
            if url.query != QUERY:
                return self.send(400, b"bad query", 9)
            if read("hang.txt"):
                time.sleep(60)
                return
            where = read("redirect.txt").decode()
            if where:
                return self.redirect(where)
            status = int(read("status.txt", b"200").strip() or 200)
            body = read("reply.txt")
            return self.send(status, body, len(body))
        if path == "/hang":
            time.sleep(60)
            return
        if path.startswith("/loop"):
            return self.redirect("/loop")
        if path.startswith("/to/"):
            return self.redirect(urllib.parse.unquote(path[4:]))
        if path.startswith("/redirect/"):
            _, _, n, rest = path.split("/", 3)
            n = int(n)
            return self.redirect(f"/redirect/{n - 1}/{rest}" if n > 1 else "/" + rest)
        kind, _, rest = path[1:].partition("/")
        if path.endswith(".sig"):
            kind = "files"  # signatures always come whole
        if kind == "files":
            data = self.file(rest)
            if data is not None:
                self.send(200, data, len(data))
        elif kind == "nolength":
            data = self.file(rest)
            if data is not None:
                self.send(200, data)
        elif kind == "short":
            data = self.file(rest)
            if data is not None:
                self.send(200, data[: len(data) // 2], len(data))
                self.close_connection = True
        elif kind == "biglength":
            data = self.file(rest)
            if data is not None:
                self.send(200, data, len(data) + 1)
                self.close_connection = True
        elif kind == "gzip":
            data = self.file(rest)
            if data is not None:
                if "gzip" in self.headers.get("Accept-Encoding", ""):
                    z = gzip.compress(data)
                    self.send(200, z, len(z), [("Content-Encoding", "gzip")])
                else:
                    self.send(200, data, len(data))
        elif kind == "slow":
            data = self.file(rest)
            if data is not None:
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                time.sleep(60)
        else:
            self.send(404, b"missing", 7)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
