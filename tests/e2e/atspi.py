#!/usr/bin/python3
"""Reads the windows of a running program through the accessibility bus (AT-SPI), as a screen
reader does, and prints them as text: one line per object, indented by depth, with its role,
its name, its description and the prompt that labels it.

Usage: atspi.py tree PID     the program's first window, once it has its controls
       atspi.py alert PID    the program's alert, once one is shown
       atspi.py gone PID     waits until the program shows no alert
       atspi.py focused PID  the control of the main window that has the keyboard focus, once
                             one has it
       atspi.py where PID NAME  the middle of the main window's control (not a label) named
                             NAME, as "X Y" on the screen
       atspi.py text PID NAME   the text of that control
       atspi.py listen PID   prints "ready", then the text of each notification that the
                             program shows, until one announces the end of a run
Every wait ends with exit code 1 after 60 seconds, or after the seconds given after PID."""
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT_SECONDS = 60
wait_seconds = WAIT_SECONDS


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def windows(pid):
    app = application(pid)
    return [window for window in app if window is not None] if app else []


def wait_for(find):
    end = time.monotonic() + wait_seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"atspi.py: gave up after {wait_seconds} s")


def line(obj):
    obj.clearCache()
    text = f'{obj.getRoleName()} "{obj.name}"'
    if obj.description:
        text += f' description "{obj.description}"'
    if obj.getState().contains(pyatspi.STATE_CHECKED):
        text += " checked"
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels = (relation.getTarget(i).name for i in range(relation.getNTargets()))
            text += " labelled by " + ", ".join(f'"{label}"' for label in labels)
    return text


def print_tree(obj, depth=0):
    print("  " * depth + line(obj))
    for child in obj:
        print_tree(child, depth + 1)


def main_window(pid):
    return next((w for w in windows(pid)
                 if w.getRole() != pyatspi.ROLE_ALERT and w.childCount > 0), None)


def focused_control(pid):
    window = main_window(pid)
    for child in window or []:
        child.clearCache()
        if child.getState().contains(pyatspi.STATE_FOCUSED):
            return child
    return None


def control(pid, name):
    """The control named NAME, leaving out the prompt that names it."""
    window = main_window(pid)
    return next((child for child in window or []
                 if child.name == name and child.getRole() != pyatspi.ROLE_LABEL), None)


def alerts(pid):
    return [w for w in windows(pid)
            if w.getRole() == pyatspi.ROLE_ALERT and w.getState().contains(pyatspi.STATE_SHOWING)]


def listen(pid):
    loop = GLib.MainLoop()

    def shown(event):
        if event.host_application.get_process_id() != pid or not event.detail1:
            return
        if event.source.getRole() != pyatspi.ROLE_NOTIFICATION:
            return
        event.source.clearCache()
        print(f'notification "{event.source.name}"', flush=True)
        if event.source.name.startswith("Matches found:"):
            loop.quit()

    pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
    print("ready", flush=True)
    GLib.timeout_add_seconds(wait_seconds, loop.quit)
    loop.run()


def main():
    global wait_seconds
    command, pid = sys.argv[1], int(sys.argv[2])
    if command in ("where", "text"):
        found = wait_for(lambda: control(pid, sys.argv[3]))
        if command == "where":
            extents = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(extents.x + extents.width // 2, extents.y + extents.height // 2)
        else:
            print(found.queryText().getText(0, -1))
        return
    wait_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else WAIT_SECONDS
    if command == "tree":
        print_tree(wait_for(lambda: main_window(pid)))
    elif command == "focused":
        print(line(wait_for(lambda: focused_control(pid))))
    elif command == "alert":
        print_tree(wait_for(lambda: next(iter(alerts(pid)), None)))
    elif command == "gone":
        wait_for(lambda: not alerts(pid))
    elif command == "listen":
        listen(pid)
    else:
        sys.exit(__doc__)


main()
