// vr360-movies.js: the page side of the browser's movie backend (src/engine/media/web/
// PageMovies.cpp). Each of the app's movie sessions is an HTML <video> element of its own, never
// shown: the app uploads its current frame into the sphere's texture (upload), and reads what
// the element reports as the player's notices (take), once a frame.
//
//   vr360Movies.create(draw, audio)          a session's id
//   vr360Movies.load(id, target, stream, shown)  a stream's URL, or an installed file's path in
//                                            the app's file system (played from the page's own
//                                            store through vr360Web.storedFileUrl when there is
//                                            one, else from a Blob of the file's bytes)
//   stop, setPaused, seek, setVolume, hasVideo, take (the notices since the last call),
//   upload(id, gl, texture, width, height)   the newest frame into `texture`, when there is one
//                                            that was not uploaded yet
//   releaseRenderer(id), destroy(id)
//
// Sound: a page may not start a movie with sound before the user's first gesture (autoplay
// rules). Such a movie plays muted and gets its sound at the first tap, click or key; where
// even a muted start is refused, the first tap starts it.
// Errors: an Error notice whose text says why: the server's HTTP status, a network failure, a
// stream silent for 15 s before its first frame, a format or codec the browser cannot play, a
// damaged file, a missing installed file.
// Threads: the page's main thread only (the app's main loop runs there).
'use strict';

