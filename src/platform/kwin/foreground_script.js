// Runs inside KWin: reports the active window to Hourlark's D-Bus object on
// every activation, caption change and full-screen change (the pid as text:
// the two scripting engines turn numbers into different D-Bus types). Hourlark writes
// this file with the two placeholders below filled in (its bus name and
// object path), loads it through KWin's Scripting interface and unloads it
// when it quits. Written for both scripting APIs: KWin 6 names the signals
// and properties after windows, KWin 5 after clients.
var HOURLARK_BUS = "@BUS@";
var HOURLARK_PATH = "@PATH@";
var HOURLARK_INTERFACE = "com.tamblewick.hourlark.KWinForeground";

var watched = null;

function text(value) {
  return value === undefined || value === null ? "" : String(value);
}

function report(window) {
  if (!window) {
    callDBus(HOURLARK_BUS, HOURLARK_PATH, HOURLARK_INTERFACE, "Report", "", "", "", "", false);
    return;
  }
  var pid = Number(window.pid);
  callDBus(HOURLARK_BUS, HOURLARK_PATH, HOURLARK_INTERFACE, "Report", text(window.caption),
           text(window.resourceClass), text(window.desktopFileName),
           isFinite(pid) && pid > 0 ? String(Math.floor(pid)) : "", window.fullScreen === true);
}

function reportWatched() {
  report(watched);
}

function watch(window) {
  if (watched) {
    watched.captionChanged.disconnect(reportWatched);
    watched.fullScreenChanged.disconnect(reportWatched);
  }
  watched = window || null;
  if (watched) {
    watched.captionChanged.connect(reportWatched);
    watched.fullScreenChanged.connect(reportWatched);
  }
  report(watched);
}

if (workspace.windowActivated !== undefined) {
  workspace.windowActivated.connect(watch);
  watch(workspace.activeWindow);
} else {
  workspace.clientActivated.connect(watch);
  watch(workspace.activeClient);
}
