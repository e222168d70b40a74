#!/usr/bin/env python3
"""End-to-end tests: the real Varnock.exe under Wine on an X display, driven with
real mouse and keyboard input (xdotool), against a demo Steam installation in a
private Wine prefix. Message texts are read from the running program's windows
with window_probe.exe.

Run one case:  e2e_test.py --exe Varnock.exe --probe window_probe.exe \
                 --fake-steam fake_steam.exe --planted-dll planted.dll \
                 --prefix DIR --data DIR CaseName
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ARGS = None
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import catalogue  # noqa: E402  (scripts/catalogue.py)
from greeters import Greeters  # noqa: E402

NO_REGION = "请选择一个服务器"
STILL_RUNNING = ("请先退出Steam!", "Steam仍在运行")
NO_PATH = ("无法找到Steam客户端路径!", "404")
LAUNCH_FAILED = ("Steam主进程运行失败,请尝试手动运行!", "运行失败")
NO_WINDOW = ("程序窗口创建失败,无法运行!", "运行失败")
NO_ANSWER = ("所有地区都没有应答,无法选出最快的地区.什么都没有改动.", "测速失败")
NO_PLACE = ("未能固定地区:config.vdf里找不到写入CM服务器的位置,文件未改动.", "固定失败")
UNANSWERED = (" 的服务器在上一轮测速中都没有应答,固定后 Steam 可能无法登录.仍要固定到这个地区吗?",
              "服务器没有应答")
YES_BUTTON, NO_BUTTON = "是", "否"
CLOSING = "正在关闭 Steam…"
FORCING = "Steam 未响应，正在强制结束…"
NO_WINDOW_EXIT_CODE = 3
SYSTEM_DIALOG_CLASS = "#32770"
DEFAULT_TITLE = "提示："
OK_BUTTON = "确认"
MSGBOX_CLASS = "VarnockMsgBox"
MENU_CLASS = "#32768"
TIMED_OUT = "超时"
CURRENT = "当前"
MEASURING = "…"
REGIONS = ["江苏无锡联通", "江苏无锡电信", "香港", "新加坡", "日本东京", "美国洛杉矶",
           "美国西雅图", "美国达拉斯", "澳大利亚悉尼"]

HONG_KONG_ROW = 3  # 香港 is the third region of the list

# System DLLs that are not KnownDLLs and that the program, or the system DLLs it
# uses, load by name. (Wine's own DLLs also load version.dll and msimg32.dll from
# wherever the search leads, which Windows does not; those two are kept out of
# the program by the import-table test instead.)
PLANTED_DLLS = ("comctl32", "uxtheme", "shcore", "dwmapi", "oleacc")
# Wine prefers its built-in DLLs to any file; native first makes it take a
# planted file wherever its search finds one, as Windows does.
PLANTING_OVERRIDES = "mscoree,mshtml=;%s=n,b" % ",".join(PLANTED_DLLS)

WS_EX_LAYERED = 0x00080000  # the main window is layered while it fades in

# Windows FILETIME (100 ns units since 1601) of the Unix epoch.
FILETIME_UNIX_EPOCH = 116444736000000000


def wait_for(what, predicate, timeout=20.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


class Wine:
    """The private prefix, with helpers to run programs and read the registry."""

    def __init__(self, prefix, prepare=True):
        self.prefix = prefix
        if prepare:  # otherwise the caller runs scripts/wine-prefix itself
            subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix"), prefix], check=True)
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64",
                        LC_ALL="C.UTF-8")
        self.drive_c = os.path.join(prefix, "drive_c")

    def start(self, *args, **env):
        return subprocess.Popen(["wine", *args], env=dict(self.env, **env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def run(self, *args, check=True, **env):
        # The output goes through files, not pipes: a Wine background process that
        # the run happens to start inherits them, and a pipe would then not end
        # with the program.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run(["wine", *args], env=dict(self.env, **env),
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())
        if check:
            result.check_returncode()
        return result

    def reg_set(self, name, value):
        # Wine reads the arguments in the locale's encoding: UTF-8 carries any name.
        self.run("reg", "add", r"HKCU\Software\Valve\Steam", "/v", name, "/t", "REG_SZ",
                 "/d", value, "/f")

    def reg_delete(self, name):
        self.run("reg", "delete", r"HKCU\Software\Valve\Steam", "/v", name, "/f", check=False)

    def windows(self):
        """Top-level windows (with their children) as the probe sees them."""
        out = self.run(ARGS.probe).stdout.decode("utf-8", "replace")
        tops = []
        for line in out.splitlines():
            if not line.strip():
                continue
            item = json.loads(line)
            if line.startswith("  "):
                if tops:
                    tops[-1]["children"].append(item)
            else:
                item["children"] = []
                tops.append(item)
        return tops


def hermetic_problem():
    """Why this is no place to start the program, or None. Its probes must stay on
    this machine: the cases run in the private network namespace of scripts/hermetic,
    with only the loopback interface."""
    with open("/proc/net/dev") as f:
        interfaces = [line.split(":")[0].strip() for line in f.readlines()[2:]]
    if interfaces != ["lo"]:
        return ("network interfaces %s: run the end-to-end tests in the private network "
                "namespace of scripts/hermetic" % ", ".join(interfaces))
    return None


def region_endpoints(region):
    """The (address, port) endpoints of a region (a name of REGIONS), from the
    catalogue's source."""
    regions = catalogue.regions()
    assert [name for name, _ in regions] == REGIONS, "the catalogue's regions changed"
    return regions[REGIONS.index(region)][1]


# A figure may fall a little short of a fake CM's delay: the delay counts from the
# accept, and the program sees a loopback connection established a moment after it.
SLACK_MS = 20


def millis(cell):
    """The number of a "<n> ms" cell, or None."""
    m = re.fullmatch(r"(\d+) ms", cell)
    return int(m.group(1)) if m else None


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click(x, y, button=1):
    xdo("mousemove", int(x), int(y))
    time.sleep(0.1)
    xdo("click", button)
    time.sleep(0.2)


def centre(rect):
    return ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)


