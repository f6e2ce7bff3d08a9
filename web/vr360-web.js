// vr360-web.js: the browser's own parts of vr360's page, which the wasm app calls through
// window.vr360Web (and which work without it, for the page's tests):
//   - the settings: vr360Web.config() resolves to {app_key, catalogue_url} from the server
//     (/vr360-config.json at the page's own origin; the stored copy when offline);
//   - viewer mode: enterViewerMode() asks for fullscreen and a landscape lock (both need a
//     user's gesture and a secure page; a refusal is logged, the mode goes on without it, and
//     the next tap asks again), leaveViewerMode() gives both back;
//   - motion: the first tap asks for DeviceOrientation permission where the browser requires
//     it (iOS); headPose() is the latest {alpha, beta, gamma} in degrees with the screen's
//     orientation angle now, or null before the first event; hasMotionSensors() says whether
//     the device is one to follow (a touch screen with device orientation: a phone, a tablet);
//   - the back button and the phone's back gesture: setSceneDepth(n) keeps one history entry
//     per scene above the first, and a step back in the browser calls the handler given to
//     onBack() once per step (the app's back key). When the app leaves scenes itself it lowers
//     the depth, and the entries it leaves are taken off without calling the handler.
// Threads: the page's main thread only.
'use strict';

(function () {
  const state = {
    config: null,
    pose: null,
    orientationAsked: false,
    depth: 0,           // history entries above the first that the page has pushed
    goingTo: null,      // the depth of a step the page is taking itself (its popstate is no back)
    backHandler: null,
    viewer: false,
    viewerPending: false,  // fullscreen or the lock was refused: asked again at the next tap
  };

  function log(text) {
    console.log('vr360-web: ' + text);
  }

  async function config() {
    if (!state.config) {
      state.config = fetch('/vr360-config.json', {cache: 'no-cache'}).then((reply) => {
        if (!reply.ok) throw new Error('the server gave no settings (' + reply.status + ')');
        return reply.json();
      }).catch((error) => {
        state.config = null;
        throw error;
      });
    }
    return state.config;
  }

  async function enterViewerMode() {
    state.viewer = true;
    state.viewerPending = false;
    const root = document.documentElement;
    try {
      if (!document.fullscreenElement && root.requestFullscreen) await root.requestFullscreen({navigationUI: 'hide'});
    } catch (error) {
      log('no fullscreen: ' + error.message);
      state.viewerPending = true;
    }
    try {
      if (screen.orientation && screen.orientation.lock) await screen.orientation.lock('landscape');
    } catch (error) {
      log('no landscape lock: ' + error.message);
    }
  }

  // A tap in viewer mode that the browser refused fullscreen to before asks again (the tap is
  // the user's gesture that fullscreen needs).
  function askViewerAgain() {
    if (state.viewer && state.viewerPending && !document.fullscreenElement) enterViewerMode();
  }
  window.addEventListener('pointerup', askViewerAgain, true);

  async function leaveViewerMode() {
    state.viewer = false;
    state.viewerPending = false;
    try {
      if (screen.orientation && screen.orientation.unlock) screen.orientation.unlock();
    } catch (error) {
      // never locked
    }
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
    } catch (error) {
      log('fullscreen not left: ' + error.message);
    }
  }

  function screenAngle() {
    return screen.orientation ? screen.orientation.angle : (window.orientation || 0);
  }

  // A browser without sensors sends one event of nulls: no reading.
  function onOrientation(event) {
    if (event.alpha === null && event.beta === null && event.gamma === null) return;
    state.pose = {alpha: event.alpha || 0, beta: event.beta || 0, gamma: event.gamma || 0};
  }

  // The screen's angle is read now, not at the last event: a rotation turns the view at once.
  function headPose() {
    return state.pose ? {...state.pose, screenAngle: screenAngle()} : null;
  }

  function hasMotionSensors() {
    return state.pose !== null || (typeof window.DeviceOrientationEvent === 'function' && navigator.maxTouchPoints > 0);
  }

  async function askOrientation() {
    if (state.orientationAsked) return;
    state.orientationAsked = true;
    const Event = window.DeviceOrientationEvent;
    if (Event && typeof Event.requestPermission === 'function') {
      try {
        const answer = await Event.requestPermission();
        if (answer !== 'granted') {
          log('motion sensors refused: ' + answer);
          return;
        }
      } catch (error) {
        log('motion sensors not asked: ' + error.message);
        return;
      }
    }
    window.addEventListener('deviceorientation', onOrientation);
  }

  // The permission needs a user's gesture: the first tap or click anywhere. A browser that asks
  // for none (Android's) gives readings from the start.
  function askOnFirstTap() {
    const Event = window.DeviceOrientationEvent;
    if (!Event || typeof Event.requestPermission !== 'function') {
      askOrientation();
      return;
    }
    const ask = () => {
      window.removeEventListener('pointerup', ask, true);
      window.removeEventListener('touchend', ask, true);
      askOrientation();
    };
    window.addEventListener('pointerup', ask, true);
    window.addEventListener('touchend', ask, true);
  }

  function setSceneDepth(depth) {
    depth = Math.max(0, Math.floor(depth));
    while (state.depth < depth) {
      state.depth += 1;
      history.pushState({vr360Depth: state.depth}, '');
    }
    if (depth < state.depth) {
      // One traversal, one popstate, however many entries it steps over.
      const steps = state.depth - depth;
      state.goingTo = depth;
      state.depth = depth;
      history.go(-steps);
    }
  }

  window.addEventListener('popstate', (event) => {
    const depth = event.state && typeof event.state.vr360Depth === 'number' ? event.state.vr360Depth : 0;
    if (state.goingTo !== null && depth === state.goingTo) {
      state.goingTo = null;
      return;
    }
    // The browser stepped back (or forward, which the app has no scene for: undone).
    if (depth > state.depth) {
      state.goingTo = state.depth;
      history.go(state.depth - depth);
      return;
    }
    const steps = state.depth - depth;
    state.depth = depth;
    for (let i = 0; i < steps; ++i) {
      if (state.backHandler) state.backHandler();
    }
  });

  function registerServiceWorker() {
    if (!('serviceWorker' in navigator)) {
      log('no service worker here (a secure page is needed): no offline start');
      return Promise.resolve(null);
    }
    return navigator.serviceWorker.register('sw.js').catch((error) => {
      log('service worker not registered: ' + error.message);
      return null;
    });
  }

  window.vr360Web = {
    config,
    enterViewerMode,
    leaveViewerMode,
    headPose,
    hasMotionSensors,
    askOrientation,
    setSceneDepth,
    sceneDepth: () => state.depth,
    onBack: (handler) => { state.backHandler = handler; },
    isViewerMode: () => state.viewer,
    serviceWorker: registerServiceWorker(),
  };
  askOnFirstTap();
})();
