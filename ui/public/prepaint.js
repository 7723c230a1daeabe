// Paints the stored theme and shape before the style sheet and the bundle
// load, so a light theme never flashes dark. The settings from the program
// overwrite both as soon as they arrive.
(function () {
  var root = document.documentElement;
  var theme = 'dark';
  var shape = 'rounded';
  try {
    theme = localStorage.getItem('hourlark.theme') || 'dark';
    shape = localStorage.getItem('hourlark.shape') || 'rounded';
  } catch (e) {
    theme = 'dark';
    shape = 'rounded';
  }
  var prefersLight = false;
  try {
    prefersLight = window.matchMedia('(prefers-color-scheme: light)').matches;
  } catch (e) {
    prefersLight = false;
  }
  var light = theme === 'light' || (theme === 'system' && prefersLight);
  root.setAttribute('data-theme', light ? 'light' : 'dark');
  root.style.colorScheme = light ? 'light' : 'dark';
  root.setAttribute('data-shape', shape);
})();
