#!/usr/bin/env python3
"""steam/make_regions.py, which turns steam/regions.txt into the program's table:
the rows it refuses (each fails the build, with the row's line and what is wrong),
and a row added to the real table, which comes out after the nine in CP936."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "steam", "make_regions.py")
with open(os.path.join(ROOT, "steam", "regions.txt"), encoding="utf-8") as f:
    TABLE = f.read()
HOST = "cm9-x.cm.steampowered.com:27017"

# (what the row is, the row, a part of the message; None: accepted)
CASES = [
    ("a tenth region", "上海 | 1.2.3.4:27017;1.2.3.4:27019 | " + HOST, None),
    ("a name given twice", "香港 | 1.2.3.4:27017 | " + HOST, "given twice"),
    ("two fields", "上海 | 1.2.3.4:27017", "not `name | endpoints | host`"),
    ("four fields", "上海 | 1.2.3.4:27017 | " + HOST + " | x", "not `name | endpoints | host`"),
    ("an empty field", "上海 |  | " + HOST, "not `name | endpoints | host`"),
    ("no CP936 form", "上海€ | 1.2.3.4:27017 | " + HOST, "no CP936 form"),
    ("a quote in the name", "上\"海 | 1.2.3.4:27017 | " + HOST, "a name has no"),
    ("an octet above 255", "上海 | 1.2.3.256:27017 | " + HOST, "endpoints are"),
    ("a leading zero", "上海 | 1.2.3.04:27017 | " + HOST, "endpoints are"),
    ("port 0", "上海 | 1.2.3.4:0 | " + HOST, "endpoints are"),
    ("port 65536", "上海 | 1.2.3.4:65536 | " + HOST, "endpoints are"),
    ("no port", "上海 | 1.2.3.4 | " + HOST, "endpoints are"),
    ("an empty item", "上海 | 1.2.3.4:1;;1.2.3.5:2 | " + HOST, "endpoints are"),
    ("a trailing ;", "上海 | 1.2.3.4:1; | " + HOST, "endpoints are"),
    ("a host outside the CM domain", "上海 | 1.2.3.4:1 | cm1.example.com:27017", "CM domain"),
    ("a host without a port", "上海 | 1.2.3.4:1 | cm1.cm.steampowered.com", "name.domain:port"),
    ("a host with a quote", "上海 | 1.2.3.4:1 | \"cm1.cm.steampowered.com:27017", "name.domain:port"),
]


def run(row):
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "regions.txt")
        header = os.path.join(folder, "varnock_regions.h")
        with open(table, "w", encoding="utf-8") as f:
            f.write(TABLE + row + "\n")
        done = subprocess.run([sys.executable, SCRIPT, table, header], capture_output=True,
                              text=True)
        text = ""
        if done.returncode == 0:
            with open(header, encoding="utf-8") as f:
                text = f.read()
        return done.returncode, done.stderr, text


def main():
    failures = []
    rows = len(TABLE.rstrip("\n").split("\n")) + 1
    for name, row, message in CASES:
        code, stderr, header = run(row)
        if message is None:
            # The nine and then the new row, its name as CP936 escapes.
            if code != 0 or header.count("    {\"") != 10 or \
                    header.rfind("{\"\\xC9\\xCF\\xBA\\xA3\",") < header.rfind("\\xCF\\xE3\\xB8\\xDB"):
                failures.append("%s: not accepted as the tenth row (%d: %s)" % (name, code, stderr))
        elif code == 0 or message not in stderr or (":%d:" % rows) not in stderr:
            failures.append("%s: expected a failure at line %d saying %r, got %d: %r" %
                            (name, rows, message, code, stderr))
    for failure in failures:
        print(failure)
    print("%d of %d cases passed" % (len(CASES) - len(failures), len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
