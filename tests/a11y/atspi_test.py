#!/usr/bin/python3
"""The real program as a screen reader hears it, over AT-SPI: a clash row's description
(what its tooltip says), the drive list's value, and, while a run waits at its failure
question, the progress bar's value and the question as an alert.
    atspi_test.py KORVANE WORK_DIR      (run inside dbus-run-session, with DISPLAY set)"""
import os, subprocess, sys, time

import pyatspi

korvane, work = sys.argv[1], sys.argv[2]


def find(root, predicate, depth=0):
    if root is None or depth > 30:
        return None
    try:
        if predicate(root):
            return root
        for i in range(root.childCount):
            found = find(root.getChildAtIndex(i), predicate, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def wait_for(what, get, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        got = get()
        if got is not None:
            return got
        time.sleep(0.2)
    sys.exit("no %s over AT-SPI" % what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == program.pid:
            return app
    return None


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="C.UTF-8", LC_ALL="C.UTF-8")
env.pop("QT_QPA_PLATFORM", None)
program = subprocess.Popen([korvane, work], env=env)
try:
    app = wait_for("application", application)
    rows = wait_for("list of proposed names",
                    lambda: find(app, lambda a: a.name == "Proposed names"))
    clash = wait_for("row of a clash", lambda: find(rows, lambda a: a.name == "mysh.doc"))
    print("clash row:", repr(clash.description))
    # Both rows are named "mysh.doc"; either is described by its own original.
    expected = ['Original name: %s\nAnother file would also be renamed to "mysh.doc"' % original
                for original in ("мышь.doc", "мыш.doc")]
    if clash.description not in expected:
        sys.exit("the clash row's description is %r, not one of %r" % (clash.description, expected))

    drive = wait_for("drive list", lambda: find(app, lambda a: a.name == "Drive"))
    value = None
    try:
        value = drive.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    print("drive:", repr(value))

    # Go! with the default button: the clash fails, and the run waits at its question.
    go = find(app, lambda a: a.name == "Go!" and a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    go.queryAction().doAction(0)
    alert = wait_for("failure question",
                     lambda: find(application(), lambda a: a.getRole() == pyatspi.ROLE_ALERT))
    print("alert:", repr(alert.description))
    if "File exists" not in alert.description:
        sys.exit("the question's description is %r" % alert.description)
    bar = wait_for("progress bar", lambda: find(application(), lambda a: a.getRole() == pyatspi.ROLE_PROGRESS_BAR))
    progress = bar.queryValue().currentValue
    print("progress bar:", repr(bar.name), progress)
    if not 0 <= progress < 100:
        sys.exit("the progress bar's value is %r" % progress)
    if not bar.name.startswith("Rename "):
        sys.exit("the progress bar is named %r, not by the title line" % bar.name)
    abort = find(alert, lambda a: a.name == "Abort" and a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    abort.queryAction().doAction(0)
    if value is None or not value.startswith("/"):
        sys.exit("the drive list exposes no current drive: its text is %r" % value)
    print("read a clash row's description, the drive's value and the progress value")
finally:
    program.kill()
    program.wait()
