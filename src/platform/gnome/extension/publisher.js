// Publishes the focused window on GNOME Shell's own session-bus connection,
// the one that owns org.gnome.Shell, so that Hourlark can tell our answers
// from anyone else's: GetFocus for the present state and FocusChanged on
// every change of the focused window, its title, class or full-screen state.
// Shared by both entry files (extension_legacy.js, extension_module.js),
// which provide Gio, GLib and Shell.
const HOURLARK_FOCUS_PATH = '/com/tamblewick/hourlark/Focus';
const HOURLARK_FOCUS_XML = `<node>
  <interface name="com.tamblewick.hourlark.Focus">
    <method name="GetFocus">
      <arg type="s" direction="out" name="title"/>
      <arg type="s" direction="out" name="wmClass"/>
      <arg type="s" direction="out" name="appId"/>
      <arg type="i" direction="out" name="pid"/>
      <arg type="b" direction="out" name="fullScreen"/>
    </method>
    <signal name="FocusChanged">
      <arg type="s" name="title"/>
      <arg type="s" name="wmClass"/>
      <arg type="s" name="appId"/>
      <arg type="i" name="pid"/>
      <arg type="b" name="fullScreen"/>
    </signal>
  </interface>
</node>`;
const HOURLARK_WINDOW_SIGNALS = ['notify::title', 'notify::wm-class', 'notify::fullscreen'];

class HourlarkFocusPublisher {
  constructor() {
    this._exported = null;
    this._focusSignal = 0;
    this._window = null;
    this._windowSignals = [];
  }

  enable() {
    this._exported = Gio.DBusExportedObject.wrapJSObject(HOURLARK_FOCUS_XML, this);
    this._exported.export(Gio.DBus.session, HOURLARK_FOCUS_PATH);
    this._focusSignal = global.display.connect('notify::focus-window',
        () => this._follow(global.display.focus_window));
    this._follow(global.display.focus_window);
  }

  disable() {
    if (this._focusSignal)
      global.display.disconnect(this._focusSignal);
    this._focusSignal = 0;
    this._unwatch();
    if (this._exported)
      this._exported.unexport();
    this._exported = null;
  }

  GetFocus() {
    return this._facts();
  }

  _facts() {
    const window = this._window;
    if (!window)
      return ['', '', '', -1, false];
    // The desktop file's id, without ".desktop"; windows that match none get
    // a made-up "window:N" id, which names nothing.
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    let appId = app ? app.get_id() || '' : '';
    if (appId.startsWith('window:'))
      appId = '';
    if (appId.endsWith('.desktop'))
      appId = appId.slice(0, -'.desktop'.length);
    const pid = window.get_pid();
    return [window.get_title() || '', window.get_wm_class() || '', appId, pid > 0 ? pid : -1,
        window.is_fullscreen()];
  }

  _follow(window) {
    this._unwatch();
    this._window = window || null;
    if (this._window) {
      this._windowSignals = HOURLARK_WINDOW_SIGNALS.map(
          name => this._window.connect(name, () => this._publish()));
    }
    this._publish();
  }

  _unwatch() {
    if (this._window) {
      for (const id of this._windowSignals)
        this._window.disconnect(id);
    }
    this._windowSignals = [];
    this._window = null;
  }

  _publish() {
    if (this._exported)
      this._exported.emit_signal('FocusChanged', new GLib.Variant('(sssib)', this._facts()));
  }
}
