#!/usr/bin/python3
"""Reads the window's accessibility tree through AT-SPI, as a screen reader does.

  a11y_tree.py dump          one line per node of the shown page: role|name|heading level|landmark
  a11y_tree.py press NAME    runs the default action of the push button or link named NAME
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_NODES = 5000


def page():
    """The web document of tovra's window, or None while there is none."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "tovra":
            found = find(app, lambda n: n.get_role() == Atspi.Role.DOCUMENT_WEB)
            if found is not None:
                return found
    return None


def nodes(root):
    """Every node under root, depth first; nodes that vanish while read are skipped."""
    stack, seen = [root], 0
    while stack and seen < MAX_NODES:
        node = stack.pop()
        seen += 1
        yield node
        try:
            count = node.get_child_count()
        except gi.repository.GLib.Error:
            continue
        children = [node.get_child_at_index(i) for i in reversed(range(count))]
        stack.extend(c for c in children if c is not None)


def find(root, wanted):
    for node in nodes(root):
        try:
            if wanted(node):
                return node
        except gi.repository.GLib.Error:
            continue
    return None


def line(node):
    attrs = node.get_attributes() or {}
    return "|".join(
        [node.get_role_name(), node.get_name() or "", attrs.get("level", ""), attrs.get("xml-roles", "")]
    )


def main(argv):
    doc = page()
    if doc is None:
        print("no page", file=sys.stderr)
        return 2
    if argv[1:2] == ["dump"]:
        for node in nodes(doc):
            try:
                print(line(node))
            except gi.repository.GLib.Error:
                continue
        return 0
    if argv[1:2] == ["press"] and len(argv) == 3:
        pressable = (Atspi.Role.PUSH_BUTTON, Atspi.Role.LINK)
        button = find(doc, lambda n: n.get_role() in pressable and n.get_name() == argv[2])
        if button is None:
            print(f"no button or link {argv[2]!r}", file=sys.stderr)
            return 1
        return 0 if button.do_action(0) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
