// What the harness page finds, in window.harness: isolation, WebGL2 (drawn in one colour that
// the harness checks on a screenshot), a worker that writes into shared memory, the server's
// settings, and each back step that reached the app's handler.
'use strict';

window.harness = {isolated: self.crossOriginIsolated === true, backs: 0, ready: false};
vr360Web.onBack(() => { window.harness.backs += 1; });
// A tap on the view enters viewer mode, as the app's viewer button does (the browser grants
// fullscreen only within a user's gesture).
document.getElementById('view').addEventListener('click', () => vr360Web.enterViewerMode());

(async () => {
  const h = window.harness;
  const canvas = document.getElementById('view');
  const gl = canvas.getContext('webgl2', {preserveDrawingBuffer: true});
  h.webgl2 = !!gl;
  if (gl) {
    gl.clearColor(0.0, 0.5, 1.0, 1.0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    h.renderer = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
  }
  try {
    const shared = new SharedArrayBuffer(4);
    const view = new Int32Array(shared);
    const worker = new Worker(URL.createObjectURL(new Blob(
      ['onmessage = (e) => { const v = new Int32Array(e.data); Atomics.store(v, 0, 42); Atomics.notify(v, 0); postMessage(0); };'],
      {type: 'text/javascript'})));
    await new Promise((resolve) => { worker.onmessage = resolve; worker.postMessage(shared); });
    h.sharedMemory = Atomics.load(view, 0) === 42;
  } catch (error) {
    h.sharedMemory = false;
    h.sharedMemoryError = String(error);
  }
  try {
    const config = await vr360Web.config();
    h.appKey = config.app_key;
    h.catalogueUrl = config.catalogue_url;
  } catch (error) {
    h.configError = String(error);
  }
  h.ready = true;
})();
