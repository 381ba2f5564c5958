// window.alert and window.confirm go to the host's message dialog through the
// command bridge. alert returns at once; confirm returns a promise of true
// exactly when the dialog answered "Ok". window.prompt is left alone.
(function () {
  if (window.__pellucoraDialogScript) return;
  Object.defineProperty(window, '__pellucoraDialogScript', { value: true });
  var invoke = window.__pellucoraInvoke;

  function text(message) {
    return message === undefined ? '' : message === null ? 'null' : message.toString();
  }

  window.alert = function (message) {
    invoke('plugin:dialog|message', { message: text(message) }).then(null, function () {});
  };

  window.confirm = async function (message) {
    var answer = await invoke('plugin:dialog|message', { message: text(message), buttons: 'OkCancel' });
    return answer === 'Ok';
  };
})();
