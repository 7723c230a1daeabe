// Hourlark's window reporter for GNOME Shell 45 and later (ES modules).
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

// @PUBLISHER@

export default class HourlarkFocusExtension extends Extension {
  enable() {
    this._publisher = new HourlarkFocusPublisher();
    this._publisher.enable();
  }

  disable() {
    this._publisher.disable();
    this._publisher = null;
  }
}
