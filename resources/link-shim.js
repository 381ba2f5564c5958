// Steers mail, phone and messaging links, links that open another origin in a
// new window, and cross-origin window.open calls out of the view: each becomes
// a navigation to pellucora://open?u=<encoded URL>, which the host cancels
// after handing the URL to the user's own application.
(function () {
  if (window.__pellucoraLinkShim) return;
  window.__pellucoraLinkShim = true;

  function escapeExternal(url) {
    return 'pellucora://open?u=' + encodeURIComponent(url);
  }

  function openExternal(url) {
    window.location.href = escapeExternal(url);
  }

  window.__pellucoraOpenExternal = openExternal;

  var origOpen = window.open;
  window.open = function (url, target, features) {
    if (typeof url === 'string' && url !== '') {
      try {
        var resolved = new URL(url, window.location.href);
        if (resolved.origin !== window.location.origin) {
          openExternal(resolved.href);
          return null;
        }
      } catch (e) {
        // Not a URL we can judge: the saved window.open decides.
      }
    }
    return origOpen ? origOpen.call(window, url, target, features) : null;
  };

  document.addEventListener('click', function (event) {
    if (event.defaultPrevented) return;
    if (event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    var target = event.target;
    if (!target || typeof target.closest !== 'function') return;
    var anchor = target.closest('a[href]');
    if (!anchor) return;
    var href = anchor.getAttribute('href');
    if (!href) return;
    if (/^(mailto|tel|sms):/i.test(href)) {
      event.preventDefault();
      openExternal(href);
      return;
    }
    if (anchor.target === '_blank') {
      try {
        var resolved = new URL(href, window.location.href);
        if (resolved.origin !== window.location.origin) {
          event.preventDefault();
          openExternal(resolved.href);
        }
      } catch (e) {
        // An address we cannot resolve takes the click's normal course.
      }
    }
  }, true);
})();
