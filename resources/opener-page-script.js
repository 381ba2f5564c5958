// Hands web, mail and phone links that would open a new window (target
// "_blank", also through <base target>, or a Ctrl/Shift click) to the host's
// opener service. Runs after the page's own handlers; a refusal is ignored.
(function () {
  if (window.__pellucoraOpenerScript) return;
  Object.defineProperty(window, '__pellucoraOpenerScript', { value: true });
  var protocols = ['http:', 'https:', 'mailto:', 'tel:'];

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var anchor = null;
    for (var i = 0; i < path.length; i++) {
      var name = path[i] && path[i].nodeName;
      if (typeof name === 'string' && name.toUpperCase() === 'A') {
        anchor = path[i];
        break;
      }
    }
    if (!anchor) return;
    var base = document.querySelector('base[target]');
    var target = anchor.hasAttribute('target')
      ? anchor.getAttribute('target')
      : base ? base.getAttribute('target') : null;
    var href = anchor.href;
    if (!href || typeof href !== 'string') return;
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URL(href);
    } catch (error) {
      return;
    }
    if (protocols.indexOf(url.protocol) === -1) return;
    event.preventDefault();
    window.__pellucoraInvoke('plugin:opener|open_url', { url: href }).then(null, function () {});
  });
})();
