#!/usr/bin/env python3
"""A loopback stand-in for the web data service of prices and currency rates.

It builds on loopback_peer: every request is recorded there (path and body),
and replies come from the replies file the test wrote. Before that, a POST is
checked for the service's multipart form: the Content-Type header must name
the boundary "---------------------------7d4c71140788", and the body must be
the opening delimiter, the "txnDataArea" form field's disposition line, an
empty line, the request lines and the closing delimiter with nothing after
it. A request that breaks the form is answered 400 with the reason, so a
test that expects its table sees the download fail.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import loopback_peer  # noqa: E402

BOUNDARY = b"---------------------------7d4c71140788"
OPENING = b"--" + BOUNDARY + b"\r\nContent-Disposition: form-data; name=\"txnDataArea\"\r\n\r\n"
CLOSING = b"--" + BOUNDARY + b"--"


def check(request):
    if request["method"] != "POST":
        return None
    content_type = ""
    for name, value in request["headers"]:
        if name.lower() == "content-type":
            content_type = value
    if content_type != "multipart/form-data; boundary=" + BOUNDARY.decode("ascii"):
        return {"status": 400, "body": "bad content type: " + content_type}
    body = request["body"]
    if not body.startswith(OPENING):
        return {"status": 400, "body": "bad multipart opening"}
    if not body.endswith(CLOSING):
        return {"status": 400, "body": "bad multipart closing"}
    if body.count(BOUNDARY) != 2:
        return {"status": 400, "body": "boundary inside the field"}
    return None


if __name__ == "__main__":
    loopback_peer.main(responder=check)
