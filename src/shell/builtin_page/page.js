// A small page that exercises the bridge until the web interface replaces
// it: it calls a few commands, lists the window titles it was given (as
// text, never as markup) and logs the events it hears.
"use strict";

(() => {
  const bridge = window.__hourlark;
  const byId = (id) => document.getElementById(id);
  const addItem = (list, text) => {
    const li = document.createElement("li");
    li.textContent = text;
    list.appendChild(li);
  };

  if (!bridge) {
    byId("paths").textContent = "The program's bridge is missing.";
    return;
  }
  byId("label").textContent = bridge.label;

  bridge.invoke("storage_paths").then(
    (paths) => { byId("paths").textContent = JSON.stringify(paths, null, 2); },
    (error) => { byId("paths").textContent = String(error); });

  const showTitles = () => bridge.invoke("activity_snapshot", { sinceMs: 0 }).then((snapshot) => {
    const list = byId("titles");
    list.replaceChildren();
    for (const segment of snapshot.segments) addItem(list, segment.title);
  }, () => {});
  showTitles();

  for (const event of ["settings-changed", "entries-changed", "activity-changed", "timers-changed"]) {
    bridge.listen(event, () => {
      addItem(byId("events"), event);
      if (event === "activity-changed") showTitles();
    });
  }
  document.documentElement.dataset.ready = "true";
})();
