// Shows what the shell gives the page: its user agent and the link shim's globals.
(function () {
  function show(id, text, good) {
    var element = document.getElementById(id);
    if (!element) return;
    element.textContent = text;
    if (good !== undefined) element.className = 'status ' + (good ? 'good' : 'warn');
  }

  document.addEventListener('DOMContentLoaded', function () {
    show('user-agent', navigator.userAgent);
    show('origin', window.location.origin);
    var inShell = window.__pellucoraLinkShim === true;
    show('shim-status', inShell ? 'installed: this page runs inside Pellucora Core'
                                : 'not installed: this page runs in an ordinary browser', inShell);
  });

  // Sends a URL out the way the hosted app does; outside the shell, a new tab.
  window.demoOpenExternal = function (url) {
    if (typeof window.__pellucoraOpenExternal === 'function') {
      window.__pellucoraOpenExternal(url);
    } else {
      window.open(url, '_blank');
    }
  };
})();
