#!/usr/bin/python3
"""Reads the running program as a screen reader does, over the desktop's
accessibility bus, and drives it with the keys and the mouse (xdotool).

    atspi_check.py FOLDER_NAME LISTING

LISTING is `kov list` of the folder: what the document lines show, which the
index view's cells must say column by column.  Exits 0 when every check
holds; otherwise names the first that failed.
"""
import os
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
    if event.type == "object:state-changed:showing":
        try:
            if event.source is not None and event.source.getRoleName() == "notification" and event.detail1:
                events.append(("announced", event.source.name, 1))
        except GLib.GError:  # an object that went away before it was read
            events.append(("gone", None, event.detail1))
        return
    events.append((event.type, event.source.name if event.source else None, event.detail1))


def focused(top):
    return next((n for n in walk(top) if n.getState().contains(pyatspi.STATE_FOCUSED)), None)


def focused_item(top):
    """The list item that has the keyboard, through its list."""
    for n in walk(top):
        if n.getRoleName() == "list" and n.getState().contains(pyatspi.STATE_FOCUSED):
            for i in range(n.childCount):
                item = n.getChildAtIndex(i)
                if item is not None and item.getState().contains(pyatspi.STATE_FOCUSED):
                    return item
    return None


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def check_named(top, role, name, labels):
    """The control of this role is named `name` and labelled by `labels` alone."""
    node = poll("the %s %r" % (role, name), lambda: find(top, role, name=name))
    if labelled_by(node) != labels:
        fail("the %s %r is labelled by %r, not %r" % (role, name, labelled_by(node), labels))
    return node


def tab_to(top, what, probe, most=16):
    """Presses Tab until probe() holds of what has the keyboard."""
    for _ in range(most):
        xdotool("key", "Tab")
        pump()
        time.sleep(0.1)
        try:
            if probe():
                return
        except Exception:
            pass
    fail("Tab never reaches " + what)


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


def focused_in(events_seen, name):
    return any(e[1] == name and (e[0].startswith("focus") or e[0] == "object:state-changed:focused")
               for e in events_seen)


def check_cell_cursor(top, table, t):
    """Right walks the cells of the selected row to the Subject column, which
    scrolls into view whole; each cell has the keyboard in turn and knows its
    column's header. Left brings the cursor back to the ID column."""
    subject = t.getAccessibleAt(0, 6)
    for column in range(1, 7):
        events.clear()
        keys(top, "Right")
        cell = t.getAccessibleAt(0, column)
        poll("Right to focus column %d" % (column + 1), lambda: cell.getState().contains(pyatspi.STATE_FOCUSED)
             and focused_in(events, cell.name))
        if t.getColumnHeader(t.getColumnAtIndex(cell.getIndexInParent())).name != HEADERS[column]:
            fail("the cell of column %d does not name its header %r" % (column + 1, HEADERS[column]))
    x, _, w, _ = subject.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    tx, _, tw, _ = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if w <= 0 or x < tx or x + w > tx + tw:
        fail("the Subject cell lies at %d..%d, outside the view %d..%d" % (x, x + w, tx, tx + tw))
    for column in range(5, -1, -1):
        keys(top, "Left")
    first = t.getAccessibleAt(0, 0)
    poll("Left to bring the cursor back", lambda: first.getState().contains(pyatspi.STATE_FOCUSED))


def last_focus(events_seen):
    focus = [e[1] for e in events_seen if e[0].startswith("focus") or
             (e[0] == "object:state-changed:focused" and e[2] == 1)]
    return focus[-1] if focus else None


def check_focus_returns(top):
    """Back from a menu, the keyboard ends on the selected row's cell, not on
    the bare table, so that a reader says the row."""
    events.clear()
    keys(top, "alt+f")
    time.sleep(0.3)
    xdotool("key", "--delay", "80", "Escape", "Escape")
    poll("the selected row's cell to have the keyboard after the menu", lambda: last_focus(events) == "1")


def check_file_list(top, folder_dir):
    """The Open Folder chooser's list is named by the directory it lists."""
    keys(top, "alt+f", "o")
    chooser = poll("the Open Folder chooser", lambda: window("Open Folder"))
    poll("the file list named by its directory", lambda: find(chooser, "list", name="Files in " + folder_dir))
    keys(chooser, "Escape")
    poll("the chooser to close", lambda: window("Open Folder") is None)


