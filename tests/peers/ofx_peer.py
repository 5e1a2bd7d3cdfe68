#!/usr/bin/env python3
"""A loopback OFX server: the loopback peer answering by account number.

It reads the OFX request in the body (SGML or XML), takes the account number
of "INVACCTFROM" / "ACCTID" and answers with the route "POST /acct/NUMBER" of
the replies file (a list of replies is answered in turn, as by the loopback
peer); a request without such a route is answered by the routes on its own
path, then by the default. Everything else (recording, TLS, stalls) is the
loopback peer's, see loopback_peer.py.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import loopback_peer  # noqa: E402

_ACCTID = re.compile(rb"<ACCTID>([^<\r\n]*)")


def account_number(body):
    match = _ACCTID.search(body)
    if not match:
        return None
    return match.group(1).strip().decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--replies")
    known, _ = parser.parse_known_args()
    replies = loopback_peer.Replies(known.replies)

    def responder(request):
        number = account_number(request["body"])
        if number is None:
            return None
        key = "POST /acct/" + number
        if key not in replies.routes:
            return None
        return replies.find("POST", "/acct/" + number)

    loopback_peer.main(responder=responder)


if __name__ == "__main__":
    main()
