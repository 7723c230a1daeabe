#!/usr/bin/python3
# A stand-in for GNOME Shell on a test's private session bus, for the GNOME
# capture source: one connection owns org.gnome.Shell (ShellVersion 43.9),
# org.gnome.Mutter.IdleMonitor and org.gnome.ScreenSaver, as the real shell's
# does, and, once told, publishes our extension's focus object with the
# interface read from the extension's own file (argv[1]), so the stand-in
# speaks exactly what the extension speaks. The test steers it through
# org.example.GnomeStandin on the same connection: EnableExtension,
# SetFocus(title, wmClass, appId, pid, fullScreen) (which also sends
# FocusChanged), SetIdle(ms) and SetLocked(locked) (which also sends the
# screen saver's ActiveChanged).
import re
import sys

from gi.repository import Gio, GLib

FOCUS_PATH = "/com/tamblewick/hourlark/Focus"
FOCUS_INTERFACE = "com.tamblewick.hourlark.Focus"

extension_xml = re.search(r"<node>.*?</node>", open(sys.argv[1]).read(), re.S).group(0)

SHELL_XML = """<node>
  <interface name="org.gnome.Shell">
    <property name="ShellVersion" type="s" access="read"/>
  </interface>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg type="t" direction="out"/></method>
  </interface>
  <interface name="org.gnome.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
  <interface name="org.example.GnomeStandin">
    <method name="EnableExtension"/>
    <method name="SetFocus">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="i" direction="in"/><arg type="b" direction="in"/>
    </method>
    <method name="SetIdle"><arg type="t" direction="in"/></method>
    <method name="SetLocked"><arg type="b" direction="in"/></method>
  </interface>
</node>"""

state = {"focus": ("", "", "", 0, False), "idle": 0, "locked": False}
connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
nodes = Gio.DBusNodeInfo.new_for_xml(SHELL_XML)
focus_node = Gio.DBusNodeInfo.new_for_xml(extension_xml)
focus_registration = []


def focus_call(conn, sender, path, interface, method, params, invocation):
    invocation.return_value(GLib.Variant("(sssib)", state["focus"]))


def shell_call(conn, sender, path, interface, method, params, invocation):
    if method == "GetIdletime":
        invocation.return_value(GLib.Variant("(t)", (state["idle"],)))
    elif method == "GetActive":
        invocation.return_value(GLib.Variant("(b)", (state["locked"],)))
    elif method == "EnableExtension":
        if not focus_registration:
            focus_registration.append(
                conn.register_object(FOCUS_PATH, focus_node.interfaces[0], focus_call, None, None))
        invocation.return_value(None)
    elif method == "SetFocus":
        state["focus"] = tuple(params.unpack())
        if focus_registration:
            conn.emit_signal(None, FOCUS_PATH, FOCUS_INTERFACE, "FocusChanged",
                             GLib.Variant("(sssib)", state["focus"]))
        invocation.return_value(None)
    elif method == "SetIdle":
        state["idle"] = params.unpack()[0]
        invocation.return_value(None)
    elif method == "SetLocked":
        state["locked"] = params.unpack()[0]
        conn.emit_signal(None, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
                         GLib.Variant("(b)", (state["locked"],)))
        invocation.return_value(None)


def shell_property(conn, sender, path, interface, name):
    return GLib.Variant("s", "43.9")


paths = {
    "org.gnome.Shell": "/org/gnome/Shell",
    "org.gnome.Mutter.IdleMonitor": "/org/gnome/Mutter/IdleMonitor/Core",
    "org.gnome.ScreenSaver": "/org/gnome/ScreenSaver",
    "org.example.GnomeStandin": "/org/example/GnomeStandin",
}
for info in nodes.interfaces:
    connection.register_object(paths[info.name], info, shell_call, shell_property, None)
# The names last: a test that sees the shell's name finds everything behind it.
for name in ("org.gnome.Mutter.IdleMonitor", "org.gnome.ScreenSaver", "org.example.GnomeStandin",
             "org.gnome.Shell"):
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", GLib.Variant("(su)", (name, 4)), None,
                                 Gio.DBusCallFlags.NONE, -1, None)
GLib.MainLoop().run()
