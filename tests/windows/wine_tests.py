#!/usr/bin/env python3
"""The Windows programs on Windows' own terms, under Wine, in real time.

Run by ./package.sh windows --test (not by ./test.sh). Each Wine prefix is
new and headless (WINEDLLOVERRIDES=mscoree,mshtml=: no offer to download Mono
or Gecko). The Linux simulator serves the line; the Linux tool's words, exit
codes and bytes are the reference the Windows programs are held to.

Wine cannot drive a pseudo-terminal mapped to a COM port (HKLM\\Software\\Wine\\
Ports): QSerialPort's reads wait with WaitCommEvent, which Wine answers with
IOCTL_SERIAL_WAIT_ON_MASK, and Wine's serial layer fails that wait because its
modem-status query, ioctl(TIOCMGET), fails with ENOTTY on a pseudo-terminal
(so do EscapeCommFunction(SETDTR/SETRTS), through TIOCMBIS/TIOCMBIC). The
mapping case below shows that failure; the same cases then run through a
tcp:// port (TQ7420_PORTS) to the simulator's --listen.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
HARDWARE_ID = "4660"
RUN_TIMEOUT_S = 60
# frmMain's fixed size (src/console/frmmain.h): the menu bar is above it.
CLIENT_WIDTH, CLIENT_HEIGHT = 716, 653

results = []  # (name, passed, detail)


def check(name, passed, detail=""):
    results.append((name, bool(passed), detail))
    print(("PASS " if passed else "FAIL ") + name + (f": {detail}" if detail and not passed else ""),
          flush=True)
    return passed


class WinePrefix:
    """A fresh, headless Wine prefix of the test's own."""

    def __init__(self, root, name):
        self.path = os.path.join(root, name)
        shutil.rmtree(self.path, ignore_errors=True)
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
        self.env.pop("DISPLAY", None)
        subprocess.run([WINE, "wineboot", "--init"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        self.wait()

    def wait(self):
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=120)

    def stop(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)

    def run(self, args, env=None, timeout=RUN_TIMEOUT_S, stdin=None):
        merged = dict(self.env, **(env or {}))
        p = subprocess.run([WINE] + args, env=merged, capture_output=True, timeout=timeout,
                           input=stdin)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def replace_font(self, family, installed):
        """Wine's stand-in for a Windows font it does not have."""
        self.run(["reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", family, "/d",
                  installed, "/f"])
        self.stop()

    def map_com(self, name, device):
        self.run(["reg", "add", r"HKLM\Software\Wine\Ports", "/v", name, "/d", device, "/f"])
        self.stop()  # the ports are read again at the next start

    def windows_path(self, path):
        return "Z:" + path.replace("/", "\\")


class Simulator:
    """The Linux simulator on a pseudo-terminal or on TCP, stopped by its id."""

    def __init__(self, linux_bin, *args):
        self.proc = subprocess.Popen([os.path.join(linux_bin, "tq7420-sim"), "--id", HARDWARE_ID,
                                      *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.line = ""
        deadline = time.monotonic() + 10
        # Read the descriptor itself: a buffered readline after select may
        # hold the line sought behind one already returned.
        fd = self.proc.stdout.fileno()
        pending = b""
        while time.monotonic() < deadline and not self.line:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                continue
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            *lines, pending = (pending + chunk).split(b"\n")
            for text in lines:
                if b" line at " in text:
                    self.line = text.decode() + "\n"
                    break
        if not self.line:
            self.close()
            raise RuntimeError("the simulator did not start")

    def tcp(self):
        return re.search(r"line at (tcp://[0-9.]+:\d+)", self.line).group(1)

    def pty(self):
        return re.search(r"pseudo-terminal (/dev/pts/\d+)", self.line).group(1)

    def close(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


class RecordingProxy:
    """A TCP port between a program and the simulator that keeps every byte
    the program sends; one client at a time, stopped by close()."""

    def __init__(self, target):
        host, port = target[len("tcp://"):].rsplit(":", 1)
        self.target = (host, int(port))
        self.sent = bytearray()
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.server.settimeout(0.2)
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def url(self):
        return "tcp://127.0.0.1:%d" % self.server.getsockname()[1]

    def serve(self):
        while not self.stopping:
            try:
                client, _ = self.server.accept()
            except socket.timeout:
                continue
            upstream = socket.create_connection(self.target)
            pair = {client: upstream, upstream: client}
            open_ends = [client, upstream]
            while not self.stopping and len(open_ends) == 2:
                ready, _, _ = select.select(open_ends, [], [], 0.2)
                for s in ready:
                    data = s.recv(4096)
                    if not data:
                        open_ends = []
                        break
                    if s is client:
                        self.sent += data
                    pair[s].sendall(data)
            client.close()
            upstream.close()

    def close(self):
        self.stopping = True
        self.thread.join(5)
        self.server.close()


def run_linux(linux_bin, program, args, env):
    p = subprocess.run([os.path.join(linux_bin, program)] + args, env=dict(os.environ, **env),
                       capture_output=True, timeout=RUN_TIMEOUT_S)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def normalise(text):
    """The words without what differs by run: the simulator's TCP port and
    the program's name with its folder and .exe."""
    text = re.sub(r"127\.0\.0\.1:\d+", "127.0.0.1:PORT", text)
    return re.sub(r"[^\s]*tq7420ctl(\.exe)?", "tq7420ctl", text)


def tool_cases(wine, stage, linux_bin, work):
    """tq7420ctl.exe and the Linux tool, each against a fresh simulator of
    the same hardware ID, through the port map's COM5 = tcp://."""
    ctl = os.path.join(stage, "tq7420ctl.exe")

    def both(name, args, compare_output=True, expect_rc=None, silent=False):
        runs = {}
        for side in ("linux", "windows"):
            sim = Simulator(linux_bin, "--listen", "127.0.0.1:0")
            proxy = RecordingProxy(sim.tcp())
            env = {"TQ7420_PORTS": "COM5=" + proxy.url()}
            try:
                if side == "linux":
                    result = run_linux(linux_bin, "tq7420ctl", args, env)
                else:
                    result = wine.run([ctl] + args, env)
                time.sleep(0.2)  # the last bytes through the recording port
            finally:
                proxy.close()
                sim.close()
            runs[side] = result + (bytes(proxy.sent),)
        (lrc, lout, lerr, lsent), (wrc, wout, werr, wsent) = runs["linux"], runs["windows"]
        ok = lrc == wrc and normalise(lerr) == normalise(werr)
        if compare_output:
            ok = ok and normalise(lout) == normalise(wout)
        ok = ok and lsent == wsent
        if expect_rc is not None:
            ok = ok and wrc == expect_rc
        if silent:
            ok = ok and not wsent
        check("tool: " + name, ok,
              f"linux rc {lrc} {lerr!r} {lout[:200]!r} sent {lsent.hex()}; "
              f"windows rc {wrc} {werr!r} {wout[:200]!r} sent {wsent.hex()}")
        return runs

    both("get reads the ID, station and line settings as on Linux",
         ["get", "id", "station", "baud", "parity", "stop-bits", "--port", "COM5"], expect_rc=0)
    both("set writes an offset and reads it back as on Linux",
         ["set", "offset1", "1.5", "--port", "COM5"], expect_rc=0)
    both("a bad value is refused with exit 1 and nothing is sent",
         ["set", "baud", "12345", "--port", "COM5"], expect_rc=1, silent=True)
    both("a silent station is no reply, exit 2",
         ["get", "id", "--station", "7", "--port", "COM5", "--retries", "0"], expect_rc=2)
    runs = both("log --count 2 prints two rounds as on Linux",
                ["log", "--count", "2", "--interval", "0", "--port", "COM5"],
                compare_output=False, expect_rc=0)
    check("tool: log --count 2 prints one line per round",
          len(runs["windows"][1].strip().splitlines()) == len(runs["linux"][1].strip().splitlines()) == 2,
          repr(runs["windows"][1]))

    # A port that does not exist: Windows' own COM9 and Linux's default COM9.
    lrc, _, lerr = run_linux(linux_bin, "tq7420ctl", ["get", "id", "--port", "COM9"], {})
    wrc, _, werr = wine.run([ctl, "get", "id", "--port", "COM9"])
    check("tool: a port that does not exist is a port error, worded as on Linux",
          lrc == wrc == 5 and normalise(lerr) == normalise(werr), f"{lrc} {lerr!r} / {wrc} {werr!r}")

    # dump, then restore onto a module whose offset differs, then diff: same.
    sim = Simulator(linux_bin, "--listen", "127.0.0.1:0")
    env = {"TQ7420_PORTS": "COM5=" + sim.tcp()}
    dump = os.path.join(work, "dump.json")
    try:
        rc1, _, err1 = wine.run([ctl, "dump", "-o", wine.windows_path(dump), "--port", "COM5"], env)
        rc2, _, err2 = wine.run([ctl, "set", "offset2", "-3.0", "--port", "COM5"], env)
        rc3, _, _ = wine.run([ctl, "diff", wine.windows_path(dump), "--port", "COM5"], env)
        rc4, out4, err4 = wine.run([ctl, "restore", wine.windows_path(dump), "--port", "COM5"], env)
        rc5, _, err5 = wine.run([ctl, "diff", wine.windows_path(dump), "--port", "COM5"], env)
    finally:
        sim.close()
    lsim = Simulator(linux_bin, "--listen", "127.0.0.1:0")
    try:
        lrc, _, lerr = run_linux(linux_bin, "tq7420ctl", ["diff", dump, "--port", "COM5"],
                                 {"TQ7420_PORTS": "COM5=" + lsim.tcp()})
    finally:
        lsim.close()
    check("tool: dump, restore and diff round trip under Windows' paths",
          (rc1, rc2, rc3, rc4, rc5) == (0, 0, 4, 0, 0) and lrc == 0,
          f"rcs {(rc1, rc2, rc3, rc4, rc5)} linux diff {lrc}: {err1!r} {err4!r} {out4!r} {err5!r} {lerr!r}")

    # Commissioning: the same calibration and relay test as on Linux, each
    # side with records of its own, then a report drawn on Windows' platform.
    records = {"linux": os.path.join(work, "records-linux"),
               "windows": os.path.join(work, "records-windows")}
    for folder in records.values():
        os.makedirs(folder, exist_ok=True)

    steady = ("--steady", "--channel-error", "3=+1.3")
    runs = {}
    for side in ("linux", "windows"):
        folder = records[side] if side == "linux" else wine.windows_path(records[side])
        calibrate = ["calibrate", "--channel", "3", "--reference", "23", "--port", "COM5",
                     "--records", folder]
        sim = Simulator(linux_bin, "--listen", "127.0.0.1:0", *steady)
        env = {"TQ7420_PORTS": "COM5=" + sim.tcp()}
        try:
            if side == "linux":
                runs[side] = run_linux(linux_bin, "tq7420ctl", calibrate, env)
            else:
                runs[side] = wine.run([ctl] + calibrate, env)
        finally:
            sim.close()
    check("tool: calibrate writes CH3's offset and says it as on Linux",
          runs["linux"][0] == runs["windows"][0] == 0 and
          normalise(runs["linux"][1]) == normalise(runs["windows"][1]) and
          "offset 0.0 -> -1.3" in runs["windows"][1], repr(runs))

    sim = Simulator(linux_bin, "--listen", "127.0.0.1:0", *steady)
    env = {"TQ7420_PORTS": "COM5=" + sim.tcp()}
    folder = wine.windows_path(records["windows"])
    pdf = os.path.join(work, "report.pdf")
    try:
        rc1, out1, err1 = wine.run([ctl, "relay-test", "--unwitnessed", "--relays", "1",
                                    "--port", "COM5", "--records", folder], env)
        rc2, _, err2 = wine.run([ctl, "report", "-o", wine.windows_path(pdf), "--lang", "en",
                                 "--technician", "Wang Li", "--port", "COM5", "--records",
                                 folder], env)
    finally:
        sim.close()
    check("tool: an unwitnessed relay test switches and puts back, never passed (exit 4)",
          rc1 == 4 and "switched on and off: not witnessed; put back" in out1, f"{rc1} {out1!r} {err1!r}")
    sim = Simulator(linux_bin, "--listen", "127.0.0.1:0")
    try:
        rc3, out3, err3 = wine.run([ctl, "relay-test", "--relays", "2,3", "--port", "COM5",
                                    "--records", folder], {"TQ7420_PORTS": "COM5=" + sim.tcp()},
                                   stdin=b"y\ny\ny\n")
    finally:
        sim.close()
    check("tool: a relay test answered on standard input, ended early by it, puts relay 3 back",
          rc3 == 4 and "on: yes, off: yes: passed; put back" in out3 and
          "interrupted (the answers ended), not passed; put back" in out3, f"{rc3} {out3!r} {err3!r}")
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True).stdout.decode()
    with open(os.path.join(work, "report.json"), encoding="utf-8") as f:
        report = json.load(f)
    check("tool: report writes a PDF and its JSON under Windows, the calibration in both",
          rc2 == 0 and "4660 (0x1234)" in text and "Wang Li" in text and "calibrated" in text and
          report["calibrations"][0]["offset_after"] == -1.3 and
          report["relay_tests"][0]["result"] == "not witnessed",
          f"{rc2} {err2!r} {text[:300]!r}")


def interrupt_cases(wine, stage, linux_bin, work):
    """Ctrl+C (SIGINT to wine64, which Wine hands to the console control
    handler as CTRL_C_EVENT): log ends with its summary, and a restore
    interrupted while it reads the module reports as on Linux."""
    ctl = os.path.join(stage, "tq7420ctl.exe")
    dump = os.path.join(work, "interrupt-dump.json")
    sim = Simulator(linux_bin, "--listen", "127.0.0.1:0")
    try:
        run_linux(linux_bin, "tq7420ctl", ["dump", "-o", dump, "--port", "COM5"],
                  {"TQ7420_PORTS": "COM5=" + sim.tcp()})
    finally:
        sim.close()

    def interrupted(side, args, after_s, *sim_args):
        sim = Simulator(linux_bin, "--listen", "127.0.0.1:0", *sim_args)
        env = {"TQ7420_PORTS": "COM5=" + sim.tcp()}
        try:
            if side == "linux":
                command, merged = [os.path.join(linux_bin, "tq7420ctl")] + args, dict(os.environ, **env)
            else:
                command, merged = [WINE, ctl] + args, dict(wine.env, **env)
            proc = subprocess.Popen(command, env=merged, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            time.sleep(after_s)
            os.kill(proc.pid, signal.SIGINT)
            out, err = proc.communicate(timeout=RUN_TIMEOUT_S)
            return proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")
        finally:
            sim.close()

    rc, out, err = interrupted("windows", ["log", "--port", "COM5"], 3)
    check("tool: Ctrl+C ends log with its summary, exit 0, as on Linux",
          rc == 0 and re.search(r"log: \d+ rounds; \d+ answered", err) and out.count("\n") >= 1,
          f"rc {rc} {err!r}")
    # Each reply 300 ms late: the restore is still reading the module when
    # it is interrupted after 2 s, on either system.
    lrc, _, lerr = interrupted("linux", ["restore", dump, "--port", "COM5"], 2, "--delay", "300")
    wrc, _, werr = interrupted("windows", ["restore", dump, "--port", "COM5"], 2, "--delay", "300")
    last = lambda text: text.strip().splitlines()[-1] if text.strip() else ""
    check("tool: an interrupted restore reports as on Linux",
          lrc == wrc == 4 and last(lerr) == last(werr) != "", f"linux {lrc} {lerr!r} windows {wrc} {werr!r}")


def pty_mapping_case(wine, stage, linux_bin):
    """COM5 mapped to the simulator's pseudo-terminal through Wine's
    registry: the open succeeds, the modem-line calls and the event wait do
    not (see the module's text). Recorded, not failed."""
    sim = Simulator(linux_bin)
    try:
        wine.map_com("COM5", sim.pty())
        rc, out, err = wine.run([os.path.join(stage, "tq7420ctl.exe"), "get", "id", "--port", "COM5"])
    finally:
        sim.close()
        wine.run(["reg", "delete", r"HKLM\Software\Wine\Ports", "/v", "COM5", "/f"])
        wine.stop()
    print(f"NOTE Wine on a pseudo-terminal as COM5: exit {rc}, {err.strip() or out.strip()}"
          " (the cases run through tcp:// instead)", flush=True)


class Xvfb:
    def __init__(self):
        self.display = None
        for n in range(97, 130):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                self.display = f":{n}"
                break
        self.proc = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not os.path.exists(f"/tmp/.X11-unix/X{self.display[1:]}"):
            time.sleep(0.1)

    def env(self):
        return {"DISPLAY": self.display}

    def close(self):
        os.kill(self.proc.pid, signal.SIGTERM)
        self.proc.wait(5)


def window_geometry(env, window):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                              env=dict(os.environ, **env), capture_output=True, text=True).stdout
    return {k: int(v) for k, v in (line.split("=") for line in geometry.split()) if v.isdigit()}


def find_window(env, title_part, width, timeout_s=60):
    """The shown window whose title has `title_part` and whose width is the
    main window's fixed one (not the splash before it)."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        p = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_part],
                           env=dict(os.environ, **env), capture_output=True, text=True)
        for window in p.stdout.split():
            if window_geometry(env, window).get("WIDTH") == width:
                return window
        time.sleep(0.5)
    return None


def click_console(env, window):
    """Station 1, 打开, the ID's 读取, then 读取全部: the window's fixed
    geometry, counted from its bottom left (the menu bar above the client may
    differ)."""
    e = dict(os.environ, **env)
    values = window_geometry(env, window)
    left, top = values["X"], values["Y"]
    client_top = top + values["HEIGHT"] - CLIENT_HEIGHT
    def click(x, y, pause):
        subprocess.run(["xdotool", "mousemove", str(left + x), str(client_top + y), "click", "1"], env=e)
        time.sleep(pause)

    click(399, 105, 0.5)  # 地址: station 1
    subprocess.run(["xdotool", "key", "ctrl+a", "1"], env=e)
    for x, y, pause in ((131, 106, 2.0), (179, 177, 1.5), (588, 436, 2.5)):
        click(x, y, pause)


def console_case(wine, stage, linux_bin, work, shots):
    """The window under Wine on Xvfb and the Linux window: each opens COM5
    and reads the hardware ID and the eight temperatures by its buttons; the
    simulator gets the same bytes from both."""
    # Wine has no SimSun, the window's 宋体 on Windows: Debian's CJK font of
    # the same widths stands in for it, as Wine's font replacements allow.
    wine.replace_font("SimSun", "Noto Sans Mono CJK SC")
    xvfb = Xvfb()
    sent = {}
    try:
        for side in ("linux", "windows"):
            sim = Simulator(linux_bin, "--listen", "127.0.0.1:0")
            proxy = RecordingProxy(sim.tcp())
            # Settings of their own: a new prefix's registry, a new folder on Linux.
            env = dict(xvfb.env(), TQ7420_PORTS="COM5=" + proxy.url(), LANG="zh_CN.UTF-8",
                       XDG_CONFIG_HOME=os.path.join(work, "config-" + side))
            if side == "linux":
                proc = subprocess.Popen([os.path.join(linux_bin, "tq7420-console"), "--lang", "zh"],
                                        env=dict(os.environ, **env, QT_QPA_PLATFORM="xcb"),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            else:
                proc = subprocess.Popen([WINE, os.path.join(stage, "tq7420-console.exe"), "--lang", "zh"],
                                        env=dict(wine.env, **env), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
            try:
                window = find_window(env, "TQ7420", CLIENT_WIDTH)
                if window:
                    time.sleep(3)
                    click_console(env, window)
                    # The Windows one for docs/, the Linux one beside the build to compare.
                    g = window_geometry(env, window)
                    subprocess.run(["import", "-window", "root", "-crop",
                                    f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}", shots[side]],
                                   env=dict(os.environ, **env))
            finally:
                if side == "windows":
                    wine.stop()
                if proc.poll() is None:
                    os.kill(proc.pid, signal.SIGTERM)
                    try:
                        proc.wait(10)
                    except subprocess.TimeoutExpired:
                        os.kill(proc.pid, signal.SIGKILL)
                        proc.wait()
                proxy.close()
                sim.close()
            sent[side] = bytes(proxy.sent)
            check(f"console ({side}): the window came up", window is not None)
    finally:
        xvfb.close()
    # Station 00 (a new window's station box is empty): the ID at 0x0021, then
    # the eight temperatures from 0x0028, each with its CRC.
    check("console: the Windows window read the hardware ID and the temperatures",
          sent["windows"] == bytes.fromhex("010300210001d400" "010300280008c404"), sent["windows"].hex())
    check("console: the simulator saw the same bytes from the Windows and the Linux window",
          sent["windows"] and sent["windows"] == sent["linux"], f"linux {sent['linux'].hex()} windows {sent['windows'].hex()}")


def demo_case(wine, stage, shot):
    """tq7420-console.exe --demo: its module on a TCP port of 127.0.0.1 (no
    pseudo-terminals on Windows) is the window's COM1, which opens and reads."""
    xvfb = Xvfb()
    try:
        env = xvfb.env()
        proc = subprocess.Popen([WINE, os.path.join(stage, "tq7420-console.exe"), "--demo", "--lang", "zh"],
                                env=dict(wine.env, **env), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = find_window(env, "TQ7420", CLIENT_WIDTH)
        if window:
            time.sleep(3)
            click_console(env, window)
            g = window_geometry(env, window)
            subprocess.run(["import", "-window", "root", "-crop",
                            f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}", shot],
                           env=dict(os.environ, **env))
        running = proc.poll() is None
        # A GUI program's standard error does not reach a Linux pipe under
        # Wine: the module's own listening port tells that it is there (Wine's
        # sockets belong to the prefix's wineserver).
        listening = subprocess.run(["ss", "-ltnpH", "src", "127.0.0.1"], capture_output=True,
                                   text=True).stdout
        ours = False
        for pid in re.findall(r'"wineserver[0-9]*",pid=(\d+)', listening):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    ours = ours or ("WINEPREFIX=" + wine.path).encode() in f.read().split(b"\0")
            except OSError:
                pass
        wine.stop()
        proc.wait(10)
        check("console --demo: the window runs its module on a TCP port of 127.0.0.1",
              window is not None and running and ours, f"running {running}: {listening!r}")
    finally:
        xvfb.close()


def installer_case(root, setup, version):
    """Silent install into a fresh prefix, the installed tool runs, silent
    uninstall leaves the install folder empty (gone)."""
    wine = WinePrefix(root, "prefix-installer")
    folder = os.path.join(wine.path, "drive_c", "Program Files", "tq7420-console")
    rc, _, err = wine.run([setup, "/S"], timeout=180)
    wine.wait()
    installed = os.path.isfile(os.path.join(folder, "tq7420ctl.exe"))
    check("installer: /S installs into Program Files", rc == 0 and installed, f"rc {rc} {err!r}")
    links = os.path.join(wine.path, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                         "Programs", "TQ7420")
    check("installer: Start-menu entries for the console and its manual",
          os.path.isfile(os.path.join(links, "TQ7420 Console.lnk")) and
          os.path.isfile(os.path.join(links, "TQ7420 Console manual.lnk")),
          str(os.listdir(links) if os.path.isdir(links) else "no folder"))
    rc, out, err = wine.run([os.path.join(folder, "tq7420ctl.exe"), "--version"])
    check("installer: the installed tq7420ctl.exe --version runs", rc == 0 and out.strip() == f"tq7420ctl {version}",
          f"rc {rc} {out!r} {err!r}")
    rc, _, err = wine.run([os.path.join(folder, "uninstall.exe"), "/S"], timeout=180)
    wine.wait()
    deadline = time.monotonic() + 30
    while os.path.exists(folder) and time.monotonic() < deadline:
        time.sleep(0.5)  # the uninstaller runs on from a copy of itself
    left = [] if not os.path.exists(folder) else [os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs]
    check("installer: /S uninstall leaves no file behind", rc == 0 and not left, f"rc {rc} left {left}")
    check("installer: the Start-menu entries are gone", not os.path.exists(links))
    wine.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--only", choices=["simulator", "tool", "console", "installer"],
                        help="one group of cases, while working on it")
    args = parser.parse_args()
    wanted = lambda group: args.only in (None, group)
    stage = os.path.join(args.out, "stage")
    root = tempfile.mkdtemp(prefix="tq7420-wine-")
    work = os.path.join(root, "work")
    os.makedirs(work)
    try:
        wine = WinePrefix(root, "prefix-programs")
        if wanted("simulator"):
            rc, out, _ = wine.run([os.path.join(stage, "tq7420-sim.exe"), "--help"])
            check("simulator: --help says pseudo-terminals are Linux-only",
                  rc == 0 and "Pseudo-terminals are Linux-only" in out, out[:300])
            rc, _, err = wine.run([os.path.join(stage, "tq7420-sim.exe"), "--link", "Z:\\tmp\\x"])
            check("simulator: without --listen or --device it says why it cannot start",
                  rc == 1 and "Linux-only" in err, err)
        if wanted("tool"):
            pty_mapping_case(wine, stage, args.linux)
            tool_cases(wine, stage, args.linux, work)
            interrupt_cases(wine, stage, args.linux, work)
        if wanted("console"):
            docs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs")
            console_case(wine, stage, args.linux, work,
                         {"windows": os.path.join(docs, "console-wine.png"),
                          "linux": os.path.join(args.out, "console-linux-xvfb.png")})
            demo_case(wine, stage, os.path.join(args.out, "console-wine-demo.png"))
        wine.stop()
        if wanted("installer"):
            installer_case(root, os.path.join(args.out, f"tq7420-console-{args.version}-setup.exe"),
                           args.version)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    passed = sum(1 for _, ok, _ in results if ok)
    failed = len(results) - passed
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