def check_delete_announced(top):
    """Deleting a document is said to a screen reader: the screen shows it
    only as grey italics."""
    events.clear()
    keys(top, "alt+f", "d")
    box = poll("the Delete dialog", lambda: window("Delete Document"))
    keys(box, "1", "Tab", "Tab", "space")
    poll("the deletion to be announced", lambda: ("announced", "Document 1 deleted", 1) in events)


def check_find_words(top, listing):
    """Find Words by keys alone: Ctrl+F opens it on its field, named Words;
    the count of hits is said as the words are typed; Tab reaches the hit
    list, named Documents found, whose line reads the document's ID, fields
    and words; Enter views it, and Escape closes each window."""
    events.clear()
    keys(top, "ctrl+f")
    finder = poll("the Find Words window", lambda: window("Find Words"))
    field = check_named(finder, "text", "Words", ["Words"])
    poll("the field named Words to have the keyboard", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    # "f" begins a word of two documents ("figures", "From"), "fi" of one.
    xdotool("type", "f")
    poll("the count of a first letter", lambda: "2 documents" in (finder.description or ""))
    xdotool("type", "--delay", "50", "igures")
    poll("the count to be announced", lambda: ("announced", "1 document", 1) in events)
    # The hits listed as the words are typed leave the keyboard, for a
    # screen reader too, in the field being typed into.
    pump()
    moved = [e for e in events if e[1] != "Words" and
             (e[0].startswith("focus") or (e[0] == "object:state-changed:focused" and e[2] == 1))]
    if moved or not field.getState().contains(pyatspi.STATE_FOCUSED):
        fail("typing into Words told a screen reader the focus went to %r" % [e[1] for e in moved])
    # Each count is told once, while it is new, and can be read when it is
    # told: the next key's count does not take it away first.
    told = [e[1] for e in events if e[0] in ("announced", "gone")]
    if None in told or "" in told or told.count("1 document") != 1 or \
            any(a == b for a, b in zip(told, told[1:])):
        fail("the counts told while typing were %r" % told)
    if find(finder, "notification", name="2 documents") is None:
        fail("the count of the first letter cannot be read once the next one is told")
    if "1 document" not in (finder.description or ""):
        fail("the Find Words window's description is %r" % finder.description)
    hits = poll("the hit list named Documents found", lambda: find(finder, "list", name="Documents found"))
    hit = poll("the hit as a list item", lambda: find(hits, "list item", contains="Budget"))
    for part in ["1", "Ann", "Bob", "Budget", "figures"]:
        if part not in hit.name:
            fail("the hit reads %r, without %r" % (hit.name, part))
    events.clear()
    tab_to(finder, "the hit list", lambda: focused_item(finder) is not None)
    poll("the hit's line to be told", lambda: last_focus(events) == hit.name)
    xdotool("key", "Return")
    viewer = poll("the viewer of the hit", lambda: window("View Document - 1 of 1"))
    poll("the viewer's text to have the keyboard", lambda: focused_item(viewer) is not None)
    keys(viewer, "Escape")
    poll("the viewer to close", lambda: window("View Document - 1 of 1") is None)
    poll("the hit list to have the keyboard again", lambda: focused_item(finder) is not None)
    check_found_line_read_first(finder, field)
    check_query_past_room(finder, field)
    keys(finder, "Escape")
    poll("the Find Words window to close", lambda: window("Find Words") is None)


def check_query_past_room(finder, field):
    """Words typed past what a query holds (1,023 bytes) are refused, so the
    field never shows words that the hits were not looked up by."""
    keys(finder, "shift+Tab")
    poll("Shift+Tab back to the field", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "2", "figures " * 130 + "zzz")
    text = field.queryText()
    seen = []

    def settled():
        seen.append(text.getText(0, text.characterCount))
        return len(seen) > 1 and seen[-1] == seen[-2] and len(seen[-1].encode("utf-8")) >= 1023
    poll("the field to take the keys typed", settled)
    shown = seen[-1]
    poll("the long query's hits", lambda: "1 document" in (finder.description or ""))
    if len(shown.encode("utf-8")) > 1023 or "zzz" in shown:
        fail("the field holds %d bytes of words, ending %r" % (len(shown.encode("utf-8")), shown[-20:]))


def check_found_line_read_first(finder, field):
    """A word found far down a text: the viewer opens with the caret on its
    line, which is read first and which the arrows go on from."""
    keys(finder, "shift+Tab")
    poll("Shift+Tab back to the field", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "50", "ledger")
    poll("the hit of the word far down", lambda: "1 document" in (finder.description or "")
         and find(finder, "list item", contains="ledger") is not None)
    xdotool("key", "Return")
    viewer = poll("the viewer of the long text", lambda: window("View Document - 1 of 1"))
    poll("the line of the word found to have the caret",
         lambda: focused_item(viewer) is not None and focused_item(viewer).name == "Line 70 ledger")
    keys(viewer, "Down")
    poll("Down to go on from there", lambda: focused_item(viewer).name == "Line 71")
    keys(viewer, "Escape")
    poll("the viewer to close", lambda: window("View Document - 1 of 1") is None)


def focused_part(helpwin):
    return next((n for n in walk(helpwin) if n.getRoleName() in ("paragraph", "link")
                 and n.getState().contains(pyatspi.STATE_FOCUSED)), None)


def check_help(top):
    """F1 opens the help at its first topic, a paragraph of its own; Tab moves
    to a link, which has the keyboard; Shift+F1 and a command open the help
    at that command's topic."""
    keys(top, "F1")
    helpwin = poll("the help window", lambda: window("Quorvane Help"))
    first = poll("the first topic to have the keyboard", lambda: focused_part(helpwin))
    if not first.name.startswith("Quorvane Help") or "Contents" in first.name:
        fail("the help opens on %r" % first.name[:200])
    if find(helpwin, "link", name="Search") is None:
        fail("the help's contents have no link named Search")
    keys(helpwin, "Tab")
    poll("Tab to give the first link the keyboard", lambda: (focused_part(helpwin) or first).name == "New Folder")
    keys(helpwin, "Escape")
    poll("the help window to close", lambda: window("Quorvane Help") is None)
    keys(top, "shift+F1", "alt+s", "s")
    helpwin = poll("the help window for Search", lambda: window("Quorvane Help"))
    topic = poll("the Search topic to have the keyboard", lambda: focused_part(helpwin))
    if not topic.name.startswith("Search\n") or "Open Folder" in topic.name:
        fail("context help for Search opens on %r" % topic.name[:200])
    keys(helpwin, "Escape")
    poll("the help window to close", lambda: window("Quorvane Help") is None)


def main():
    folder, listing_file = sys.argv[1], sys.argv[2]
    with open(listing_file, encoding="utf-8") as f:
        listing = [line.rstrip("\n") for line in f if line.strip()]
    pyatspi.Registry.registerEventListener(note, "object:state-changed:selected", "focus:",
                                           "object:state-changed:focused",
                                           "object:state-changed:showing")

    main_title = "Quorvane - " + folder
    top = poll("the main window", lambda: window(main_title))
    table = poll("the index view's table", lambda: find(top, "table", name="Documents"))
    t = check_table(table, listing)
    # The main window, up after the start-up help, says that the help is there.
    poll("the start-up help to be announced", lambda: find(
        top, "notification", name="Getting Started with Quorvane is open beside this window"))
    if t.getAccessibleAt(2, 5).name != "José":
        fail("the Windows-1252 From field reads %r" % t.getAccessibleAt(2, 5).name)
    if t.getAccessibleAt(2, 4).name != "Zoë":
        fail("the UTF-8 To field reads %r" % t.getAccessibleAt(2, 4).name)

    # The deleted mark: the row's description and each of its cells'.
    descriptions = [t.getRowDescription(r) for r in range(t.nRows)]
    if descriptions != ["", "deleted", "", ""]:
        fail("the row descriptions are %r" % descriptions)
    if t.getAccessibleAt(1, 3).description != "deleted" or t.getAccessibleAt(0, 3).description:
        fail("the cells do not carry their rows' deleted mark")

    # The help window that opens at the first start can be read.
    helpwin = poll("the Getting Started window", lambda: window("Getting Started with Quorvane"))
    text = poll("the help text", lambda: find(helpwin, "paragraph", contains="Press F1"))
    if not text.name.startswith("Getting Started\nChoose File, New Folder"):
        fail("the help's one topic reads %r" % text.name[:200])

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
    poll("End to select the last row", lambda: list(t.getSelectedRows()) == [3])
    poll("End's events", lambda: ("object:state-changed:selected", "4", 1) in events
         and ("object:state-changed:selected", "1", 0) in events)
    events.clear()
    keys(top, "Up")
    poll("Up to select the row above", lambda: list(t.getSelectedRows()) == [2])
    poll("Up's focus", lambda: any(e[1] == "3" and (e[0].startswith("focus") or
                                                      e[0] == "object:state-changed:focused") for e in events))
    keys(top, "Home")
    poll("Home to select the first row", lambda: list(t.getSelectedRows()) == [0])
    check_cell_cursor(top, table, t)

    # The viewer of the selected document: its lines are list items.
    keys(top, "alt+v")
    viewer = poll("the viewer", lambda: window("View Document - 1 of 1"))
    poll("the viewer's lines", lambda: find(viewer, "list item", contains="The figures are in."))
    if not find(viewer, "push button", name="Ok"):
        fail("the viewer has no Ok button")
    # It opens on its text, and Tab comes round to it from the buttons.
    poll("the viewer's text to have the keyboard", lambda: focused_item(viewer) is not None
         and focused_item(viewer).name == "To: Ann")
    xdotool("key", "Tab")
    poll("Tab to leave the text", lambda: focused_item(viewer) is None)
    tab_to(viewer, "the viewer's text", lambda: focused_item(viewer) is not None)
    events.clear()
    keys(viewer, "Escape")
    poll("the viewer to close", lambda: window("View Document - 1 of 1") is None)
    # Back in the index, the reader hears which row has the keyboard.
    poll("the selected row's focus on return", lambda: any(
        e[1] == "1" and (e[0].startswith("focus") or e[0] == "object:state-changed:focused") for e in events))

    # A text of 80 lines: Down and Page Down reach every one of them.
    keys(top, "End")
    poll("End to select the last row", lambda: list(t.getSelectedRows()) == [3])
    keys(top, "alt+v")
    viewer = poll("the viewer of the long text", lambda: window("View Document - 1 of 1"))
    poll("its first line to have the keyboard", lambda: focused_item(viewer) is not None
         and focused_item(viewer).name == "Line 1")
    xdotool("key", "Down")
    poll("Down to reach line 2", lambda: focused_item(viewer).name == "Line 2")
    for _ in range(30):
        if focused_item(viewer) is not None and focused_item(viewer).name == "Line 80":
            break
        xdotool("key", "Next")
        time.sleep(0.1)
        pump()
    poll("Page Down to reach line 80", lambda: focused_item(viewer).name == "Line 80")
    keys(viewer, "Return")
    poll("Enter to close the viewer", lambda: window("View Document - 1 of 1") is None)
    keys(top, "Home")
    poll("Home to select the first row", lambda: list(t.getSelectedRows()) == [0])

    # Extract: the target field is named by its own label, and the document's
    # values are the dialog's description.
    keys(top, "alt+e")
    extract = poll("the Extract dialog", lambda: window("Extract Document"))
    check_named(extract, "text", "Extract to File Name", ["Extract to File Name"])
    check_named(extract, "check box", "Launch to Application", [])
    if "Subject Budget" not in (extract.description or ""):
        fail("the Extract dialog's description is %r" % extract.description)
    keys(extract, "Escape")
    poll("the Extract dialog to close", lambda: window("Extract Document") is None)

    # Add: the Date field is the date.
    keys(top, "alt+a")
    chooser = poll("the Add chooser", lambda: window("Add Document to Folder"))
    poll("the chooser's name field", lambda: focused(chooser) is not None and focused(chooser).getRoleName() == "text")
    xdotool("type", "--delay", "50", "MEMO.TXT")
    xdotool("key", "Return")
    add = poll("the Add dialog", lambda: next((w for w in [window("Add Document to Folder")]
                                               if w is not None and find(w, "text", name="Date")), None))
    check_named(add, "text", "Date", ["Date"])
    check_named(add, "text", "Subject", ["Subject"])
    if "Document ID 5" not in (add.description or ""):
        fail("the Add dialog's description is %r" % add.description)
    keys(add, "Escape")
    poll("the Add dialog to close", lambda: window("Add Document to Folder") is None)

    # Settings: each box by its own text, never by a group's title.
    keys(top, "alt+f", "s")
    settings = poll("the Settings dialog", lambda: window("Settings"))
    for name in ["Document ID", "Search Index", "Launch to Application", "Delete Added File"]:
        check_named(settings, "check box", name, [])
    keys(settings, "Escape")
    poll("the Settings dialog to close", lambda: window("Settings") is None)

    # The Search dialog: its fields by their names, its hits as list items.
    keys(top, "alt+s", "s")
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
    # The count is announced.
    poll("the count to be announced", lambda: ("announced", "Search - Found 1", 1) in events)
    hit = poll("the hit as a list item", lambda: find(found, "list item", contains="Budget"))
    if hit.name.rstrip() != listing[1].rstrip():
        fail("the hit reads %r, its document line %r" % (hit.name, listing[1]))
    # Picking the hit is heard as the list item's selection.
    events.clear()
    click(hit)
    poll("the hit picked", lambda: hit.getState().contains(pyatspi.STATE_SELECTED))
    poll("the pick's event", lambda: any(e[0] == "object:state-changed:selected" and e[2] == 1
                                         and "Budget" in (e[1] or "") for e in events))
    # Tab reaches the hits, and the reader is told which line has the caret;
    # Space picks that line and drops it.
    events.clear()
    tab_to(found, "the hit list", lambda: focused_item(found) is not None)
    item = focused_item(found)
    poll("the caret's line to be told last", lambda: [
        e[1] for e in events if e[0].startswith("focus") or (e[0] == "object:state-changed:focused" and e[2])
    ][-1:] == [item.name])
    picked = item.getState().contains(pyatspi.STATE_SELECTED)
    xdotool("key", "space")
    poll("Space to flip the pick", lambda: focused_item(found) is not None
         and focused_item(found).name == item.name
         and focused_item(found).getState().contains(pyatspi.STATE_SELECTED) != picked)
    # No match is said as well.
    events.clear()
    field = find(found, "text", name="Search For")
    tab_to(found, "the Search For field", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("type", "--delay", "50", "nowhere")
    xdotool("key", "Return")
    poll("no match to be announced", lambda: ("announced", ".... No Match ....", 1) in events)

    # Two hits picked by keys and viewed: >> says which document came.
    xdotool("key", "BackSpace", "Return")
    found = poll("every document found", lambda: window("Search - Found 3"))
    tab_to(found, "the hit list", lambda: focused_item(found) is not None)
    xdotool("key", "space", "Down", "space")
    poll("two hits picked", lambda: sum(1 for n in walk(found) if n.getRoleName() == "list item"
                                        and n.getState().contains(pyatspi.STATE_SELECTED)) == 2)
    view = find(found, "push button", name="View")
    tab_to(found, "the View button", lambda: view.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("key", "space")
    viewer = poll("the viewer of two", lambda: window("View Document - 1 of 2"))
    poll("the viewer's text to have the keyboard", lambda: focused_item(viewer) is not None)
    events.clear()
    xdotool("key", "Tab", "Tab")
    poll("Tab to reach >>", lambda: find(viewer, "push button", name=">>").getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("key", "space")
    poll("the next document to be announced", lambda: any(
        e[0] == "announced" and e[1].startswith("View Document - 2 of 2, ") and "Mixed" in e[1] for e in events))
    keys(window("View Document - 2 of 2"), "Escape")
    poll("the viewer to close", lambda: window("View Document - 2 of 2") is None)

    check_find_words(top, listing)
    check_help(top)
    check_focus_returns(top)
    check_file_list(top, os.getcwd())
    check_delete_announced(top)

    keys(top, "alt+f", "x")
    poll("the program to end", lambda: application() is None)
    print("PASS")


if __name__ == "__main__":
    main()
