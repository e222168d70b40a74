#!/usr/bin/env python3
"""The built-in catalogue's regions and CM endpoints, read from its source
(settings/server_catalogue.cpp), so that the test network (scripts/hermetic) and
the tests' fake CMs use the addresses the program probes, with no second list to
keep in step. (The Windows test hermetic_network checks the aliases against the
program's own probe plan, so a source this reader no longer understands shows.)

    catalogue.py              every distinct address, one a line
    catalogue.py endpoints    every endpoint, "region-number address:port" a line

As a module: regions() gives [(name, [(address, port), ...]), ...] in list order.
"""
import os
import re
import sys

SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                      "settings", "server_catalogue.cpp")


def regions(source=SOURCE):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    # Region names are constants of hex-escaped CP936 bytes.
    names = {}
    for name, escaped in re.findall(r'constexpr char (k\w+)\[\] = "((?:\\x[0-9A-Fa-f]{2})+)"', text):
        names[name] = bytes(int(h, 16) for h in re.findall(r"\\x([0-9A-Fa-f]{2})", escaped))
    table = re.search(r"kCatalogueRows\[\] = \{(.*?)\n\};", text, re.S)
    if not table:
        raise ValueError("no kCatalogueRows table in " + source)
    out = []
    # {kName,  // a comment\n "a:p;" "a:p"},
    for name, body in re.findall(r'\{\s*(k\w+),((?:\s*(?://[^\n]*)?\s*"[^"]*")+)\s*\}',
                                 table.group(1)):
        joined = "".join(re.findall(r'"([^"]*)"', body))
        endpoints = []
        for item in joined.split(";"):
            address, _, port = item.strip().partition(":")
            endpoints.append((address, int(port)))
        out.append((names[name].decode("cp936"), endpoints))
    if not out:
        raise ValueError("no regions in " + source)
    return out


def addresses(source=SOURCE):
    seen = []
    for _, endpoints in regions(source):
        for address, _ in endpoints:
            if address not in seen:
                seen.append(address)
    return seen


def main():
    if sys.argv[1:] == ["endpoints"]:
        for number, (_, endpoints) in enumerate(regions(), 1):
            for address, port in endpoints:
                print("%d %s:%d" % (number, address, port))
    elif not sys.argv[1:]:
        print("\n".join(addresses()))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
