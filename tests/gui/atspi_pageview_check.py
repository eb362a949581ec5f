#!/usr/bin/python3
"""Reads the viewer's page view as a screen reader does: the page is a
picture whose name and description say which page of which document it is,
and turning the page and the Page button are announced.

    atspi_pageview_check.py FOLDER_NAME DOCUMENT_NAME
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_check as a  # noqa: E402
import pyatspi  # noqa: E402


def announced(viewer, text):
    """Heard as it came, or still there to be read (a reader that was busy
    when it came finds it in the window)."""
    return any(e[0] == "announced" and e[1] == text for e in a.events) or a.find(
        viewer, "notification", name=text) is not None


def main():
    folder, document = sys.argv[1], sys.argv[2]
    pyatspi.Registry.registerEventListener(a.note, "object:state-changed:showing")
    top = a.poll("the main window", lambda: a.window("Quorvane - " + folder))
    a.keys(top, "alt+v")
    viewer = a.poll("the viewer", lambda: a.window("View Document - 1 of 1"))
    page_button = a.poll("the Page button", lambda: a.find(viewer, "push button", name="Page"))
    a.poll("the Page button to be offered", lambda: page_button.getState().contains(pyatspi.STATE_ENABLED))
    a.events.clear()
    a.keys(viewer, "alt+p")
    a.poll("the page view to be announced", lambda: announced(viewer, "Page view, Page 1 of 2, " + document))
    image = a.poll("the page as a picture", lambda: a.find(viewer, "image", name="Page 1 of 2"))
    if image.description != document + ", Page 1 of 2":
        a.fail("the page's description reads %r" % image.description)
    a.poll("the page to have the keyboard", lambda: image.getState().contains(pyatspi.STATE_FOCUSED))
    a.keys(viewer, "Next")
    a.poll("the next page to be announced", lambda: announced(viewer, "Page 2 of 2"))
    a.poll("the picture to name the next page", lambda: a.find(viewer, "image", name="Page 2 of 2"))
    image = a.find(viewer, "image", name="Page 2 of 2")
    if image.description != document + ", Page 2 of 2":
        a.fail("the next page's description reads %r" % image.description)
    a.keys(viewer, "alt+p")
    a.poll("the text view to be announced", lambda: announced(viewer, "Text view"))
    a.keys(viewer, "Escape")
    a.poll("the viewer to close", lambda: a.window("View Document - 1 of 1") is None)
    a.keys(top, "alt+f", "x")
    a.poll("the program to end", lambda: a.application() is None)
    print("PASS")


if __name__ == "__main__":
    main()
