#!/usr/bin/env python3
"""Time from starting Varnock.exe under Wine to its visible main window, with a
large damaged Steam_parameter.ini beside it (by default 80,000 keys, about 2 MB)
and, for scale, with the usual two-line file.

    startup_time.py --exe Varnock.exe --probe window_probe.exe --prefix DIR [--runs N]

Needs an X display (scripts/bench startup runs it under xvfb-run). The window
counts as up when X shows a mapped window titled "Varnock"; polling with xdotool
every 20 ms keeps the reading within a few tens of milliseconds. After each timed
run the probe checks that the options box shows the value from the file's last
line, so the whole file was really read.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LAST_OPTIONS = "-from-the-last-line"


def large_ini(keys, size):
    """keys distinct keys in [Steam] and a few other sections, padded to about size
    bytes; the real parameter pair comes last so that every line has to be read."""
    per_line = max(size // keys, 12)
    lines = ["[Steam]"]
    for i in range(keys):
        if i and i % 20000 == 0:
            lines.append("[Junk%d]" % (i // 20000))
        key = "k%06d" % i
        lines.append(key + "=" + "v" * max(per_line - len(key) - 3, 1))
    lines.append("[Steam]")
    lines.append("parameter=" + LAST_OPTIONS)
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


class Wine:
    def __init__(self, prefix):
        subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix"), prefix], check=True)
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
        self.drive_c = os.path.join(prefix, "drive_c")

    def start(self, *args):
        return subprocess.Popen(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def probe(self, probe_exe):
        out = subprocess.run(["wine", probe_exe], env=self.env, capture_output=True,
                             stdin=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
        return [json.loads(line) for line in out.splitlines() if line.strip()]


def window_up():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Varnock$"],
                           capture_output=True)
    return found.returncode == 0 and found.stdout.strip()


def time_to_window(wine, exe, timeout):
    start = time.monotonic()
    app = wine.start(exe)
    try:
        while not window_up():
            if time.monotonic() - start > timeout:
                return None, app
            if app.poll() is not None:
                sys.exit("the program ended (exit code %s) before its window appeared" % app.returncode)
            time.sleep(0.02)
        return time.monotonic() - start, app
    except BaseException:
        app.kill()
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--keys", type=int, default=80000)
    parser.add_argument("--size", type=int, default=2 * 1024 * 1024)
    parser.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display (scripts/bench startup runs it under xvfb-run)")

    wine = Wine(os.path.abspath(args.prefix))
    app_dir = os.path.join(wine.drive_c, "VarnockStartup")
    shutil.rmtree(app_dir, ignore_errors=True)
    os.makedirs(app_dir)
    exe = os.path.join(app_dir, "Varnock.exe")
    shutil.copy(args.exe, exe)
    probe = os.path.join(app_dir, "window_probe.exe")
    shutil.copy(args.probe, probe)
    ini = os.path.join(app_dir, "Steam_parameter.ini")

    files = [
        ("two-line file", b"[Steam]\r\nparameter=" + LAST_OPTIONS.encode() + b"\r\n"),
        ("%d keys" % args.keys, large_ini(args.keys, args.size)),
    ]
    print("Varnock.exe: %s" % os.path.abspath(args.exe))
    for name, content in files:
        with open(ini, "wb") as f:
            f.write(content)
        times = []
        for _ in range(args.runs):
            seconds, app = time_to_window(wine, exe, args.timeout)
            try:
                if seconds is None:
                    print("%s (%d bytes): no window within %.0f s" %
                          (name, len(content), args.timeout))
                    sys.exit(1)
                # The probe prints child windows as lines of their own.
                # A Wine start now and then comes back empty-handed while the
                # previous run's process is still being torn down: ask again.
                for _ in range(3):
                    windows = wine.probe(probe)
                    if windows:
                        break
                    time.sleep(0.5)
                texts = [w["text"] for w in windows if w["class"].lower() == "edit"]
                if LAST_OPTIONS not in texts:
                    sys.exit("the options box does not show the file's value: %r" % windows)
                times.append(seconds)
            finally:
                app.kill()
                app.wait()
                # Let Wine finish ending the process before the next start.
                deadline = time.monotonic() + 10
                while window_up() and time.monotonic() < deadline:
                    time.sleep(0.05)
                time.sleep(0.3)
        with open(ini, "rb") as f:
            if f.read() != content:
                sys.exit("the program changed Steam_parameter.ini without a start")
        print("%-14s %9d bytes: median %.2f s (min %.2f, max %.2f; %d runs)" %
              (name, len(content), statistics.median(times), min(times), max(times), len(times)))


if __name__ == "__main__":
    main()
