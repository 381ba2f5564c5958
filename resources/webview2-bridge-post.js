// The page's entry to the command bridge on WebView2: window.__pellucoraBridgePost(message)
// posts the command message to the host as a web message and returns a promise that the host's
// answer settles. The host learns the calling document from the engine, never from the page.
(function () {
  if (window !== window.top || window.__pellucoraBridgePost) return;
  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  // Answers go to whatever document the view shows when they arrive: a prefix of this
  // document's own keeps an answer meant for an earlier one from settling a call of this one.
  var prefix = Math.random().toString(36).slice(2) + ':';
  var next = 1;
  var pending = {};
  webview.addEventListener('message', function (event) {
    var answer = event.data;
    if (!answer || typeof answer.id !== 'string' || !(answer.id in pending)) return;
    var call = pending[answer.id];
    delete pending[answer.id];
    if (answer.ok) call.resolve(answer.value);
    else call.reject(answer.error);
  });
  Object.defineProperty(window, '__pellucoraBridgePost', {
    configurable: true,
    value: function (message) {
      return new Promise(function (resolve, reject) {
        var id = prefix + next++;
        pending[id] = { resolve: resolve, reject: reject };
        webview.postMessage({ id: id, message: String(message) });
      });
    },
  });
})();
