#!/usr/bin/env python3
"""A loopback stand-in for the maker's cloud backup service, for the tests.

It speaks the three requests of the service over HTTPS with the certificate it is given:
GET api/cloud/books/<id>/ (the current revision's metadata), PUT and GET on its snapshot/ URL.
Books live in the store folder: <id>/meta.json, <id>/snapshot.zip, <id>/operations.json, and
an optional <id>/serve.json that a test writes to make the answers hostile:
  {"omit_length": true}        the snapshot is sent without Content-Length
  {"redirect": "<url>"}        the metadata request answers 302 to that address
  {"cut": "metadata"}          the metadata answer promises more bytes than it sends, then closes
  {"cut": "error"}             the metadata request answers 403 with a cloud error, cut the same way
  {"cut": "snapshot"}          the snapshot answer is cut the same way
  {"trickle": "metadata"}      the metadata answer's body comes one byte every 0.2 s
  {"trickle": "answer"}        the whole metadata answer, status line first, comes the same way
Every request is appended to the log as one JSON line (method, path, authorization, and the
client's port as "peer", which tells the requests of one connection).
The port chosen by the system is printed on the first line of standard output.
"""
import argparse
import base64
import hashlib
import json
import os
import ssl
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

args = None


def book_dir(book_id):
    return os.path.join(args.store, book_id.lower())


def read_json(path, default=None):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read())
    except FileNotFoundError:
        return default


def write_json(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(value, f)
    os.replace(tmp, path)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def record(self):
        with open(args.log, "a") as f:
            f.write(json.dumps({"method": self.command, "path": self.path,
                                "host": self.headers.get("Host"),
                                "peer": self.client_address[1],
                                "authorization": self.headers.get("Authorization"),
                                "title": self.headers.get("X-Sorvel-Title")}) + "\n")

    def trickle(self, data):
        try:
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                time.sleep(0.2)
        except OSError:
            pass  # the client gave up, as it should
        self.close_connection = True

    def answer(self, status, body, headers=None, length=True, cut=False, declared=None, trickle=None):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        if trickle == "answer":
            head = "HTTP/1.1 %d OK\r\nContent-Length: %d\r\n\r\n" % (status, len(data))
            return self.trickle(head.encode() + data)
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if cut:
            self.send_header("Content-Length", str(declared or len(data) + 100))
            self.close_connection = True
        elif length:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if trickle == "metadata":
            return self.trickle(data)
        self.wfile.write(data)

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        parts = [p for p in url.path.split("/") if p]
        query = dict(urllib.parse.parse_qsl(url.query))
        if len(parts) < 4 or parts[:3] != ["api", "cloud", "books"]:
            return None, None, None
        snapshot = len(parts) == 5 and parts[4] == "snapshot"
        return urllib.parse.unquote(parts[3]), snapshot, query

    def authorised(self):
        if self.headers.get("Authorization") != "Bearer " + args.token:
            self.answer(401, {"code": "unauthorized", "detail": "Sign in again."})
            return False
        return True

    def do_GET(self):
        self.record()
        if not self.authorised():
            return
        book_id, snapshot, query = self.route()
        if book_id is None:
            return self.answer(404, b"")
        folder = book_dir(book_id)
        meta = read_json(os.path.join(folder, "meta.json"))
        serve = read_json(os.path.join(folder, "serve.json"), {})
        if meta is None:
            return self.answer(404, {"code": "not_found", "detail": "No such cloud book."})
        if not snapshot:
            if "redirect" in serve:
                return self.answer(302, b"", {"Location": serve["redirect"]})
            if serve.get("cut") == "error":
                return self.answer(403, {"code": "quota", "detail": "Storage is full."}, cut=True)
            return self.answer(200, meta, cut=serve.get("cut") == "metadata", trickle=serve.get("trickle"))
        if query.get("revision") != str(meta["revision"]):
            return self.answer(409, {"code": "revision_conflict", "detail": "Old revision.", "book": meta})
        with open(os.path.join(folder, "snapshot.zip"), "rb") as f:
            data = f.read()
        headers = {"Content-Type": "application/zip", "X-Sorvel-Revision": str(meta["revision"]),
                   "X-Sorvel-Project-Id": meta["project_id"], "X-Sorvel-SHA256": meta["sha256"]}
        if serve.get("cut") == "snapshot":
            return self.answer(200, data[: len(data) // 2], headers, cut=True, declared=len(data))
        self.answer(200, data, headers, length=not serve.get("omit_length", False))

    def do_PUT(self):
        self.record()
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if not self.authorised():
            return
        book_id, snapshot, query = self.route()
        if book_id is None or not snapshot:
            return self.answer(404, b"")
        folder = book_dir(book_id)
        os.makedirs(folder, exist_ok=True)
        operations = read_json(os.path.join(folder, "operations.json"), {})
        operation = query.get("operation_id", "").lower()
        if operation in operations:
            return self.answer(200, operations[operation])
        meta = read_json(os.path.join(folder, "meta.json"))
        current = meta["revision"] if meta else 0
        if int(query.get("base_revision", "-1")) != current:
            return self.answer(409, {"code": "revision_conflict", "detail": "Newer revision.", "book": meta})
        digest = hashlib.sha256(data).hexdigest()
        if digest != self.headers.get("X-Sorvel-SHA256"):
            return self.answer(400, {"code": "checksum_mismatch", "detail": "The upload was damaged."})
        title = base64.b64decode(self.headers.get("X-Sorvel-Title", "")).decode()
        meta = {"id": book_id, "project_id": query.get("project_id"), "title": title,
                "revision": current + 1, "sha256": digest, "size_bytes": len(data),
                "updated_at": "2026-12-20T08:00:%02d+00:00" % (current + 1)}
        with open(os.path.join(folder, "snapshot.zip"), "wb") as f:
            f.write(data)
        write_json(os.path.join(folder, "meta.json"), meta)
        operations[operation] = meta
        write_json(os.path.join(folder, "operations.json"), operations)
        self.answer(200, meta)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--store", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--token", required=True)
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