class Session(unittest.TestCase):
    """One run of the program on a freshly laid demo Steam installation."""

    def setUp(self):
        # kill_wine_programs makes the prefix ready (scripts/wine-prefix) after it.
        self.wine = Wine(ARGS.prefix, prepare=False)
        self.kill_wine_programs()
        c = self.wine.drive_c
        self.steam_dir = os.path.join(c, "DemoSteam")
        self.config_dir = os.path.join(self.steam_dir, "config")
        self.app_dir = os.path.join(c, "Varnock")
        self.other_dir = os.path.join(c, "OtherSteam")
        for d in (self.steam_dir, self.app_dir, self.other_dir):
            shutil.rmtree(d, ignore_errors=True)
        os.makedirs(self.config_dir)
        os.makedirs(self.app_dir)
        os.makedirs(self.other_dir)
        shutil.copy(ARGS.exe, os.path.join(self.app_dir, "Varnock.exe"))
        shutil.copy(ARGS.fake_steam, os.path.join(self.steam_dir, "steam.exe"))
        shutil.copy(ARGS.fake_steam, os.path.join(self.other_dir, "steam.exe"))

        with open(os.path.join(ARGS.data, "config.vdf"), "rb") as f:
            self.original = f.read()
        with open(os.path.join(ARGS.data, "config.hongkong.vdf"), "rb") as f:
            self.expected_hk = f.read()
        with open(os.path.join(ARGS.data, "config.unpinned.vdf"), "rb") as f:
            self.unpinned = f.read()
        # config.vdf, two pending copies (text after and before the fragment), a
        # decoy whose fragment differs in letter case, and a sub-folder whose name
        # holds the fragment.
        self.rewritten_names = ["config.vdf", "config.vdf.async_1734", "old.config.vdf.async"]
        self.untouched_names = ["config.VDF.Async.bak", "localconfig.vdf"]
        for name in self.rewritten_names + self.untouched_names:
            with open(os.path.join(self.config_dir, name), "wb") as f:
                f.write(self.original)
        os.makedirs(os.path.join(self.config_dir, "backup.config.vdf.async"))

        # Steam writes its registry paths with forward slashes.
        self.steam_path = "C:/DemoSteam"
        self.steam_exe = "C:/DemoSteam/steam.exe"
        self.wine.reg_set("SteamPath", self.steam_path)
        self.wine.reg_set("SteamExe", self.steam_exe)
        self.record = os.path.join(self.steam_dir, "steam.exe.record.txt")
        self.other_record = os.path.join(self.other_dir, "steam.exe.record.txt")
        self.app = None
        self.steams = []

    def tearDown(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
        # The next case's setUp sets the Steam values again; Wine's background
        # processes start again with its first program.
        self.kill_wine_programs(restart=False)

    def kill_wine_programs(self, restart=True):
        # Ends every Windows program of the prefix (the fake Steams, a stuck
        # program), then brings Wine's background processes back.
        subprocess.run(["wineserver", "-k"], env=self.wine.env, check=False)
        subprocess.run(["wineserver", "-w"], env=self.wine.env, check=False)
        if restart:
            subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix"), ARGS.prefix], check=True)

    # --- the program and its windows -------------------------------------

    def start_fake_steam(self, folder, record, *args):
        proc = self.wine.start(os.path.join(folder, "steam.exe"), "-running", *args)
        wait_for("a running fake Steam", lambda: os.path.exists(record))
        os.remove(record)
        self.steams.append(proc)
        return proc

    def start_watchdog(self):
        """A watchdog that starts the demo Steam (one that does not answer the
        request to exit) and starts it again at once whenever it ends."""
        watchdog = os.path.join(self.other_dir, "watchdog.exe")
        shutil.copy(ARGS.fake_steam, watchdog)
        self.wine.start(watchdog, "--watch=C:\\DemoSteam\\steam.exe", "--ignore-shutdown")
        wait_for("the watched Steam", lambda: os.path.exists(self.record))
        os.remove(self.record)

    def shutdown_request(self):
        """The record of the demo Steam's -shutdown request, or None."""
        path = self.record[:-len(".record.txt")] + ".shutdown.txt"
        return self.read_record(path) if os.path.exists(path) else None

    def status_line(self):
        main = self.find_main()
        statics = [c for c in main["children"] if c["class"].lower() == "static"] if main else []
        return statics[0]["text"] if statics else None

    def start_button_enabled(self):
        return self.control("Button", "启动Steam")["enabled"]

    def start_program(self, **env):
        self.app = self.wine.start(os.path.join(self.app_dir, "Varnock.exe"), **env)
        self.watch_app()
        # The fade-in ends with the window no longer layered: clicks then land on
        # a settled window.
        self.main = wait_for("the main window, faded in",
                             lambda: (lambda w: w if w and not w["exStyle"] & WS_EX_LAYERED
                                      else None)(self.find_main()))

    def watch_app(self):
        # A thread blocked on the process notes the moment it ends (Popen.wait
        # with a timeout polls, up to 50 ms late).
        self.app_ended = threading.Event()
        self.app_end_time = None

        def watch(proc=self.app):
            proc.wait()
            self.app_end_time = time.time()
            self.app_ended.set()
        threading.Thread(target=watch, daemon=True).start()

    def find_main(self, windows=None):
        for w in self.wine.windows() if windows is None else windows:
            if w["text"] == "Varnock" and w["visible"] and w["children"]:
                return w
        return None

    def control(self, cls, text=None):
        main = self.find_main()
        self.assertIsNotNone(main, "main window gone")
        for c in main["children"]:
            if c["class"].lower() == cls.lower() and (text is None or c["text"] == text):
                return c
        self.fail("no %s control %r" % (cls, text))

    def message_box(self, windows=None):
        for w in self.wine.windows() if windows is None else windows:
            if w["class"] == MSGBOX_CLASS and w["visible"]:
                return w
        return None

    def expect_message(self, text, title=DEFAULT_TITLE, timeout=20):
        box = wait_for("message box " + text, self.message_box, timeout=timeout)
        texts = [c["text"] for c in box["children"]]
        self.assertEqual(box["text"], title)
        self.assertIn(text, texts)
        main = self.find_main()
        self.assertFalse(main["enabled"], "main window must be blocked while the box is open")
        button = [c for c in box["children"] if c["text"] == OK_BUTTON]
        self.assertTrue(button, "the box has its OK button")
        click(*centre(button[0]["rect"]))
        wait_for("the box to close", lambda: self.message_box() is None)

    def select_row(self, row, rows=9):
        lv = self.control("SysListView32")
        self.assertEqual(lv["count"], rows)
        self.assertGreater(lv["rowHeight"], 0)
        x = (lv["rect"][0] + lv["rect"][2]) / 2 - 20
        y = lv["headerBottom"] + (row - 0.5) * lv["rowHeight"]
        click(x, y)
        wait_for("row %d selected" % row,
                 lambda: self.control("SysListView32")["selected"] == row - 1)

    def choose_menu_item(self, downs):
        """Opens the list's popup menu and chooses the item that many Down presses
        reach (1: 重新测速, 2: 取消固定, 3: 关于)."""
        lv = self.control("SysListView32")
        click(lv["rect"][0] + 40, lv["rect"][3] - 10, button=3)
        wait_for("the popup menu", lambda: [w for w in self.wine.windows()
                                            if w["class"] == MENU_CLASS])
        for _ in range(downs):
            xdo("key", "Down")
        xdo("key", "Return")

    def cells(self):
        return self.control("SysListView32")["cells"]

    def accessible(self, window_class, title=None):
        """What a screen reader finds of a window through MSAA (tests/e2e/msaa_probe):
        the window's client object, then its children's."""
        out = self.wine.run(ARGS.msaa_probe, window_class, *([title] if title else []),
                            check=False).stdout.decode("utf-8", "replace")
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def key(self, *keys):
        for k in keys:
            xdo("key", k)
            time.sleep(0.3)

    def expect_box_by_keys(self, text, title, buttons, key):
        """A box with that text, title and buttons; closed with a key."""
        box = wait_for("message box " + text, self.message_box)
        self.assertEqual(box["text"], title)
        texts = [c["text"] for c in box["children"]]
        self.assertIn(text, texts)
        self.assertEqual([c["text"] for c in box["children"] if c["class"] == "Button"], buttons)
        self.key(key)
        wait_for("the box to close", lambda: self.message_box() is None)

    def latencies(self):
        return [row[1] for row in self.cells()]

    def greet(self, region, behaviour="greet", delay=0.0, greeting=None):
        """Starts fake CMs (tests/e2e/greeters.py) on every endpoint of region, which
        greet as behaviour says, after delay seconds; they stop when the case ends.
        Returns the endpoints."""
        if not hasattr(self, "greeters"):
            self.greeters = Greeters()
            self.addCleanup(self.greeters.stop)
        endpoints = region_endpoints(region)
        self.greeters.start(endpoints, behaviour, delay, greeting)
        return endpoints

    def figure(self, latencies, row):
        """The milliseconds a row (0-based) shows; fails when it shows no figure."""
        ms = millis(latencies[row])
        self.assertIsNotNone(ms, "%s shows no figure: %s" % (REGIONS[row], latencies))
        return ms

    def open_menu_and_measure_again(self):
        """重新测速 from the list's popup menu, as a user chooses it."""
        lv = self.control("SysListView32")
        click(lv["rect"][0] + 40, lv["rect"][3] - 10, button=3)
        wait_for("the popup menu", lambda: [w for w in self.wine.windows()
                                            if w["class"] == MENU_CLASS])
        xdo("key", "Down")
        xdo("key", "Return")

    def wait_measured(self, timeout=10):
        """The latency column once every probe has ended."""
        return wait_for("every region measured",
                        lambda: (lambda l: l if all(c and MEASURING not in c for c in l)
                                 else None)(self.latencies()), timeout=timeout)

    def set_options(self, text):
        edit = self.control("Edit")
        click(*centre(edit["rect"]))
        xdo("key", "--clearmodifiers", "ctrl+a")
        xdo("key", "BackSpace")
        if text:
            xdo("type", "--delay", "30", "--", text)
        wait_for("the options box to read " + text, lambda: self.control("Edit")["text"] == text)

    def press_start(self, times=1):
        x, y = centre(self.control("Button", "启动Steam")["rect"])
        xdo("mousemove", int(x), int(y))
        time.sleep(0.1)
        # When the click went: the start of the time to Steam's launch.
        self.click_time = time.time()
        # Several presses land while the run waits for Steam to exit.
        xdo("click", "--repeat", times, "--delay", 120, 1)
        time.sleep(0.2)

    def report_click_to_launch(self, record_lines):
        """Prints how long the click took to become Steam's process, for
        scripts/bench-click."""
        created = int(record_lines[4].partition("created=")[2])
        launched = (created - FILETIME_UNIX_EPOCH) / 1e7
        sys.stderr.write("click-to-launch-ms: %.0f\n" % ((launched - self.click_time) * 1000))

    def exit_code(self, timeout=20):
        if not self.app_ended.wait(timeout):
            self.fail("the program did not end")
        return self.app.returncode

    # --- file checks ------------------------------------------------------

    def ini_path(self):
        return os.path.join(self.app_dir, "Steam_parameter.ini")

    def read(self, name):
        with open(os.path.join(self.config_dir, name), "rb") as f:
            return f.read()

    def assert_config_untouched(self):
        for name in self.rewritten_names + self.untouched_names:
            self.assertEqual(self.read(name), self.original, name)

    def read_record(self, path):
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()

    def planted_markers(self):
        """The planted DLLs some process loaded, with the processes that did."""
        found = {}
        for name in sorted(os.listdir(self.app_dir)):
            if name.endswith(".dll.loaded"):
                with open(os.path.join(self.app_dir, name), "rb") as f:
                    found[name[:-len(".loaded")]] = f.read().decode("utf-16-le", "replace")
        return found


class E2E(Session):
    def test_start_without_region_does_nothing(self):
        steam = self.start_fake_steam(self.steam_dir, self.record)
        self.start_program()
        self.assertEqual(self.control("Edit")["text"], "-udp -nofriendsui")
        self.assertEqual(self.control("SysListView32")["selected"], -1)
        self.press_start()
        self.expect_message(NO_REGION)
        self.assertFalse(os.path.exists(self.ini_path()))
        self.assertIsNone(steam.poll(), "Steam must not be stopped")
        self.assert_config_untouched()
        # Keyboard: Space on the focused start button runs the same check again.
        xdo("key", "space")
        self.expect_message(NO_REGION)
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)
        self.assertFalse(os.path.exists(self.ini_path()))

    def test_full_start_pins_region_and_starts_steam(self):
        # The running Steam is asked to exit and writes its own config.vdf as it
        # goes (the fake takes 300 ms, as Steam takes a moment): a rewrite made
        # before it is gone would be lost.
        old_steam = self.start_fake_steam(self.steam_dir, self.record)
        self.start_program()
        self.select_row(HONG_KONG_ROW)
        self.set_options("-silent -tcp")
        self.press_start()
        self.assertEqual(self.exit_code(), 0)

        request = self.shutdown_request()
        self.assertIsNotNone(request, "Steam was asked to exit")
        self.assertEqual(request[0], '"%s" -shutdown' % self.steam_exe)
        self.assertEqual(request[1].replace("\\", "/").rstrip("/").lower(), self.steam_path.lower())
        exited = self.record[:-len(".record.txt")] + ".exited.txt"
        self.assertTrue(os.path.exists(exited), "the old Steam ended by itself")

        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), b"[Steam]\r\nparameter=-silent -tcp\r\n\r\n")
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.expected_hk, name)
        for name in self.untouched_names:
            self.assertEqual(self.read(name), self.original, name)
        wait_for("the old Steam to be gone", lambda: old_steam.poll() is not None, timeout=5)

        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -silent -tcp' % self.steam_exe)
        self.assertEqual(lines[1].replace("\\", "/").rstrip("/").lower(), self.steam_path.lower())
        # Steam's own exit time, from the request's creation to the old Steam's
        # end, and the click to the new Steam; scripts/bench-click collects them.
        requested = (int(request[4].partition("created=")[2]) - FILETIME_UNIX_EPOCH) / 1e7
        with open(exited) as f:
            ended = (int(f.read().partition("exited=")[2]) - FILETIME_UNIX_EPOCH) / 1e7
        sys.stderr.write("steam-exit-ms: %.0f\n" % ((ended - requested) * 1000))
        self.report_click_to_launch(lines)
        # How long the program outlived the launch of Steam; scripts/bench-exit
        # collects this line.
        created = int(lines[4].partition("created=")[2])
        launched = (created - FILETIME_UNIX_EPOCH) / 1e7
        sys.stderr.write("exit-after-steam-launch-ms: %.0f\n" % ((self.app_end_time - launched) * 1000))

    def test_settings_survive_and_show_at_next_start(self):
        with open(self.ini_path(), "wb") as f:
            f.write(b"[Steam]\r\nparameter= -novid -high \r\n")
        self.start_program()
        self.assertEqual(self.control("Edit")["text"], " -novid -high")
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), b"[Steam]\r\nparameter= -novid -high \r\n")

    def test_full_start_without_steam_running(self):
        # No Steam runs: no request to exit, and nothing waited for.
        self.start_program()
        self.select_row(HONG_KONG_ROW)
        self.press_start()
        self.assertEqual(self.exit_code(), 0)
        self.assertIsNone(self.shutdown_request(), "no Steam was asked to exit")
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.expected_hk, name)
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -udp -nofriendsui' % self.steam_exe)
        self.report_click_to_launch(lines)

    def test_steams_that_ignore_the_request_are_ended_after_the_bound(self):
        self.start_fake_steam(self.steam_dir, self.record, "--ignore-shutdown")
        self.start_fake_steam(self.other_dir, self.other_record, "--ignore-shutdown")
        self.start_program()
        self.select_row(1)
        self.set_options("-tcp")
        # Presses during a run are ignored: the button is off until it ends.
        self.press_start(times=3)
        wait_for("the closing status", lambda: self.status_line() == CLOSING, timeout=5)
        self.assertFalse(self.start_button_enabled(), "no second run while one goes on")
        self.assert_config_untouched()
        self.assertEqual(self.exit_code(), 0)
        for s in self.steams:
            wait_for("every old Steam to be gone", lambda: s.poll() is not None, timeout=5)
        self.assertIsNotNone(self.shutdown_request(), "Steam was asked first")
        self.assertFalse(os.path.exists(self.record[:-len(".record.txt")] + ".exited.txt"),
                         "it was ended, not gone by itself")
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), b"[Steam]\r\nparameter=-tcp\r\n\r\n")
        for name in self.rewritten_names:
            self.assertNotEqual(self.read(name), self.original, name)
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -tcp' % self.steam_exe)

    def test_steam_restarted_at_once_stops_the_run(self):
        self.start_watchdog()
        self.start_program()
        self.select_row(1)
        self.set_options("-tcp")
        self.press_start()
        wait_for("the closing status", lambda: self.status_line() == CLOSING, timeout=5)
        wait_for("the forcing status", lambda: self.status_line() == FORCING, timeout=15)
        self.expect_message(*STILL_RUNNING, timeout=30)
        self.assertTrue(self.start_button_enabled(), "the button is back once the run stops")
        self.assertEqual(self.status_line(), "")
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), b"[Steam]\r\nparameter=-tcp\r\n\r\n")
        self.assert_config_untouched()
        self.assertIsNotNone(self.find_main(), "the window stays")
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_missing_steam_path(self):
        steam = self.start_fake_steam(self.steam_dir, self.record)
        self.wine.reg_delete("SteamPath")
        self.start_program()
        self.select_row(2)
        self.press_start()
        self.expect_message(*NO_PATH)
        self.assertTrue(os.path.exists(self.ini_path()))
        wait_for("Steam to be stopped", lambda: steam.poll() is not None, timeout=5)
        self.assert_config_untouched()
        self.assertFalse(os.path.exists(self.record), "nothing was started")
        # The button was off during the run and the box took the focus: both give
        # it back, so Space on the button runs again.
        wait_for("the start button on again", self.start_button_enabled)
        xdo("key", "space")
        self.expect_message(*NO_PATH)
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_keyboard_tab_enter_and_escape(self):
        """Tab and Shift+Tab go list, start button, options box and round again;
        Enter clicks only the focused button; Escape closes from the options box."""
        self.start_program()
        # The list has the focus first; two Tabs reach the options box, whose text
        # the Tab selects, so typing replaces it.
        xdo("key", "Tab")
        xdo("key", "Tab")
        xdo("type", "--delay", "30", "--", "-abc")
        wait_for("typed into the options box", lambda: self.control("Edit")["text"] == "-abc")
        # Enter in the box clicks nothing: a key typed after it still reaches the
        # box, which it would not with a message box open, and no box is open
        # once it has.
        xdo("key", "Return")
        xdo("type", "--", "x")
        wait_for("a key after Enter typed into the options box",
                 lambda: self.control("Edit")["text"] == "-abcx")
        self.assertIsNone(self.message_box(), "Enter in the options box clicked something")
        xdo("key", "BackSpace")
        wait_for("the options box back to -abc", lambda: self.control("Edit")["text"] == "-abc")
        # Shift+Tab back to the button: Enter clicks it, as Space does.
        xdo("key", "shift+Tab")
        xdo("key", "Return")
        self.expect_message(NO_REGION)
        # The focus came back to the button with the window.
        xdo("key", "space")
        self.expect_message(NO_REGION)
        # Tab wraps round: button, box, list, button.
        for _ in range(3):
            xdo("key", "Tab")
        xdo("key", "Return")
        self.expect_message(NO_REGION)
        xdo("key", "Tab")
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)
        self.assertFalse(os.path.exists(self.ini_path()), "no run went past the region check")

    # --- the pin's whole life ---------------------------------------------------

    def hong_kong_list(self):
        for line in self.expected_hk.split(b"\n"):
            if b'"CM"' in line:
                return line.split(b'"')[3]
        self.fail("no CM line in the Hong Kong fixture")

    def with_cm_inserted(self, text, endpoints):
        """text with the CM line right after the "{" of its Steam block."""
        lines = text.split(b"\n")
        at = next(i for i, l in enumerate(lines) if l.strip() == b'"Steam"')
        self.assertEqual(lines[at + 1].strip(), b"{")
        cm = b'\t\t\t\t"CM"\t\t"' + endpoints + b'"'
        return b"\n".join(lines[:at + 2] + [cm] + lines[at + 2:])

    def test_unpin_from_the_menu(self):
        # The current pin is shown; 取消固定 stops Steam the same way, takes the CM
        # line and the host blocks out of every file and starts Steam again.
        for name in self.rewritten_names:
            with open(os.path.join(self.config_dir, name), "wb") as f:
                f.write(self.expected_hk)
        old_steam = self.start_fake_steam(self.steam_dir, self.record)
        self.start_program()
        self.assertIn(CURRENT, self.wait_measured()[HONG_KONG_ROW - 1])
        self.assertEqual(self.control("SysListView32")["selected"], -1, "no row needed")
        self.choose_menu_item(2)
        self.assertEqual(self.exit_code(), 0)
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.unpinned, name)
        for name in self.untouched_names:
            self.assertEqual(self.read(name), self.original, name)
        self.assertIsNotNone(self.shutdown_request(), "Steam was asked to exit")
        wait_for("the old Steam to be gone", lambda: old_steam.poll() is not None, timeout=5)
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -udp -nofriendsui' % self.steam_exe)

    def test_unpin_from_the_command_line(self):
        self.assertIsNone(self.run_shortcut("--unpin", "--options", "-tcp"))
        self.assertEqual(self.exit_code(), 0)
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.unpinned, name)
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), b"[Steam]\r\nparameter=-tcp\r\n\r\n")
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -tcp' % self.steam_exe)

    def test_pin_where_no_cm_line_exists(self):
        # Every file without a CM line gets one in its Steam block; then the pin
        # reads back as the current one.
        for name in self.rewritten_names:
            with open(os.path.join(self.config_dir, name), "wb") as f:
                f.write(self.unpinned)
        self.assertIsNone(self.run_shortcut("--region", "香港"))
        self.assertEqual(self.exit_code(), 0)
        expected = self.with_cm_inserted(self.unpinned, self.hong_kong_list())
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), expected, name)
        # Steam writes its record a moment after the program has ended.
        wait_for("the new Steam's record", lambda: os.path.exists(self.record))
        os.remove(self.record)
        self.start_program()
        self.assertIn(CURRENT, self.wait_measured()[HONG_KONG_ROW - 1])
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def pin_damaged_files(self, damaged):
        """Pins Hong Kong from the command line over files holding damaged; Steam starts."""
        for name in self.rewritten_names:
            with open(os.path.join(self.config_dir, name), "wb") as f:
                f.write(damaged)
        self.assertIsNone(self.run_shortcut("--region", "香港"))
        self.assertEqual(self.exit_code(), 0)
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -udp -nofriendsui' % self.steam_exe)

    def test_pin_keeps_a_nul_tail_after_the_last_brace(self):
        # What a crash leaves: NULs after the tree, and old bytes after them. Steam
        # reads up to the first NUL; the pin changes the CM line and the host lines
        # in front of it and keeps the tail byte for byte.
        tail = b"\0" * 16 + b'"CM"\t\t"1.1.1.1:27017"\n\t}\n}\n\0\0'
        self.pin_damaged_files(self.original + tail)
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.expected_hk + tail, name)
        for name in self.untouched_names:
            self.assertEqual(self.read(name), self.original, name)

    def test_pin_of_a_config_vdf_cut_short(self):
        # The last braces never written: Steam closes the open blocks at the end.
        missing = b"\t}\n}\n"
        self.assertTrue(self.original.endswith(missing))
        self.assertTrue(self.expected_hk.endswith(missing))
        self.pin_damaged_files(self.original[:-len(missing)])
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.expected_hk[:-len(missing)], name)

    def test_pin_without_config_vdf_writes_a_fresh_tree(self):
        os.remove(os.path.join(self.config_dir, "config.vdf"))
        self.assertIsNone(self.run_shortcut("--region", str(HONG_KONG_ROW)))
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(self.read("config.vdf"),
                         b'"InstallConfigStore"\n{\n\t"Software"\n\t{\n\t\t"Valve"\n\t\t{\n'
                         b'\t\t\t"Steam"\n\t\t\t{\n\t\t\t\t"CM"\t\t"' + self.hong_kong_list() +
                         b'"\n\t\t\t}\n\t\t}\n\t}\n}\n')
        self.assertEqual(self.read("config.vdf.async_1734"), self.expected_hk)

    def test_config_without_a_steam_block_is_left_and_said(self):
        # Neither a CM line nor a Steam block: the file stays as it was, the user is
        # told, and Steam is started all the same; a pending copy in that state
        # stays too, without a message of its own.
        odd = b'"SomethingElse"\n{\n\t"Key"\t\t"value"\n}\n'
        for name in ("config.vdf", "config.vdf.async_1734"):
            with open(os.path.join(self.config_dir, name), "wb") as f:
                f.write(odd)
        self.start_program()
        self.select_row(HONG_KONG_ROW)
        self.press_start()
        self.expect_message(*NO_PLACE)
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(self.read("config.vdf"), odd)
        self.assertEqual(self.read("config.vdf.async_1734"), odd)
        self.assertEqual(self.read("old.config.vdf.async"), self.expected_hk)
        wait_for("the new Steam's record", lambda: os.path.exists(self.record))

    def test_user_region_and_a_replaced_list(self):
        # Steam_parameter.ini mends Hong Kong's list and adds a tenth region with a
        # host of its own; the list, the pin and the saved file all follow.
        ini = ("[Steam]\r\nparameter=-udp\r\n\r\n"
               "[Server]\r\n香港=10.9.8.7:27017\r\n首尔=10.9.8.6:27017;10.9.8.6:27018\r\n\r\n"
               "[Host]\r\n首尔=cm1-icn1.cm.steampowered.com:27017\r\n\r\n").encode("gbk")
        with open(self.ini_path(), "wb") as f:
            f.write(ini)
        self.start_program()
        self.assertEqual([r[0] for r in self.cells()], REGIONS + ["首尔"])
        # The tenth row is below the list's fold: the keyboard gets there.
        self.select_row(9, rows=10)
        xdo("key", "Down")
        wait_for("row 10 selected", lambda: self.control("SysListView32")["selected"] == 9)
        self.press_start()
        self.assertEqual(self.exit_code(), 0)
        config = self.read("config.vdf")
        self.assertIn(b'\t\t\t\t"CM"\t\t"10.9.8.6:27017;10.9.8.6:27018"\n', config)
        self.assertIn(b"\t\t\t\t\tcm1-icn1.cm.steampowered.com:27017\n", config)
        self.assertNotIn(b"cm4-hkg1", config)
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), ini, "the user's sections are kept as they were")

        # By number from a shortcut: Hong Kong's mended list, its built-in host.
        wait_for("the new Steam's record", lambda: os.path.exists(self.record))
        os.remove(self.record)
        self.assertIsNone(self.run_shortcut("--region", str(HONG_KONG_ROW)))
        self.assertEqual(self.exit_code(), 0)
        config = self.read("config.vdf")
        self.assertIn(b'\t\t\t\t"CM"\t\t"10.9.8.7:27017"\n', config)
        self.assertIn(b"\t\t\t\t\tcm2-hkg1.cm.steampowered.com:27017\n", config)

    def test_launch_failure_keeps_window(self):
        self.wine.reg_set("SteamExe", "C:/DemoSteam/missing.exe")
        self.start_program()
        self.select_row(HONG_KONG_ROW)
        self.press_start()
        self.expect_message(*LAUNCH_FAILED)
        # The configuration was rewritten before the launch was tried.
        self.assertEqual(self.read("config.vdf"), self.expected_hk)
        self.assertIsNotNone(self.find_main(), "the window stays")
        self.assertIsNone(self.app.poll())
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_latency_column_measures_greeters_and_times_out_the_rest(self):
        # Fake CMs greet on Hong Kong's addresses at once and on Tokyo's after 300 ms;
        # nothing listens on the other regions' addresses, which refuse: 超时. None
        # is marked as the current pin (the demo config is pinned to no region), and
        # 重新测速 in the popup menu measures again, against what answers then.
        hong_kong = REGIONS.index("香港")
        tokyo = REGIONS.index("日本东京")
        singapore = REGIONS.index("新加坡")
        self.greet("香港")
        tokyo_endpoints = self.greet("日本东京", delay=0.3)
        self.start_program()
        rows = self.cells()
        self.assertEqual([r[0] for r in rows], REGIONS)
        self.assertEqual(self.control("SysListView32")["selected"], -1)
        latencies = self.wait_measured()
        self.assertLess(self.figure(latencies, hong_kong), 300, latencies)
        self.assertGreaterEqual(self.figure(latencies, tokyo), 300 - SLACK_MS, latencies)
        self.assertLess(self.figure(latencies, tokyo), 3000, latencies)
        self.assertEqual([l for i, l in enumerate(latencies) if i not in (hong_kong, tokyo)],
                         [TIMED_OUT] * 7)

        self.greeters.stop(tokyo_endpoints)
        singapore_endpoints = self.greet("新加坡", delay=1.0)
        self.open_menu_and_measure_again()
        wait_for("the new round to reach Singapore",
                 lambda: self.greeters.accepted(singapore_endpoints) > 0, timeout=5)
        latencies = self.wait_measured()
        self.assertLess(self.figure(latencies, hong_kong), 300, latencies)
        self.assertGreaterEqual(self.figure(latencies, singapore), 1000 - SLACK_MS, latencies)
        self.assertLess(self.figure(latencies, singapore), 3000, latencies)
        self.assertEqual([l for i, l in enumerate(latencies) if i not in (hong_kong, singapore)],
                         [TIMED_OUT] * 7)
        self.assertIsNone(self.app.poll())
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_hostile_cms_count_only_greetings_and_leave_the_window_usable(self):
        # A greeting trickled a byte every 40 ms counts, late, and so does one with
        # 20 MiB after it; a 4 GiB body, HTTP, a reset and a server that never reads
        # or sends are no answer. The window answers throughout.
        trickled = self.greet("江苏无锡联通", behaviour="trickle",
                              greeting=b"\x0c\x00\x00\x00VT01" + b"\x17" * 12)
        self.greet("江苏无锡电信", behaviour="flood")
        self.greet("香港", behaviour="huge")
        self.greet("新加坡", behaviour="http")
        self.greet("日本东京", behaviour="reset")
        self.greet("美国洛杉矶", behaviour="silent")
        self.start_program()
        wait_for("the trickling greeters to be reached",
                 lambda: self.greeters.accepted(trickled) > 0, timeout=5)
        self.select_row(HONG_KONG_ROW)
        latencies = self.wait_measured()
        # Timed at the last byte (760 ms in), not at the header's (280 ms) or the
        # first: the figure counts from when the program sees the connection
        # established, which a machine busy with six hostile servers sees up to
        # some tens of ms late.
        self.assertGreaterEqual(self.figure(latencies, 0), 19 * 40 - 100, latencies)
        self.assertLess(self.figure(latencies, 0), 3000, latencies)
        self.assertLess(self.figure(latencies, 1), 1000, latencies)
        self.assertEqual(latencies[2:], [TIMED_OUT] * 7)
        # Still the user's: the selection moves, the menu measures again (the flood
        # and the trickle count again), Escape ends it.
        self.select_row(1)
        first_round = self.greeters.accepted(trickled)
        self.open_menu_and_measure_again()
        wait_for("the second round to reach the trickling greeters",
                 lambda: self.greeters.accepted(trickled) > first_round, timeout=5)
        latencies = self.wait_measured()
        self.figure(latencies, 0)
        self.figure(latencies, 1)
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_start_run_while_measuring(self):
        # A run started while every probe is still open goes through, and the
        # probes do not hold the program's end.
        for region in REGIONS:
            self.greet(region, behaviour="silent")
        self.start_program()
        self.assertIn(MEASURING, self.latencies()[0])
        self.select_row(HONG_KONG_ROW)
        self.press_start()
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(self.read("config.vdf"), self.expected_hk)
        wait_for("the new Steam's record", lambda: os.path.exists(self.record))

    def test_current_pin_in_any_endpoint_order(self):
        # Singapore's list, reversed, with spaces around the items.
        singapore = ["103.10.124.%d:%d" % (a, p) for a in (122, 123, 124)
                     for p in (27017, 27018, 27019)]
        value = " ; ".join(reversed(singapore))
        text = self.original.replace(
            b'"155.133.248.34:27017;162.254.196.67:27018;162.254.196.68:27019"',
            ('" %s "' % value).encode())
        self.assertNotEqual(text, self.original)
        with open(os.path.join(self.config_dir, "config.vdf"), "wb") as f:
            f.write(text)
        self.start_program()
        latencies = self.wait_measured()
        self.assertEqual(latencies[3], TIMED_OUT + " " + CURRENT)
        self.assertEqual([l for i, l in enumerate(latencies) if i != 3], [TIMED_OUT] * 8)
        self.assertEqual(self.read("config.vdf"), text, "reading the pin changes nothing")
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    # --- the command line of a desktop shortcut --------------------------------

    def run_shortcut(self, *args):
        """Starts the program with args; fails if its main window ever shows."""
        self.app = self.wine.start(os.path.join(self.app_dir, "Varnock.exe"), *args)
        self.watch_app()
        deadline = time.monotonic() + 30
        while self.app.poll() is None and time.monotonic() < deadline:
            windows = self.wine.windows()
            self.assertIsNone(self.find_main(windows), "the main window must not show")
            box = self.message_box(windows)
            if box:
                return box
            time.sleep(0.05)
        return None

    def close_box(self, box, text=None, title=None):
        texts = [c["text"] for c in box["children"]]
        if title is not None:
            self.assertEqual(box["text"], title)
        if text is not None:
            self.assertTrue(any(text in t for t in texts), texts)
        button = [c for c in box["children"] if c["text"] == OK_BUTTON]
        click(*centre(button[0]["rect"]))
        return texts

    def test_shortcut_pins_the_region_by_name_and_saves_the_options(self):
        old_steam = self.start_fake_steam(self.steam_dir, self.record)
        self.assertIsNone(self.run_shortcut("--region", "香港", "--options", "-tcp -silent"))
        self.assertEqual(self.exit_code(), 0)
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.expected_hk, name)
        for name in self.untouched_names:
            self.assertEqual(self.read(name), self.original, name)
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(), b"[Steam]\r\nparameter=-tcp -silent\r\n\r\n")
        self.assertIsNotNone(old_steam.poll(), "the old Steam was stopped")
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -tcp -silent' % self.steam_exe)

    def test_shortcut_by_number_uses_the_saved_options(self):
        with open(self.ini_path(), "wb") as f:
            f.write(b"[Steam]\r\nparameter=-novid\r\n\r\n[Other]\r\nkeep=1\r\n\r\n")
        self.assertIsNone(self.run_shortcut("--region", str(HONG_KONG_ROW)))
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(self.read("config.vdf"), self.expected_hk)
        with open(self.ini_path(), "rb") as f:
            self.assertEqual(f.read(),
                             b"[Steam]\r\nparameter=-novid\r\n\r\n[Other]\r\nkeep=1\r\n\r\n")
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -novid' % self.steam_exe)

    def test_shortcut_usage_errors_change_nothing(self):
        steam = self.start_fake_steam(self.steam_dir, self.record)
        for args in (["--region", "火星"], ["--region"], ["--region", "10"],
                     ["--bogus", "1"], ["--region", "1", "--options", "-x \u00eb\U0001f3ae"]):
            box = wait_for("the usage box for %r" % (args,), lambda: self.run_shortcut(*args))
            texts = self.close_box(box, title="参数错误")
            self.assertTrue(any("澳大利亚悉尼" in t and "--region" in t for t in texts), texts)
            self.assertEqual(self.exit_code(), 2, args)
        self.assertFalse(os.path.exists(self.ini_path()))
        self.assert_config_untouched()
        self.assertIsNone(steam.poll(), "Steam must not be stopped")

    def test_shortcut_pins_the_fastest_region(self):
        # Singapore's CMs greet at once, Tokyo's after 300 ms, the rest refuse: one
        # round, and Singapore is pinned, its list and its host.
        self.greet("新加坡")
        self.greet("日本东京", delay=0.3)
        old_steam = self.start_fake_steam(self.steam_dir, self.record)
        self.assertIsNone(self.run_shortcut("--region", "最快", "--options", "-tcp"))
        self.assertEqual(self.exit_code(), 0)
        config = self.read("config.vdf")
        singapore = ";".join("103.10.124.%d:%d" % (a, p) for a in (122, 123, 124)
                             for p in (27017, 27018, 27019)).encode()
        self.assertIn(b'\t\t\t\t"CM"\t\t"' + singapore + b'"\n', config)
        self.assertIn(b"\t\t\t\t\tcm2-sgp1.cm.steampowered.com:27017\n", config)
        self.assertIsNotNone(old_steam.poll(), "the old Steam was stopped")
        lines = wait_for("the new Steam's record",
                         lambda: os.path.exists(self.record) and self.read_record(self.record))
        self.assertEqual(lines[0], '"%s" -tcp' % self.steam_exe)

    def test_fastest_with_no_answer_changes_nothing(self):
        steam = self.start_fake_steam(self.steam_dir, self.record)
        box = wait_for("the message box", lambda: self.run_shortcut("--region", "fastest",
                                                                    "--options", "-tcp"))
        self.close_box(box, text=NO_ANSWER[0], title=NO_ANSWER[1])
        self.assertEqual(self.exit_code(), 1)
        self.assert_config_untouched()
        self.assertFalse(os.path.exists(self.ini_path()), "not even the options are saved")
        self.assertIsNone(steam.poll(), "Steam must not be stopped")
        self.assertIsNone(self.shutdown_request())

    def test_shortcut_failure_shows_the_message_and_exits_1(self):
        self.start_watchdog()
        box = wait_for("the message box", lambda: self.run_shortcut("--region", "1"), timeout=30)
        self.close_box(box, text=STILL_RUNNING[0], title=STILL_RUNNING[1])
        self.assertEqual(self.exit_code(), 1)
        self.assert_config_untouched()

    def test_folders_named_outside_cp936(self):
        # Steam and the program each in a folder whose name code page 936 cannot
        # hold, and a pending copy named the same way: registry to files to launch.
        odd = "Spiele\u00eb \u0151 \U0001f3ae"
        c = self.wine.drive_c
        steam_dir = os.path.join(c, odd, "Steam")
        config_dir = os.path.join(steam_dir, "config")
        os.makedirs(config_dir)
        shutil.copy(ARGS.fake_steam, os.path.join(steam_dir, "steam.exe"))
        rewritten = ["config.vdf", "config.vdf.async " + odd]
        for name in rewritten + ["other " + odd + ".vdf"]:
            with open(os.path.join(config_dir, name), "wb") as f:
                f.write(self.original)
        self.app_dir = os.path.join(c, "Downloads " + odd)
        os.makedirs(self.app_dir)
        shutil.copy(ARGS.exe, os.path.join(self.app_dir, "Varnock.exe"))
        self.wine.reg_set("SteamPath", "C:/%s/Steam" % odd)
        self.wine.reg_set("SteamExe", "C:/%s/Steam/steam.exe" % odd)
        try:
            self.start_program()
            self.select_row(HONG_KONG_ROW)
            self.set_options("-tcp")
            self.press_start()
            self.assertEqual(self.exit_code(), 0)
            for name in rewritten:
                with open(os.path.join(config_dir, name), "rb") as f:
                    self.assertEqual(f.read(), self.expected_hk, name)
            with open(os.path.join(config_dir, "other " + odd + ".vdf"), "rb") as f:
                self.assertEqual(f.read(), self.original)
            with open(self.ini_path(), "rb") as f:
                self.assertEqual(f.read(), b"[Steam]\r\nparameter=-tcp\r\n\r\n")
            record = os.path.join(steam_dir, "steam.exe.record.txt")
            lines = wait_for("the new Steam's record",
                             lambda: os.path.exists(record) and self.read_record(record))
            self.assertEqual(lines[0], '"C:/%s/Steam/steam.exe" -tcp' % odd)
            self.assertEqual(lines[1].replace("\\", "/").rstrip("/").lower(),
                             ("C:/%s/Steam" % odd).lower())
        finally:
            shutil.rmtree(os.path.join(c, odd), ignore_errors=True)
            shutil.rmtree(self.app_dir, ignore_errors=True)

    def test_refused_window_is_reported_and_ends_with_its_code(self):
        # A global hook makes the creation of the main window fail, as a tool that
        # watches window creation can: the program says so in a system message
        # box and ends with its own exit code instead of vanishing with 0.
        self.assertTrue(ARGS.veto, "this case needs --veto")
        veto_dir = os.path.join(self.wine.drive_c, "Veto")
        shutil.rmtree(veto_dir, ignore_errors=True)
        os.makedirs(veto_dir)
        for name in ("veto_window.exe", "veto_window_hook.dll"):
            shutil.copy(os.path.join(os.path.dirname(ARGS.veto), name), veto_dir)
        self.wine.start(os.path.join(veto_dir, "veto_window.exe"))
        wait_for("the hook", lambda: os.path.exists(os.path.join(veto_dir,
                                                                 "veto_window.exe.ready")))

        self.app = self.wine.start(os.path.join(self.app_dir, "Varnock.exe"))
        self.watch_app()

        def dialog():
            for w in self.wine.windows():
                if w["class"] == SYSTEM_DIALOG_CLASS and w["visible"] and w["text"] == NO_WINDOW[1]:
                    return w
            return None
        box = wait_for("the start-up failure message", dialog)
        self.assertIn(NO_WINDOW[0], [c["text"] for c in box["children"]])
        self.assertIsNone(self.find_main())
        self.assertIsNone(self.app.poll(), "the program waits for the message to be read")
        buttons = [c for c in box["children"] if c["class"].lower() == "button"]
        self.assertEqual(len(buttons), 1)
        click(*centre(buttons[0]["rect"]))
        self.assertEqual(self.exit_code(), NO_WINDOW_EXIT_CODE)
        self.assertFalse(os.path.exists(self.ini_path()))

    def test_keyboard_alone_does_everything(self):
        """Keys alone: pick a region, start (with the question for a region that did
        not answer), open the menu, take the pin back, open 关于, and close."""
        self.greet("香港")
        self.wine.reg_delete("SteamPath")  # each run then stops with its message
        self.start_program()
        self.wait_measured()
        # The first row has the focus, with nothing selected; Space selects it.
        lv = self.control("SysListView32")
        self.assertEqual(lv["selected"], -1)
        self.key("space")
        wait_for("row 1 selected", lambda: self.control("SysListView32")["selected"] == 0)
        # Enter on the list starts: 江苏无锡联通 did not answer while 香港 did, so it
        # asks first, with 否 the default; Escape says 否 and nothing changes.
        self.key("Return")
        self.expect_box_by_keys(REGIONS[0] + UNANSWERED[0], UNANSWERED[1],
                                [YES_BUTTON, NO_BUTTON], "Escape")
        self.assertFalse(os.path.exists(self.ini_path()), "否 writes nothing")
        self.assert_config_untouched()
        # Down twice to 香港, which answered: Enter runs at once, to the missing path.
        self.key("Down", "Down")
        wait_for("香港 selected", lambda: self.control("SysListView32")["selected"] == 2)
        self.key("Return")
        self.expect_box_by_keys(NO_PATH[0], NO_PATH[1], [OK_BUTTON], "Return")
        self.assertTrue(os.path.exists(self.ini_path()), "the run saved the options")
        # Shift+F10 opens the menu at the selected row: 取消固定 runs the unpin.
        self.key("shift+F10")
        menu = wait_for("the popup menu", lambda: [w for w in self.wine.windows()
                                                   if w["class"] == MENU_CLASS])
        row_top = self.control("SysListView32")["headerBottom"] + 2 * lv["rowHeight"]
        self.assertGreaterEqual(menu[0]["rect"][1], row_top, "the menu opens at the row")
        self.key("Down", "Down", "Return")
        self.expect_box_by_keys(NO_PATH[0], NO_PATH[1], [OK_BUTTON], "Return")
        # The Menu key opens it too: 关于 shows its box, Enter closes it.
        self.key("Menu")
        wait_for("the popup menu", lambda: [w for w in self.wine.windows()
                                            if w["class"] == MENU_CLASS])
        self.key("Down", "Down", "Down", "Return")
        box = wait_for("the About box", self.message_box)
        self.assertEqual(box["text"], "关于 Varnock")
        self.key("Return")
        wait_for("the box to close", lambda: self.message_box() is None)
        self.assertIsNone(self.app.poll())
        self.key("Escape")
        self.assertEqual(self.exit_code(), 0)
        self.assert_config_untouched()

    def test_yes_pins_a_region_that_did_not_answer(self):
        """是 pins the region all the same; with no region answering there is no
        question at all."""
        self.greet("香港")
        self.start_program()
        self.wait_measured()
        self.select_row(1)
        self.press_start()
        box = wait_for("the question", self.message_box)
        self.assertEqual(box["text"], UNANSWERED[1])
        # MSAA: the box's icon, text and buttons as a screen reader finds them.
        found = self.accessible(MSGBOX_CLASS)
        self.assertEqual(found[0]["name"], UNANSWERED[1])
        self.assertEqual([c["id"] for c in found[1:]], [20, 0xFFFF, 6, 7])
        self.assertEqual(found[2]["name"], REGIONS[0] + UNANSWERED[0])
        self.assertEqual([c["name"] for c in found[3:]], [YES_BUTTON, NO_BUTTON])
        yes = [c for c in box["children"] if c["text"] == YES_BUTTON][0]
        click(*centre(yes["rect"]))
        self.assertEqual(self.exit_code(), 0)
        self.assertNotEqual(self.read("config.vdf"), self.original, "是 pinned the region")

    def test_no_question_when_no_region_answered(self):
        self.start_program()
        self.wait_measured()
        self.select_row(HONG_KONG_ROW)
        self.press_start()
        self.assertEqual(self.exit_code(), 0)
        for name in self.rewritten_names:
            self.assertEqual(self.read(name), self.expected_hk, name)

    def test_screen_readers_find_every_control_by_name(self):
        # oleacc.dll planted beside the program is not what answers them.
        shutil.copy(ARGS.planted_dll, os.path.join(self.app_dir, "oleacc.dll"))
        self.start_program(WINEDLLOVERRIDES=PLANTING_OVERRIDES)
        found = self.accessible("VarnockHost", "Varnock")
        self.assertEqual(found[0]["name"], "Varnock")
        names = {c["class"]: c["name"] for c in found[1:] if c["visible"]}
        self.assertEqual(names.get("SysListView32"), "地区")
        self.assertEqual(names.get("Edit"), "启动参数")
        self.assertEqual(names.get("Button"), "启动Steam")
        # The status line has no text yet, and stands hidden meanwhile.
        self.assertNotIn("Static", names)
        self.assertEqual(self.planted_markers(), {})
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_minimise_from_the_system_menu(self):
        self.start_program()
        self.assertTrue(self.main["style"] & 0x00020000, "WS_MINIMIZEBOX")
        # Alt+Space opens the system menu; N is 最小化's (Minimize's) key.
        self.key("alt+space")
        wait_for("the system menu", lambda: [w for w in self.wine.windows()
                                             if w["class"] == MENU_CLASS])
        self.key("n")
        wait_for("the window minimised",
                 lambda: (lambda w: w and w["iconic"])(self.find_any_main()))
        self.assertIsNone(self.app.poll())

    def find_any_main(self):
        for w in self.wine.windows():
            if w["class"] == "VarnockHost":
                return w
        return None

    def test_about_menu_and_escape(self):
        self.start_program()
        lv = self.control("SysListView32")
        # Right-button release over the list, below the rows, opens the menu.
        click(lv["rect"][0] + 40, lv["rect"][3] - 10, button=3)
        menu = wait_for("the popup menu", lambda: [w for w in self.wine.windows()
                                                   if w["class"] == MENU_CLASS])
        self.assertTrue(menu)
        xdo("key", "Escape")
        wait_for("the menu to close",
                 lambda: not [w for w in self.wine.windows() if w["class"] == MENU_CLASS])
        self.assertIsNone(self.app.poll(), "closing the menu leaves the program running")
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)
        self.assertFalse(os.path.exists(self.ini_path()), "nothing is written at exit")

    def test_about_item_shows_the_version(self):
        # The build names no home page: 关于 shows the version from project().
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"project\(Varnock VERSION ([0-9.]+)", f.read()).group(1)
        self.start_program()
        self.choose_menu_item(3)
        box = wait_for("the About box", self.message_box)
        self.assertEqual(box["text"], "关于 Varnock")
        texts = [c["text"] for c in box["children"]]
        self.assertTrue([t for t in texts if t.startswith("Varnock %s\r\n" % version)], texts)
        xdo("key", "Escape")
        wait_for("the box to close", lambda: self.message_box() is None)
        self.assertIsNone(self.app.poll(), "the About box leaves the program running")
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)

    def test_dlls_planted_beside_the_program_are_not_loaded(self):
        for name in PLANTED_DLLS:
            shutil.copy(ARGS.planted_dll, os.path.join(self.app_dir, name + ".dll"))
        # The planting works in this folder: a program that imports Common Controls
        # the plain way (the probe, which has no manifest) ends up with a planted DLL.
        control = os.path.join(self.app_dir, "control.exe")
        shutil.copy(ARGS.probe, control)
        self.wine.run(control, check=False, WINEDLLOVERRIDES=PLANTING_OVERRIDES)
        self.assertIn("control.exe", "".join(self.planted_markers().values()),
                      "a planted DLL is loaded from this folder")
        for name in os.listdir(self.app_dir):
            if name.endswith(".loaded"):
                os.remove(os.path.join(self.app_dir, name))

        # The program, through everything that loads system DLLs: the themed list,
        # the message box with its icon, the About menu.
        try:
            self.start_program(WINEDLLOVERRIDES=PLANTING_OVERRIDES)
        except AssertionError as e:
            self.fail("%s; planted DLLs loaded: %s" % (e, self.planted_markers()))
        self.press_start()
        self.expect_message(NO_REGION)
        lv = self.control("SysListView32")
        click(lv["rect"][0] + 40, lv["rect"][3] - 10, button=3)
        wait_for("the popup menu",
                 lambda: [w for w in self.wine.windows() if w["class"] == MENU_CLASS])
        xdo("key", "Escape")
        wait_for("the menu to close",
                 lambda: not [w for w in self.wine.windows() if w["class"] == MENU_CLASS])
        xdo("key", "Escape")
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(self.planted_markers(), {})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("exe", "probe", "msaa-probe", "fake-steam", "planted-dll", "prefix", "data"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--veto", help="veto_window.exe, with veto_window_hook.dll beside it")
    ARGS, rest = parser.parse_known_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("e2e tests need an X display (scripts/test runs them under xvfb-run)")
    problem = hermetic_problem()
    if problem:
        sys.exit(problem)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
