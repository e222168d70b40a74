#!/usr/bin/env python3
"""Writes the built-in regions as a C++ header: a typed table of CP936 literals.

Usage: make_regions.py TABLE HEADER

TABLE (steam/regions.txt, UTF-8) holds one row a region, `name | endpoints | host`,
with blank lines and `#` comments between them. HEADER gets, in namespace steam,
the struct BuiltInRegion {name, endpoints, host} and the array kBuiltInRegions
in the table's order: the name in code page 936 with every byte above 0x7F as a
hex escape (the UTF-8 name in a comment beside it), the endpoints and the host as
written. The output depends on the table alone, so builds stay reproducible. A
malformed row, a name given twice or without a CP936 form, an endpoint that is
not a dotted IPv4 address with a port, or a host outside the first row's CM
domain fails the build.

As a module (scripts/catalogue.py): read(TABLE) gives [(name, [(address, port),
...], host), ...] in the table's order, checked as above."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "regions.txt")
HOST = re.compile(r"^([A-Za-z0-9-]+)(\.[A-Za-z0-9.-]+:)([1-9][0-9]{0,4})$")


def _texts_module():
    """settings/make_texts.py, for its C literal writer."""
    folder = os.path.join(os.path.dirname(HERE), "settings")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    sys.dont_write_bytecode = True  # nothing written into the source tree
    import make_texts
    return make_texts


def _port(text):
    if not re.fullmatch(r"[1-9][0-9]{0,4}", text) or int(text) > 65535:
        return None
    return int(text)


def _endpoint(item):
    address, colon, port = item.partition(":")
    octets = address.split(".")
    if not colon or len(octets) != 4 or _port(port) is None:
        return None
    for octet in octets:
        if not re.fullmatch(r"0|[1-9][0-9]{0,2}", octet) or int(octet) > 255:
            return None
    return address, int(port)


def read(table=TABLE):
    rows, names, domain = [], set(), None
    with open(table, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.strip()
            if not text or text.startswith("#"):
                continue

            def fail(why):
                sys.exit("%s:%d: %s" % (table, number, why))

            fields = [field.strip() for field in text.split("|")]
            if len(fields) != 3 or not all(fields):
                fail("not `name | endpoints | host`")
            name, endpoints, host = fields
            if any(ord(c) < 0x20 or c in "=[];\"" for c in name):
                fail("%s: a name has no control characters, =, [, ], ; or quotes" % name)
            try:
                name.encode("cp936")
            except UnicodeEncodeError:
                fail("%s has no CP936 form" % name)
            if name in names:
                fail("%s given twice" % name)
            names.add(name)
            parsed = [_endpoint(item) for item in endpoints.split(";")]
            if None in parsed:
                fail("%s: endpoints are address:port parted by ;" % name)
            match = HOST.match(host)
            if not match or _port(match.group(3)) is None:
                fail("%s: the host is name.domain:port" % name)
            if domain is None:
                domain = match.group(2)
            elif match.group(2) != domain:
                fail("%s: every host is in the CM domain %s" % (name, domain[1:-1]))
            rows.append((name, parsed, host))
    if not rows:
        sys.exit("%s: no regions" % table)
    return rows


def main(table, header):
    texts = _texts_module()
    literal = texts.literal
    lines = []
    for name, endpoints, host in read(table):
        joined = ";".join("%s:%d" % endpoint for endpoint in endpoints)
        lines.append("    // %s\n    {%s,\n     %s,\n     %s},\n" %
                     (name, literal(name.encode("cp936")), literal(joined.encode("ascii")),
                      literal(host.encode("ascii"))))
    texts.write_header(
        header, "The built-in regions in CP936", "steam/make_regions.py", "steam/regions.txt",
        "steam",
        "struct BuiltInRegion {\n"
        "    const char* name;       // CP936, as the list shows it\n"
        "    const char* endpoints;  // \"a.b.c.d:port;...\", in the order Steam receives\n"
        "    const char* host;       // \"host:port\" of the CM host lines\n"
        "};\n\n"
        "inline constexpr BuiltInRegion kBuiltInRegions[] = {\n" + "".join(lines) + "};\n\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
