#!/usr/bin/env python3
"""The built-in regions and their CM endpoints, read from the program's own data
file (steam/regions.txt, through steam/make_regions.py, which the build uses
too), so that the test network (scripts/hermetic) and the tests' fake CMs use the
addresses the program probes, with no second list to keep in step. (The Windows
test hermetic_network checks the aliases against the program's own probe plan.)

    catalogue.py              every distinct address, one a line
    catalogue.py endpoints    every endpoint, "region-number address:port" a line

As a module: regions() gives [(name, [(address, port), ...]), ...] in list order.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "steam", "regions.txt")


def _reader():
    """steam/make_regions.py, whose reader the build uses too."""
    folder = os.path.join(ROOT, "steam")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    sys.dont_write_bytecode = True  # nothing written into the source tree
    import make_regions
    return make_regions


def regions(source=SOURCE):
    return [(name, endpoints) for name, endpoints, _ in _reader().read(source)]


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
