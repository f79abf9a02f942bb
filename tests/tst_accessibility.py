#!/usr/bin/python3
"""The window as a screen reader meets it: read through AT-SPI with pyatspi,
the client library of the Orca screen reader, and driven from the keyboard.

    tst_accessibility.py PROGRAM

PROGRAM is velmora-demo: the window with COM1 bound to a simulated tracker.
It runs in a directory of its own, under an X server, a D-Bus session and an
accessibility bus of this script's own, all ended when it ends. (Qt's
offscreen platform has no accessibility bridge, hence the X server.)

Exit status 0: passed; 1: failed; 77: a package it needs is missing (CTest
reports a skip), unless VELMORA_REQUIRE_ACCESSIBILITY_CLIENT=1 makes that a
failure too, as the test command of tools/dev.sh does.
"""

import importlib.util
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77
PACKAGES = "at-spi2-core python3-pyatspi dbus-x11 xvfb xdotool"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SLOW = 30  # seconds: the most any one step may take on a loaded machine
WHOLE = 150  # seconds for the whole run, well inside CTest's limit, so that cleaning up always happens


class Failure(Exception):
    pass


def say(text):
    print(text, flush=True)


def until(what, probe, seconds=SLOW):
    """probe()'s first true result, tried until the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {seconds} s")
        time.sleep(0.05)


def missing_tools():
    missing = [tool for tool in ("Xvfb", "dbus-launch", "dbus-send", "xdotool") if not shutil.which(tool)]
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi")
    return missing


class Session:
    """An X server, a D-Bus session bus and an accessibility bus of our own."""

    def __init__(self, root):
        self.root = root
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "AT_SPI_", "XDG_", "QT_", "WAYLAND_"))}
        self.env.pop("DISPLAY", None)
        runtime = os.path.join(root, "runtime")
        os.mkdir(runtime, 0o700)
        # The demo's port is locked in a folder of the test's own, not the system's.
        locks = os.path.join(root, "locks")
        os.mkdir(locks)
        # In Russian, whatever the caller's LANGUAGE: the names below are the window's Russian ones.
        self.env.update(HOME=root, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(root, "config"),
                        LC_ALL="C.UTF-8", LANGUAGE="ru", VELMORA_LOCK_DIRS=locks)
        self.xvfb = None
        self.bus_pid = None
        self.launcher = None

    def start(self):
        # The X server tells its display number once it is ready for clients.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1024x768x24"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + SLOW
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise Failure("Xvfb gave no display number")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb ended before it was ready")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

        # A private session bus; dbus-launch prints its address and pid.
        out = subprocess.run(["dbus-launch"], env=self.env, capture_output=True, text=True,
                             timeout=SLOW, check=True).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.bus_pid = int(values["DBUS_SESSION_BUS_PID"])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = values["DBUS_SESSION_BUS_ADDRESS"]

        # The accessibility bus, as a desktop session starts it.
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"],
                                         env=self.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)

        # Asking for the address before the launcher owns its name would start
        # a second launcher through D-Bus activation: wait for the name first.
        until("the accessibility bus launcher", lambda: self.dbus_send(
            "--session", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus") == "true")
        self.env["AT_SPI_BUS_ADDRESS"] = self.dbus_send(
            "--session", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        # The registry, which programs announce themselves to at start-up, is
        # started on first use; a program that finds none stays unlisted.
        until("the accessibility registry", lambda: self.dbus_send(
            "--bus=" + self.env["AT_SPI_BUS_ADDRESS"], "--dest=org.a11y.atspi.Registry",
            "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties.Get",
            "string:org.a11y.atspi.Accessible", "string:ChildCount"))

    def dbus_send(self, *args):
        reply = subprocess.run(["dbus-send", "--print-reply=literal", *args], env=self.env,
                               capture_output=True, text=True, timeout=SLOW)
        if reply.returncode != 0:
            return None
        return " ".join(reply.stdout.split()[-1:]) if "NameHasOwner" in " ".join(args) else reply.stdout.strip()

    def stop(self):
        if self.launcher:
            stop_group(self.launcher)  # with its bus and the registry it started
        if self.bus_pid:
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self.xvfb:
            stop_group(self.xvfb)


def stop_group(process):
    """Ends a process started in a session of its own, and what it started there."""
    for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(wait)
            break
        except subprocess.TimeoutExpired:
            continue


# Keys as X keysyms.
TAB, RETURN, ESCAPE, SPACE, BACKSPACE, COMMA = 0xFF09, 0xFF0D, 0xFF1B, 0x20, 0xFF08, 0x2C
KEY_NAMES = {RETURN: "Return", SPACE: "Space", ESCAPE: "Escape"}

# Every control with its role, its name and the states it must (+) and must
# not (-) have, as a screen reader reads them. Names are unique in the window.
EDIT = {"+": {"editable", "focusable"}, "-": {"read only"}}
CONTROLS = [
    ("text", "Адрес сервера", EDIT),
    ("text", "Порт сервера", EDIT),
    ("text", "Номер телефона 1", EDIT),
    ("text", "Номер телефона 2", EDIT),
    ("text", "Номер телефона 3", EDIT),
    ("text", "APN:", EDIT),
    ("text", "Login", EDIT),
    ("text", "Password", EDIT),
    ("text", "COM-порт", EDIT),  # the port selector's edit field
    ("push button", "Save", {"+": {"focusable"}, "-": set()}),
    ("push button", "Exit", {"+": {"focusable"}, "-": set()}),
    # Qt 6.4 calls every line edit editable, the read-only one too.
    ("text", "IMEI трекера", {"+": {"read only", "focusable"}, "-": set()}),
    ("link", "Сайт velmora.example", {"+": {"focusable"}, "-": set()}),
]
# Each label is tied to the box it names.
LABELS = {"port": "Порт сервера", "#1": "Номер телефона 1", "#2": "Номер телефона 2",
          "#3": "Номер телефона 3", "APN:": "APN:", "Login": "Login", "Password": "Password"}
FRAMES = {"Tavrio", "Server", "GSMsettings", "GPRSsettings", "MainCommands", "IMEI"}
# Tab's way through the window, from the box that has the focus at start-up.
TAB_CHAIN = ["Адрес сервера", "Порт сервера", "Номер телефона 1", "Номер телефона 2", "Номер телефона 3",
             "APN:", "Login", "Password", "Save", "Exit", "COM-порт", "IMEI трекера", "Сайт velmora.example"]
INTERACTIVE = {"text", "push button", "combo box", "link", "check box", "radio button", "list"}
PLACEHOLDER_IMEI = "XXXXXXXXXXXXXXX"


class Client:
    """What a screen-reader user meets, read and driven through AT-SPI."""

    def __init__(self, pyatspi, app, work, env):
        self.at = pyatspi
        self.app = app
        self.work = work
        self.env = env
        self.errors = []

    def check(self, ok, text):
        if not ok:
            self.errors.append(text)

    def run(self):
        from gi.repository import Atspi
        self.root = until("the program on the accessibility bus", self.application)
        # Read every property afresh: the client runs no event loop to keep a cache current.
        self.root.set_cache_mask(Atspi.Cache.NONE)
        self.activate()
        self.tree()
        if self.errors:
            raise Failure("the tree:\n  " + "\n  ".join(self.errors))
        self.tab_chain()
        self.save()
        self.messages()
        self.exit()

    def application(self):
        if self.app.poll() is not None:
            raise Failure(f"the program ended with status {self.app.returncode}")
        for app in self.at.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.app.pid and app.childCount:
                return app
        return None

    def activate(self):
        # No window manager here: give the window the keyboard as one would on showing it.
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.app.pid),
                        "--name", "^Velmora$", "windowfocus", "--sync"],
                       env=self.env, check=True, timeout=SLOW, stdout=subprocess.DEVNULL)

    def nodes(self, within=None):
        out = []

        def walk(node):
            out.append(node)
            for child in node:
                if child is not None:
                    walk(child)
        walk(within or self.window())
        return out

    def window(self):
        frames = [w for w in self.root if w is not None and w.getRoleName() != "alert"]
        if len(frames) != 1:
            raise Failure(f"{len(frames)} main windows")
        return frames[0]

    def states(self, node):
        return {self.at.stateToString(s) for s in node.getState().getStates()}

    def related(self, node, relation):
        return [r.getTarget(i).name for r in node.getRelationSet()
                if r.getRelationType() == relation for i in range(r.getNTargets())]

    def tree(self):
        nodes = self.nodes()
        seen = {}
        for node in nodes:
            role = node.getRoleName()
            if role in INTERACTIVE and not (role == "list" or node.parent.getRoleName() == "list"):
                seen.setdefault((role, node.name), []).append(node)
        for role, name, states in CONTROLS:
            found = seen.pop((role, name), [])
            if len(found) != 1:
                self.check(False, f"{role} «{name}»: {len(found)} found")
                continue
            have = self.states(found[0])
            self.check(states["+"] <= have, f"{role} «{name}» lacks {sorted(states['+'] - have)}")
            self.check(not states["-"] & have, f"{role} «{name}» is {sorted(states['-'] & have)}")
        combos = seen.pop(("combo box", self.combo_name()), [])
        self.check(len(combos) == 1, "the port selector is not one combo box")
        for (role, name), found in seen.items():
            self.check(False, f"{role} «{name}» ({len(found)}): a control not named as it should be")

        names = [n.name for n in nodes if n.getRoleName() in INTERACTIVE - {"list"}
                 and n.parent.getRoleName() != "list"]
        for name in {n for n in names if names.count(n) > 1}:
            self.check(False, f"«{name}» names {names.count(name)} controls")

        labels = {n.name: n for n in nodes if n.getRoleName() == "label"}
        for label, box in LABELS.items():
            node = labels.get(label)
            self.check(node is not None, f"no label «{label}»")
            if node is not None:
                self.check(self.related(node, self.at.RELATION_LABEL_FOR) == [box],
                           f"label «{label}» is tied to {self.related(node, self.at.RELATION_LABEL_FOR)}, "
                           f"not «{box}»")
        frames = {n.name for n in nodes if n.getRoleName() == "panel"}
        self.check(frames == FRAMES, f"frames read as {sorted(frames)}")

        link = [n for n in nodes if n.getRoleName() == "link"]
        if link:
            self.check(link[0].description == "https://velmora.example",
                       f"the link leads to «{link[0].description}»")
            action = link[0].queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
            self.check("Press" in actions, f"the link's actions are {actions}")

    def combo_name(self):
        # Qt 6.4 reads a combo box out by its current text; its edit field has the name.
        combos = [n for n in self.nodes() if n.getRoleName() == "combo box"]
        return combos[0].name if combos else None

    def focused(self):
        # The selector reports the focus of its edit field as its own too.
        return [n.name for n in self.nodes()
                if n.getRoleName() != "combo box" and "focused" in self.states(n)]

    def key(self, keysym):
        self.at.Registry.generateKeyboardEvent(keysym, None, self.at.KEY_SYM)

    def wait_focus(self, name, what):
        until(f"{what}: the focus on «{name}» (it is on {self.focused()})", lambda: self.focused() == [name], 10)

    def tab_chain(self):
        self.wait_focus(TAB_CHAIN[0], "start-up")
        for name in TAB_CHAIN[1:] + TAB_CHAIN[:1]:
            self.key(TAB)
            self.wait_focus(name, "Tab")
        say("Tab reaches every control in turn")

    def tab_to(self, name):
        for _ in TAB_CHAIN:
            if self.focused() == [name]:
                return
            before = self.focused()
            self.key(TAB)
            until("Tab moves the focus", lambda: self.focused() and self.focused() != before, 10)
        raise Failure(f"Tab does not reach «{name}»")

    def text_of(self, name):
        box = [n for n in self.nodes() if n.getRoleName() == "text" and n.name == name][0]
        return box.queryText().getText(0, -1)

    def save(self):
        self.tab_to("Save")
        self.key(SPACE)
        imei = until("the IMEI after Save (Space on the button)",
                     lambda: self.text_of("IMEI трекера") != PLACEHOLDER_IMEI and self.text_of("IMEI трекера"))
        self.check(imei == "356938035643809", f"the IMEI box reads «{imei}»")
        say(f"Save from the keyboard: the IMEI box reads {imei}")

    def alerts(self):
        return [w for w in self.root if w is not None and w.getRoleName() == "alert"]

    def messages(self):
        # A comma in a number: Save refuses it, says so, and leaves the focus in that box.
        self.tab_to("Номер телефона 1")
        self.key(COMMA)  # Tab selected the box's text: the comma replaces it
        until("the comma in the box", lambda: self.text_of("Номер телефона 1") == ",", 10)
        for dismiss in (RETURN, SPACE, ESCAPE):
            self.tab_to("Save")
            self.key(SPACE)
            alert = until("a message box", lambda: self.alerts(), 10)[0]
            self.check("active" in self.states(alert), "the message box is not the active window")
            texts = [n.name for n in self.nodes(alert) if n.getRoleName() == "label" and n.name]
            self.check(any("запятую" in t and "«#1»" in t for t in texts),
                       f"the message box reads {texts}")
            self.key(dismiss)
            until(f"{KEY_NAMES[dismiss]} closes the message box", lambda: not self.alerts(), 10)
            self.activate()  # as a window manager gives the keyboard back to the window
            self.wait_focus("Номер телефона 1", f"after {KEY_NAMES[dismiss]}")
        self.key(BACKSPACE)
        until("the box emptied", lambda: self.text_of("Номер телефона 1") == "", 10)
        if self.errors:
            raise Failure("the message box:\n  " + "\n  ".join(self.errors))
        say("message boxes are alerts with their text; Return, Space and Escape close them")

    def exit(self):
        self.tab_to("Exit")
        self.key(SPACE)
        try:
            status = self.app.wait(SLOW)
        except subprocess.TimeoutExpired:
            raise Failure("Exit (Space on the button) did not end the program")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        if not os.path.exists(os.path.join(self.work, "Quorvel.ini")):
            raise Failure("Exit wrote no Quorvel.ini")
        say("Exit from the keyboard: the settings file written, status 0")


def give_up(signum, frame):
    raise Failure("stopped by " + ("the time limit" if signum == signal.SIGALRM else "a signal"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    missing = missing_tools()
    if missing:
        say(f"missing: {', '.join(missing)} (Debian: apt-get install {PACKAGES})")
        return 1 if os.environ.get("VELMORA_REQUIRE_ACCESSIBILITY_CLIENT") == "1" else SKIP

    for sig in (signal.SIGALRM, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, give_up)
    signal.alarm(WHOLE)
    root = tempfile.mkdtemp(prefix="velmora-a11y-")
    session = Session(root)
    app = None
    log_path = os.path.join(root, "program.log")
    try:
        session.start()
        # The client finds the bus from the environment, so pyatspi is loaded only now.
        os.environ.update(session.env)
        import pyatspi
        work = os.path.join(root, "work")
        os.mkdir(work)
        # Qt (6.4) finds the bus as a desktop session offers it, on the session
        # bus: given AT_SPI_BUS_ADDRESS, its bridge connects before it listens
        # and never comes up.
        env = dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        del env["AT_SPI_BUS_ADDRESS"]
        with open(log_path, "w") as log:
            app = subprocess.Popen([program], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        Client(pyatspi, app, work, session.env).run()
        say("PASS")
        return 0
    except Exception as e:  # noqa: BLE001  (whatever it was, report it and clean up)
        if not isinstance(e, (Failure, subprocess.SubprocessError, OSError)):
            traceback.print_exc()
        say(f"FAIL: {e}")
        if os.path.exists(log_path):
            with open(log_path) as log:
                say("--- the program's output:\n" + log.read())
        return 1
    finally:
        signal.alarm(0)
        if app and app.poll() is None:
            stop_group(app)
        session.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