(function () {
  const sessions = new Map();
  let nextId = 1;
  // A stream that sends nothing for this long before its first frame is given up, as the
  // desktop's player gives up a silent connection.
  const kNetworkTimeoutMs = 15000;

  function log(text) {
    console.log('vr360-movies: ' + text);
  }

  // What the browser's media error means for the user, for a stream probed again where the
  // element cannot say (a 404 and an unknown format are the same error to it).
  async function describeError(session, error) {
    const detail = error && error.message ? ' (' + error.message + ')' : '';
    const code = error ? error.code : 0;
    if (code === 3) return 'the movie cannot be decoded: it is damaged or its codec is not supported' + detail;
    if (session.stream && (code === 4 || code === 2)) {
      try {
        const reply = await fetch(session.url, {headers: {Range: 'bytes=0-0'}, cache: 'no-store',
                                                credentials: 'same-origin'});
        if (reply.body) reply.body.cancel().catch(() => {});
        if (!reply.ok) {
          return 'the server answered HTTP ' + reply.status + (reply.status === 404 ? ' (no such movie)' : '');
        }
      } catch (failure) {
        // The browser tells a refused cross-origin read (no CORS headers) from a network error
        // to no page.
        const sameOrigin = new URL(session.url, location.href).origin === location.origin;
        return sameOrigin ? 'the stream cannot be reached: network error'
                          : 'the stream cannot be reached, or its server does not let other sites play it ' +
                            '(network error, or no CORS headers)';
      }
    }
    if (code === 2) return 'a network error stopped the download' + detail;
    return 'this browser cannot play the movie\'s format or codec' + detail;
  }

  class Session {
    constructor(draw, audio) {
      this.draw = draw;
      this.audio = audio;
      this.notices = [];
      this.video = null;
      this.target = null;     // what was loaded (a URL or a path)
      this.url = null;        // what the element plays
      this.blobUrl = null;    // made here from the file system: revoked with the session
      this.stream = false;
      this.shown = '';
      this.loading = 0;       // the current load's number: a reply of an older one is dropped
      this.active = false;    // loaded and not stopped
      this.metadata = false;  // the current load's video is known
      this.wantPaused = false;
      this.ended = false;
      this.buffering = false;
      this.lastTime = -1;
      this.frames = 0;        // frames the element has presented
      this.uploaded = -1;     // the frame count at the last upload
      this.uploads = 0;       // uploads made
      this.lastTexture = null;
      this.lastWidth = 0;
      this.lastHeight = 0;
      this.scaler = null;     // a 2D canvas, for a frame larger than its texture
      this.volume = 1;
      this.waitingForGesture = false;
      this.frameCallbacks = false;  // the element tells of each frame it presents
      this.networkTimer = 0;
    }

    push(kind, fields) {
      this.notices.push(Object.assign({kind, text: '', flag: false, width: 0, height: 0, seconds: 0}, fields));
    }

    element() {
      if (this.video) return this.video;
      const video = document.createElement('video');
      video.playsInline = true;
      video.setAttribute('playsinline', '');
      video.preload = 'auto';
      video.muted = !this.audio;
      video.volume = this.volume;
      const live = (handler) => (event) => {
        if (this.active) handler(event);
      };
      video.addEventListener('loadedmetadata', live(() => this.onMetadata()));
      video.addEventListener('loadeddata', live(() => this.push('Restarted')));
      video.addEventListener('seeked', live(() => {
        this.frames += 1;  // the frame at the new position is on view, even when paused
        this.push('Restarted');
      }));
      video.addEventListener('seeking', live(() => {
        if (!this.ended) return;
        this.ended = false;
        this.push('EofReached', {flag: false});
      }));
      video.addEventListener('durationchange', live(() => this.pushDuration()));
      video.addEventListener('resize', live(() => {
        this.push('Size', {width: video.videoWidth, height: video.videoHeight});
      }));
      video.addEventListener('ended', live(() => {
        this.ended = true;
        this.push('EofReached', {flag: true});
      }));
      video.addEventListener('waiting', live(() => this.setBuffering(true)));
      video.addEventListener('playing', live(() => this.setBuffering(false)));
      video.addEventListener('canplay', live(() => this.setBuffering(false)));
      video.addEventListener('error', live(() => this.onError()));
      video.addEventListener('progress', live(() => this.watchNetwork()));
      if (typeof video.requestVideoFrameCallback === 'function') {
        const onFrame = () => {
          this.frames += 1;
          if (this.video === video) video.requestVideoFrameCallback(onFrame);
        };
        video.requestVideoFrameCallback(onFrame);
        this.frameCallbacks = true;
      }
      // A phone's browser pauses a movie of a page that goes to the background; back in front,
      // it plays on as the player wants.
      this.onVisible = () => {
        if (document.visibilityState === 'visible' && this.active && !this.wantPaused && !this.ended && video.paused) {
          this.play();
        }
      };
      document.addEventListener('visibilitychange', this.onVisible);
      this.video = video;
      return video;
    }

    // Before the first frame, a stream must send something every kNetworkTimeoutMs.
    watchNetwork() {
      clearTimeout(this.networkTimer);
      if (!this.stream || this.metadata || !this.active) return;
      const load = this.loading;
      this.networkTimer = setTimeout(() => {
        if (load !== this.loading || !this.active || this.metadata) return;
        const text = 'the stream sent nothing for ' + kNetworkTimeoutMs / 1000 + ' s: network timeout';
        log('cannot play ' + this.shown + ': ' + text);
        this.active = false;
        this.unload();
        this.push('Error', {text});
      }, kNetworkTimeoutMs);
    }

    onMetadata() {
      const video = this.video;
      clearTimeout(this.networkTimer);
      this.metadata = true;
      this.pushDuration();
      this.push('Size', {width: video.videoWidth, height: video.videoHeight});
      this.push('Loaded');
    }

    pushDuration() {
      const duration = this.video.duration;
      this.push('Duration', {seconds: Number.isFinite(duration) && duration > 0 ? duration : 0});
    }

    setBuffering(flag) {
      if (flag === this.buffering) return;
      this.buffering = flag;
      this.push('Buffering', {flag});
    }

    async onError() {
      const load = this.loading;
      const error = this.video.error;
      if (error && error.code === 1) return;  // the load was given up on purpose
      const text = await describeError(this, error);
      if (load !== this.loading || !this.active) return;
      log('cannot play ' + this.shown + ': ' + text);
      this.active = false;
      this.push('Error', {text});
    }

    async load(target, stream, shown) {
      const load = ++this.loading;
      this.shown = shown;
      this.wantPaused = false;
      this.ended = false;
      this.buffering = false;
      this.lastTime = -1;
      this.push('StartedLoading');
      const video = this.element();
      if (target === this.target && this.url && this.metadata) {
        // The same movie again (a loop that stops and plays): from its start, without loading it
        // again; the player hears what a new load tells.
        this.active = true;
        this.onMetadata();
        video.currentTime = 0;
        this.play();
        return;
      }
      this.active = true;
      this.metadata = false;
      this.target = target;
      this.stream = stream;
      let url = target;
      if (!stream) {
        try {
          url = await this.fileUrl(target);
        } catch (error) {
          if (load !== this.loading) return;
          this.active = false;
          this.push('Error', {text: error.message});
          return;
        }
        if (load !== this.loading || !this.active) return;
      } else {
        // An HLS playlist plays only where the browser plays HLS itself (Safari, Chromium);
        // elsewhere the movie's alert says why, where the element would only report an unknown
        // format.
        if (/\.m3u8$/i.test(new URL(target, location.href).pathname) &&
            !video.canPlayType('application/vnd.apple.mpegurl')) {
          this.active = false;
          this.push('Error', {text: 'this browser does not play HLS streams (.m3u8); play the movie in a ' +
                                    'browser that does, or download it'});
          return;
        }
        // CORS, so that a frame of another origin may still go into a texture (a same-origin
        // stream is unaffected), and the page's isolation accepts it.
        video.crossOrigin = 'anonymous';
      }
      this.url = url;
      video.src = url;
      this.watchNetwork();
      this.play();
    }

    // A playable URL of an installed file: the page's own store keeps package bytes outside the
    // wasm heap where it can (vr360Web.storedFileUrl); else the file's bytes from the app's file
    // system, as a Blob.
    async fileUrl(path) {
      const web = window.vr360Web;
      if (web && typeof web.storedFileUrl === 'function') {
        const stored = await web.storedFileUrl(path);
        if (stored) return stored;
      }
      const fs = vr360Movies.fileSystem;
      let bytes;
      try {
        bytes = fs.readFile(path);
      } catch (error) {
        throw new Error('the installed file is missing: ' + path);
      }
      if (this.blobUrl) URL.revokeObjectURL(this.blobUrl);
      const type = path.toLowerCase().endsWith('.webm') ? 'video/webm' : 'video/mp4';
      this.blobUrl = URL.createObjectURL(new Blob([bytes], {type}));
      return this.blobUrl;
    }

    play() {
      const video = this.video;
      const load = this.loading;
      if (!video || this.wantPaused) return;
      video.play().catch((error) => {
        if (load !== this.loading || !this.active || this.wantPaused) return;
        if (error.name !== 'NotAllowedError') return;  // an error event tells; a pause aborts
        if (!video.muted) {
          log('the browser allows sound only after a tap: ' + this.shown + ' plays muted until the first tap');
          video.muted = true;
          this.afterGesture();
          this.play();
          return;
        }
        log('the browser allows playback only after a tap: a tap starts ' + this.shown);
        this.afterGesture();
      });
    }

    // The user's next gesture gives the sound back and starts a movie that could not start.
    afterGesture() {
      if (this.waitingForGesture) return;
      this.waitingForGesture = true;
      const events = ['pointerdown', 'pointerup', 'touchend', 'keydown', 'click'];
      const onGesture = () => {
        // Not every event counts as the user's activation (Escape does not): sound before it
        // would make the browser pause the movie.
        if (navigator.userActivation && !navigator.userActivation.isActive) return;
        events.forEach((name) => window.removeEventListener(name, onGesture, true));
        this.waitingForGesture = false;
        const video = this.video;
        if (!video || !this.active) return;
        video.muted = !this.audio;
        if (!this.wantPaused && video.paused) this.play();
      };
      events.forEach((name) => window.addEventListener(name, onGesture, true));
    }

    stop() {
      this.active = false;
      this.wantPaused = true;
      if (this.video) this.video.pause();
      // A stop and a new load of the same movie in one frame (a loop) keep the element's data;
      // a stop alone lets go of the download and the decoder.
      const load = this.loading;
      queueMicrotask(() => {
        if (load === this.loading && !this.active) this.unload();
      });
    }

    unload() {
      clearTimeout(this.networkTimer);
      const video = this.video;
      if (video && video.hasAttribute('src')) {
        video.removeAttribute('src');
        video.load();
      }
      this.url = null;
      this.target = null;
      this.metadata = false;
    }

    setPaused(paused) {
      this.wantPaused = paused;
      if (!this.video || !this.active) return;
      if (paused) this.video.pause();
      else this.play();
    }

    seek(seconds) {
      if (!this.video || !this.active) return;
      this.video.currentTime = seconds;
    }

    setVolume(percent) {
      this.volume = Math.min(1, Math.max(0, percent / 100));
      if (this.video) this.video.volume = this.volume;
    }

    hasVideo() {
      return !!(this.video && this.metadata && this.video.videoWidth > 0 && this.video.videoHeight > 0);
    }

    take() {
      const video = this.video;
      if (video && this.active && this.metadata && video.currentTime !== this.lastTime) {
        this.lastTime = video.currentTime;
        this.push('Time', {seconds: video.currentTime});
      }
      const notices = this.notices;
      this.notices = [];
      return notices;
    }

    upload(gl, texture, width, height) {
      try {
        return this.uploadFrame(gl, texture, width, height);
      } catch (error) {
        // A frame the page may not read (another origin without CORS) or a lost context: an
        // error of the movie, not of the app's frame.
        log('cannot draw ' + this.shown + ': ' + error.message);
        this.active = false;
        this.push('Error', {text: 'its frames cannot be drawn: ' + error.message});
        return false;
      }
    }

    uploadFrame(gl, texture, width, height) {
      const video = this.video;
      if (!this.draw || !texture || !video || !this.active || !this.metadata) return false;
      if (video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA || video.videoWidth === 0) return false;
      const sameTarget = texture === this.lastTexture && width === this.lastWidth && height === this.lastHeight;
      // Without frame callbacks every frame of a playing movie counts as new.
      if (!this.frameCallbacks && !video.paused) this.frames += 1;
      if (sameTarget && this.frames === this.uploaded) return false;
      let source = video;
      if (video.videoWidth !== width || video.videoHeight !== height) {
        // Larger than the GPU's textures (or not yet resized): drawn to the texture's size first.
        if (!this.scaler) this.scaler = document.createElement('canvas');
        this.scaler.width = width;
        this.scaler.height = height;
        this.scaler.getContext('2d').drawImage(video, 0, 0, width, height);
        source = this.scaler;
      }
      const previous = gl.getParameter(gl.TEXTURE_BINDING_2D);
      const unpackBuffer = gl.getParameter(gl.PIXEL_UNPACK_BUFFER_BINDING);
      const flip = gl.getParameter(gl.UNPACK_FLIP_Y_WEBGL);
      const premultiply = gl.getParameter(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL);
      if (unpackBuffer) gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, null);
      // The image's top row at the texture's row 0, as the engine keeps its textures.
      if (flip) gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      if (premultiply) gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, source);
      gl.bindTexture(gl.TEXTURE_2D, previous);
      if (flip) gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
      if (premultiply) gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
      if (unpackBuffer) gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, unpackBuffer);
      this.uploaded = this.frames;
      this.uploads += 1;
      this.lastTexture = texture;
      this.lastWidth = width;
      this.lastHeight = height;
      return true;
    }

    releaseRenderer() {
      this.draw = false;
      this.lastTexture = null;
    }

    destroy() {
      this.active = false;
      this.loading += 1;
      this.unload();
      if (this.blobUrl) URL.revokeObjectURL(this.blobUrl);
      this.blobUrl = null;
      if (this.onVisible) document.removeEventListener('visibilitychange', this.onVisible);
      this.video = null;
    }
  }

  function session(id) {
    return sessions.get(id) || null;
  }

  const vr360Movies = {
    // The app's file system (emscripten's FS), set by the app when it starts.
    fileSystem: null,
    create(draw, audio) {
      const id = nextId++;
      sessions.set(id, new Session(draw, audio));
      return id;
    },
    load: (id, target, stream, shown) => { session(id)?.load(target, stream, shown); },
    stop: (id) => session(id)?.stop(),
    setPaused: (id, paused) => session(id)?.setPaused(paused),
    seek: (id, seconds) => session(id)?.seek(seconds),
    setVolume: (id, percent) => session(id)?.setVolume(percent),
    hasVideo: (id) => !!session(id)?.hasVideo(),
    take: (id) => session(id)?.take() || [],
    upload: (id, gl, texture, width, height) => !!session(id)?.upload(gl, texture, width, height),
    releaseRenderer: (id) => session(id)?.releaseRenderer(),
    destroy(id) {
      session(id)?.destroy();
      sessions.delete(id);
    },
    // What the sessions' elements are doing, for the page's tests.
    state: () => Array.from(sessions.values(), (s) => ({
      active: s.active, paused: s.video ? s.video.paused : true, muted: s.video ? s.video.muted : true,
      time: s.video ? s.video.currentTime : 0, frames: s.frames, uploads: s.uploads,
    })),
  };
  window.vr360Movies = vr360Movies;
})();
