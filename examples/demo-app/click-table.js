// Logs what the page sees of each click and call, newest first.
(function () {
  var otherOrigin = 'https://example.org';
  var log = document.getElementById('log');

  function note(text) {
    var item = document.createElement('li');
    item.textContent = text;
    log.insertBefore(item, log.firstChild);
  }

  var calls = {
    'open-other': function () { return window.open(otherOrigin + '/', '_blank'); },
    'open-same': function () { return window.open('index.html', '_blank'); },
    'open-empty': function () { return window.open(''); },
    'open-url-object': function () { return window.open(new URL(otherOrigin + '/')); },
    'open-about-blank': function () { return window.open('about:blank'); },
    'external-relative': function () { return demoOpenExternal('/settings'); },
    'external-same-origin': function () { return demoOpenExternal(location.origin + '/click-table.html'); },
  };

  document.querySelectorAll('[data-call]').forEach(function (button) {
    button.addEventListener('click', function () {
      var returned = calls[button.dataset.call]();
      note(button.dataset.call + ' returned ' + (returned === undefined ? 'nothing' : String(returned)));
    });
  });

  // The link shim listens on document in the capture phase and the opener's page
  // script on window in the bubble phase; this listener runs between the two.
  var takenByShim = false;
  document.addEventListener('click', function (event) {
    takenByShim = event.defaultPrevented;
  });

  function taker(event) {
    if (takenByShim) return 'taken by the link shim';
    if (event.defaultPrevented) return "taken by the opener's page script (the host refuses it)";
    return 'left to the view';
  }

  // Bubble phase on window, after the opener's page script.
  window.addEventListener('click', function (event) {
    var link = event.target.closest && event.target.closest('a[href]');
    if (!link) return;
    var keys = ['ctrlKey', 'shiftKey', 'altKey', 'metaKey'].filter(function (key) { return event[key]; });
    note('click on ' + JSON.stringify(link.getAttribute('href')) +
         (link.getAttribute('target') ? ' target ' + link.getAttribute('target') : '') +
         (keys.length ? ' with ' + keys.join('+') : '') +
         ': ' + taker(event));
  });
})();
