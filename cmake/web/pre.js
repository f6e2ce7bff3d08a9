// Runs before the app's code in vr360.js. SDL 2.26's audio calls autoResumeAudioContext, a
// helper of newer emscripten releases than Debian's 3.1.6: an audio context starts suspended
// until the user's first gesture, so it is resumed at the first click, key or touch.
function autoResumeAudioContext(ctx, elements) {
  if (!elements) elements = [document, document.getElementById('canvas')];
  ['keydown', 'mousedown', 'touchstart'].forEach(function (event) {
    elements.forEach(function (element) {
      if (element) {
        element.addEventListener(event, function () {
          if (ctx.state === 'suspended') ctx.resume();
        }, {once: true});
      }
    });
  });
}
