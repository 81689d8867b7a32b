#!/usr/bin/python3
# A stand-in desktop notification service for the real-window test: owns
# org.freedesktop.Notifications on the session bus and writes each Notify call as one JSON line
# (id, app, title, body, actions) to the file named on the command line.
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""

log_path = sys.argv[1]
next_id = 0


def on_call(connection, sender, path, interface, method, params, invocation):
    global next_id
    if method == "Notify":
        app, _replaces, _icon, title, body, actions, _hints, _timeout = params.unpack()
        next_id += 1
        with open(log_path, "a") as log:
            entry = {"id": next_id, "app": app, "title": title, "body": body, "actions": actions}
            log.write(json.dumps(entry) + "\n")
        invocation.return_value(GLib.Variant("(u)", (next_id,)))
    elif method == "CloseNotification":
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tovra", "1", "1.2")))


def on_bus(connection, _name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, on_call, None, None)


def on_name(_connection, _name):
    print("ready", flush=True)


Gio.bus_own_name(
    Gio.BusType.SESSION,
    "org.freedesktop.Notifications",
    Gio.BusNameOwnerFlags.NONE,
    on_bus,
    on_name,
    lambda *_: sys.exit("could not own org.freedesktop.Notifications"),
)
GLib.MainLoop().run()
