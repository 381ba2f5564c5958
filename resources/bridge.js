// The page side of the command bridge: window.__pellucoraInvoke(identifier,
// args) asks the host to run a command and returns a promise of its result.
// A refusal rejects the promise with the host's text.
(function () {
  if (window.__pellucoraInvoke) return;
  // Put on every document by the host: it tells the host which document calls.
  var post = window.__pellucoraBridgePost;
  function invoke(identifier, args) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(identifier), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    if (typeof post !== 'function') return Promise.reject('the command bridge is not available');
    return post(message).then(null, function (error) {
      throw typeof error === 'string' ? error : (error && error.message) || String(error);
    });
  }
  Object.defineProperty(window, '__pellucoraInvoke', { value: invoke });
})();

// Page events: handlers registered by listen() are called with each event.
(function () {
  if (window.__pellucoraEvents) return;
  var handlers = {};
  var next = 1;
  Object.defineProperty(window, '__pellucoraEvents', {
    value: {
      register: function (handler) {
        handlers[next] = handler;
        return next++;
      },
      dispatch: function (id, event) {
        if (handlers[id]) handlers[id](event);
      },
    },
  });
})();
