#!/usr/bin/python3
# A native Wayland (or X11) test window: a GTK 3 window titled argv[1] that
# takes the title argv[2] on SIGUSR1 and goes full-screen on SIGUSR2. Its
# application id is argv[3] when given. Used by the compositor tests.
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

if len(sys.argv) > 3:
    GLib.set_prgname(sys.argv[3])
window = Gtk.Window(title=sys.argv[1])
window.set_default_size(320, 200)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def rename():
    window.set_title(sys.argv[2] if len(sys.argv) > 2 else sys.argv[1])
    return GLib.SOURCE_CONTINUE


def fullscreen():
    window.fullscreen()
    return GLib.SOURCE_CONTINUE


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, rename)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, fullscreen)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
Gtk.main()
