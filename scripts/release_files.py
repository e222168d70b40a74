#!/usr/bin/env python3
"""The release files, written so that the same inputs give the same bytes, and a
check of what users get. Called by scripts/package and scripts/test.

  release_files.py make  --exe EXE --license FILE --guide FILE --version V
                         --time EPOCH --out DIR
      writes DIR/Varnock-V-win32.zip (Varnock.exe, LICENSE, 使用说明.txt) and
      DIR/Varnock.exe
  release_files.py check --zip ZIP --exe EXE --version V --signed yes|no
      exits non-zero, naming each fault, unless the zip is as make writes it and
      EXE (the zip's copy too) carries an Authenticode signature or none, as told
"""
import argparse
import os
import shutil
import struct
import sys
import time
import zipfile

GUIDE_NAME = "使用说明.txt"
ENTRY_NAMES = ["Varnock.exe", "LICENSE", GUIDE_NAME]
BOM = b"\xef\xbb\xbf"
UTF8_NAME_FLAG = 0x800
# "Made by" Unix, with ordinary file modes in the high half of the attributes and
# no DOS attribute bits in the low byte (an ordinary file to Windows' tools). Made
# by MS-DOS instead, Info-ZIP's unzip reads every name as an OEM code page name,
# UTF-8 flag or not.
CREATE_SYSTEM_UNIX = 3
MODES = {"Varnock.exe": 0o100755, "LICENSE": 0o100644, GUIDE_NAME: 0o100644}
COPYRIGHT = "Copyright (c) 2026 the Varnock authors"


def zip_name(version):
    return "Varnock-%s-win32.zip" % version


def windows_text(text):
    """Text with CR LF line ends, whatever it had."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def guide_bytes(source, version):
    """The guide as Notepad reads it right: UTF-8 with a byte-order mark, CR LF."""
    text = source.decode("utf-8-sig").replace("@VERSION@", version)
    return BOM + windows_text(text).encode("utf-8")


def zip_time(epoch):
    """A zip entry time (no time zone, two-second steps) from a Unix time, in UTC."""
    stamp = time.gmtime(max(int(epoch), 315532800))  # zip times start in 1980
    return stamp[:6]


def certificate_table(exe):
    """(offset, size) of a PE file's certificate table, where Authenticode keeps
    its signature; (0, 0) when there is none; None when it is not a PE file."""
    if len(exe) < 0x40 or exe[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[pe:pe + 4] != b"PE\0\0" or len(exe) < pe + 24 + 2:
        return None
    optional = pe + 24
    magic = struct.unpack_from("<H", exe, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, 0)
    if directories == optional or len(exe) < directories + 5 * 8:
        return None
    count = struct.unpack_from("<I", exe, directories - 4)[0]
    if count < 5:
        return (0, 0)
    return struct.unpack_from("<II", exe, directories + 4 * 8)


def make(args):
    with open(args.exe, "rb") as f:
        exe = f.read()
    with open(args.license, "rb") as f:
        license_text = windows_text(f.read().decode("utf-8")).encode("utf-8")
    with open(args.guide, "rb") as f:
        guide = guide_bytes(f.read(), args.version)

    os.makedirs(args.out, exist_ok=True)
    when = zip_time(args.time)
    target = os.path.join(args.out, zip_name(args.version))
    partial = target + ".partial"
    # Entries in a fixed order with fixed times and attributes and no extra fields;
    # zipfile flags the non-ASCII name as UTF-8 itself.
    with zipfile.ZipFile(partial, "w") as zf:
        for name, data in zip(ENTRY_NAMES, [exe, license_text, guide]):
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = CREATE_SYSTEM_UNIX
            info.external_attr = MODES[name] << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            zf.writestr(info, data, compresslevel=9)
    os.replace(partial, target)
    shutil.copyfile(args.exe, os.path.join(args.out, "Varnock.exe"))


def check(args):
    faults = []
    with open(args.exe, "rb") as f:
        exe = f.read()
    with open(args.zip, "rb") as f:
        raw = f.read()
    with zipfile.ZipFile(args.zip) as zf:
        infos = zf.infolist()
        names = [i.filename for i in infos]
        if names != ENTRY_NAMES:
            faults.append("entries are %r, not %r" % (names, ENTRY_NAMES))
        bad = zf.testzip()
        if bad:
            faults.append("entry %s is damaged" % bad)
        for info in infos:
            local_name_len, local_extra_len = struct.unpack_from("<HH", raw, info.header_offset + 26)
            local_name = raw[info.header_offset + 30:info.header_offset + 30 + local_name_len]
            if info.extra or local_extra_len:
                faults.append("%s has extra fields" % info.filename)
            if (info.create_system != CREATE_SYSTEM_UNIX
                    or info.external_attr != MODES.get(info.filename, 0) << 16):
                faults.append("%s has attributes of system %d: %#x"
                              % (info.filename, info.create_system, info.external_attr))
            if info.compress_type != zipfile.ZIP_DEFLATED:
                faults.append("%s is not deflated" % info.filename)
            if local_name != info.filename.encode("utf-8"):
                faults.append("%s: local header name is %r" % (info.filename, local_name))
            if not info.filename.isascii() and not info.flag_bits & UTF8_NAME_FLAG:
                faults.append("%s is not flagged as a UTF-8 name" % info.filename)
        if len({i.date_time for i in infos}) > 1:
            faults.append("entries have different times")
        contents = {i.filename: zf.read(i) for i in infos}

    if contents.get("Varnock.exe") != exe:
        faults.append("Varnock.exe in the zip differs from %s" % args.exe)
    table = certificate_table(exe)
    if table is None:
        faults.append("%s is not a PE file" % args.exe)
    elif args.signed == "yes" and (table[1] == 0 or sum(table) != len(exe)):
        faults.append("%s has no signature at its end (certificate table %r of %d bytes)"
                      % (args.exe, table, len(exe)))
    elif args.signed == "no" and table != (0, 0):
        faults.append("%s has a certificate table %r, but it was not signed" % (args.exe, table))

    license_text = contents.get("LICENSE", b"")
    if not license_text.startswith(b"MIT License") or COPYRIGHT.encode() not in license_text:
        faults.append("LICENSE is not the MIT licence with the line %r" % COPYRIGHT)

    guide = contents.get(GUIDE_NAME, b"")
    if not guide.startswith(BOM):
        faults.append("the guide has no UTF-8 byte-order mark")
    try:
        text = guide[len(BOM):].decode("utf-8")
    except UnicodeDecodeError as e:
        faults.append("the guide is not UTF-8: %s" % e)
        text = ""
    for blob, what in ((guide, "guide"), (license_text, "LICENSE")):
        if blob.count(b"\n") != blob.count(b"\r\n") or blob.count(b"\r") != blob.count(b"\r\n"):
            faults.append("the %s has line ends other than CR LF" % what)
    if "@VERSION@" in text or ("Varnock %s " % args.version) not in text:
        faults.append("the guide does not name version %s" % args.version)

    for fault in faults:
        print("release check: " + fault, file=sys.stderr)
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    for option in ("--exe", "--license", "--guide", "--version", "--time", "--out"):
        m.add_argument(option, required=True)
    c = sub.add_parser("check")
    for option in ("--zip", "--exe", "--version"):
        c.add_argument(option, required=True)
    c.add_argument("--signed", required=True, choices=("yes", "no"))
    args = parser.parse_args()
    if args.command == "make":
        make(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
