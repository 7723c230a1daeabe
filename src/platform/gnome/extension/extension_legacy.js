// Hourlark's window reporter for GNOME Shell 43 and 44 (the imports style).
const {Gio, GLib, Shell} = imports.gi;

// @PUBLISHER@

function init() {
  return new HourlarkFocusPublisher();
}
