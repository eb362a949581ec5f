#!/usr/bin/python3
"""Reads the running program as a screen reader does, over the desktop's
accessibility bus, and drives it with the keys and the mouse (xdotool).

    atspi_check.py FOLDER_NAME LISTING

LISTING is `kov list` of the folder: what the document lines show, which the
index view's cells must say column by column.  Exits 0 when every check
holds; otherwise names the first that failed.
"""
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

DEADLINE = 15.0
HEADERS = ["ID", "Name", "Size", "Date", "To", "From", "Subject"]
events = []


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def poll(what, probe, deadline=DEADLINE):
    """The first true answer of probe(), asked until the deadline."""
    end = time.monotonic() + deadline
    while True:
        pump()
        try:
            answer = probe()
        except Exception:  # an object that went away while it was read
            answer = None
        if answer:
            return answer
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        if node.getRoleName() == "table" and i > 0:
            break  # a table's cells are read through its table interface
        yield from walk(node.getChildAtIndex(i), depth + 1)


def find(root, role, name=None, contains=None):
    for node in walk(root):
        if node.getRoleName() != role:
            continue
        if name is not None and node.name != name:
            continue
        if contains is not None and contains not in (node.name or ""):
            continue
        return node
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Quorvane":
            return app
    return None


def window(title):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        top = app.getChildAtIndex(i)
        if top is not None and top.name == title and top.getState().contains(pyatspi.STATE_SHOWING):
            return top
    return None


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def activate(top):
    """Raises the window and gives it the keyboard."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(top.name) + "$"],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        fail("no window is titled %r" % top.name)
    xdotool("windowactivate", "--sync", ids[0])
    poll("%r to have the keyboard" % top.name, lambda: top.getState().contains(pyatspi.STATE_ACTIVE))


def keys(top, *names):
    activate(top)
    xdotool("key", "--delay", "80", *names)


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if w <= 0 or h <= 0:
        fail("%s %r has no place on the screen" % (node.getRoleName(), node.name))
    # Near its left end: a line wider than its list runs on out of sight.
    xdotool("mousemove", "--sync", str(x + min(w // 2, 10)), str(y + h // 2))
    xdotool("click", "1")


def columns(line):
    """The texts of the seven columns of a document line, without padding.
    Every column has its header's width but the date, which a wide year
    makes wider."""
    match = re.match(r"^(.{8})(.{13})(.{11})( *-?\d+/ *-?\d+/ *-?\d+)(.{21})(.{21})(.*)$", line)
    if not match:
        fail("the document line %r has not the seven columns" % line)
    return [text.strip() for text in match.groups()]


def note(event):
    events.append((event.type, event.source.name if event.source else None, event.detail1))


def check_table(table, listing):
    t = table.queryTable()
    rows = [columns(line) for line in listing[1:]]
    if t.nRows != len(rows) or t.nColumns != 7:
        fail("the table has %d rows and %d columns, not %d and 7" % (t.nRows, t.nColumns, len(rows)))
    heads = [t.getColumnHeader(c).name for c in range(7)]
    if heads != HEADERS:
        fail("the column headers are %r" % heads)
    for r, expected in enumerate(rows):
        cells = [t.getAccessibleAt(r, c).name for c in range(7)]
        if cells != expected:
            fail("row %d says %r, its document line %r" % (r, cells, expected))
        for c in range(7):
            if t.getAccessibleAt(r, c).getRoleName() != "table cell":
                fail("cell %d,%d is no table cell" % (r, c))
    return t


def main():
    folder, listing_file = sys.argv[1], sys.argv[2]
    with open(listing_file, encoding="utf-8") as f:
        listing = [line.rstrip("\n") for line in f if line.strip()]
    pyatspi.Registry.registerEventListener(note, "object:state-changed:selected", "focus:",
                                           "object:state-changed:focused")

    main_title = "Quorvane - " + folder
    top = poll("the main window", lambda: window(main_title))
    table = poll("the index view's table", lambda: find(top, "table", name="Documents"))
    t = check_table(table, listing)
    if t.getAccessibleAt(2, 5).name != "José":
        fail("the Windows-1252 From field reads %r" % t.getAccessibleAt(2, 5).name)
    if t.getAccessibleAt(2, 4).name != "Zoë":
        fail("the UTF-8 To field reads %r" % t.getAccessibleAt(2, 4).name)

    # The deleted mark: the row's description and each of its cells'.
    descriptions = [t.getRowDescription(r) for r in range(t.nRows)]
    if descriptions != ["", "deleted", ""]:
        fail("the row descriptions are %r" % descriptions)
    if t.getAccessibleAt(1, 3).description != "deleted" or t.getAccessibleAt(0, 3).description:
        fail("the cells do not carry their rows' deleted mark")

    # The help window that opens at the first start can be read.
    helpwin = poll("the Getting Started window", lambda: window("Getting Started with Quorvane"))
    text = poll("the help text", lambda: next(
        (n.queryText().getText(0, -1) for n in walk(helpwin)
         if "Text" in pyatspi.utils.listInterfaces(n) and "Press F1" in n.queryText().getText(0, -1)), None))
    if "Choose File, New Folder" not in " ".join(text.split()):
        fail("the help text reads %r" % text[:200])

    # A click on the third document selects it; screen readers hear so.
    activate(top)
    click(t.getAccessibleAt(2, 0))
    poll("row 3 selected", lambda: list(t.getSelectedRows()) == [2] and t.isRowSelected(2))
    cell = t.getAccessibleAt(2, 0)
    poll("the selected cell's state", lambda: cell.getState().contains(pyatspi.STATE_SELECTED)
         and cell.getState().contains(pyatspi.STATE_FOCUSED))
    poll("the selection's events", lambda: ("object:state-changed:selected", "3", 1) in events
         and any(e[0].startswith("focus") or e[0] == "object:state-changed:focused" for e in events
                 if e[1] == "3"))
    if t.getAccessibleAt(0, 0).getState().contains(pyatspi.STATE_SELECTED):
        fail("row 1 stays selected")
    events.clear()
    click(t.getAccessibleAt(0, 0))
    poll("row 1 selected", lambda: list(t.getSelectedRows()) == [0])
    poll("the move's events", lambda: ("object:state-changed:selected", "1", 1) in events
         and ("object:state-changed:selected", "3", 0) in events)

    # The keys move the selection, and each move is heard.
    events.clear()
    keys(top, "End")
    poll("End to select the last row", lambda: list(t.getSelectedRows()) == [2])
    poll("End's events", lambda: ("object:state-changed:selected", "3", 1) in events
         and ("object:state-changed:selected", "1", 0) in events)
    events.clear()
    keys(top, "Up")
    poll("Up to select the row above", lambda: list(t.getSelectedRows()) == [1])
    poll("Up's focus", lambda: any(e[1] == "2" and (e[0].startswith("focus") or
                                                      e[0] == "object:state-changed:focused") for e in events))
    keys(top, "Home")
    poll("Home to select the first row", lambda: list(t.getSelectedRows()) == [0])

    # The viewer of the selected document: its lines are list items.
    keys(top, "alt+v")
    viewer = poll("the viewer", lambda: window("View Document - 1 of 1"))
    poll("the viewer's lines", lambda: find(viewer, "list item", contains="The figures are in."))
    if not find(viewer, "push button", name="Ok"):
        fail("the viewer has no Ok button")
    events.clear()
    keys(viewer, "Escape")
    poll("the viewer to close", lambda: window("View Document - 1 of 1") is None)
    # Back in the index, the reader hears which row has the keyboard.
    poll("the selected row's focus on return", lambda: any(
        e[1] == "1" and (e[0].startswith("focus") or e[0] == "object:state-changed:focused") for e in events))

    # The Search dialog: its fields by their names, its hits as list items.
    keys(top, "alt+s")
    search = poll("the Search dialog", lambda: window("Search"))
    field = poll("the field named Search For", lambda: find(search, "text", name="Search For"))
    for role, name in [("push button", "Find"), ("push button", "Cancel"),
                       ("check box", "Search Index"), ("check box", "Match Upper/Lower Case")]:
        if not find(search, role, name=name):
            fail("the Search dialog has no %s %r" % (role, name))
    if not field.getState().contains(pyatspi.STATE_FOCUSED):
        fail("the field named Search For does not have the focus")
    # Tab takes the keyboard from field to field, and back round.
    xdotool("key", "Tab")
    poll("Tab to move the focus on", lambda: not field.getState().contains(pyatspi.STATE_FOCUSED)
         and any(n.getState().contains(pyatspi.STATE_FOCUSED) for n in walk(search)))
    xdotool("key", "shift+Tab")
    poll("Shift+Tab to bring it back", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("type", "--delay", "50", "Budget")
    xdotool("key", "Return")
    found = poll("the Search hits", lambda: window("Search - Found 1"))
    hit = poll("the hit as a list item", lambda: find(found, "list item", contains="Budget"))
    if hit.name.rstrip() != listing[1].rstrip():
        fail("the hit reads %r, its document line %r" % (hit.name, listing[1]))
    # Picking the hit is heard as the list item's selection.
    events.clear()
    click(hit)
    poll("the hit picked", lambda: hit.getState().contains(pyatspi.STATE_SELECTED))
    poll("the pick's event", lambda: any(e[0] == "object:state-changed:selected" and e[2] == 1
                                         and "Budget" in (e[1] or "") for e in events))
    keys(found, "Escape")
    poll("the Search dialog to close", lambda: window("Search - Found 1") is None)

    keys(top, "alt+f", "x")
    poll("the program to end", lambda: application() is None)
    print("PASS")


if __name__ == "__main__":
    main()
