// The script that runs at document start in every frame of the web view.
//
// It defines the binding root object, window.tovraDesktop (the shell binds no functions; its
// presence tells the web client it runs in the desktop window), and it turns Blob, File and
// FormData bodies of fetch and XMLHttpRequest into plain bytes before a request on the tovra
// scheme leaves the page: WebKitGTK crashes the whole process when it hands such a body to the
// scheme handler. FormData becomes a multipart/form-data body built here, with a random boundary
// and the matching Content-Type; file parts keep their file name and type.
#include "host/gtk/gtk_host.h"

namespace tovra::host::gtk {

// Keeps the native fetch, XMLHttpRequest and Request captured at start; only requests whose URL,
// resolved against document.baseURI, has the tovra: protocol are rewritten, and all others go
// straight to the native calls. A Content-Type the page set wins, except on a Request made from
// FormData, whose header names WebKit's boundary. A Request's original body sits in a WeakMap and
// follows clones and Requests built from it. An asynchronous send returns at once and sends after
// the read; open() and abort() bump an epoch so a late read is dropped, and a failed current read
// fires error then loadend.
extern const char kUserScript[] = R"JS((() => {
  "use strict";
  if (!window.tovraDesktop) window.tovraDesktop = {};

  const SCHEME = "tovra:";
  const NativeXHR = window.XMLHttpRequest;
  const nativeFetch = window.fetch;

  const onOurScheme = (url) => {
    try {
      return new URL(String(url), document.baseURI).protocol === SCHEME;
    } catch {
      return false;
    }
  };
  const isBlob = (v) => typeof Blob === "function" && v instanceof Blob;
  const isFormData = (v) => typeof FormData === "function" && v instanceof FormData;
  const needsBytes = (v) => isBlob(v) || isFormData(v);

  const randomBoundary = () => {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    return "----TovraFormBoundary" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  };
  // Line breaks become CRLF in names and text values; quotes and line breaks are escaped in
  // names and file names, as browsers encode forms.
  const crlf = (s) => s.replace(/\r\n|\r|\n/g, "\r\n");
  const escapeName = (s) => s.replace(/\n/g, "%0A").replace(/\r/g, "%0D").replace(/"/g, "%22");

  const multipart = (form) => {
    const boundary = randomBoundary();
    const parts = [];
    for (const [name, value] of form) {
      let head = `--${boundary}\r\nContent-Disposition: form-data; name="${escapeName(crlf(name))}"`;
      if (typeof value === "string") {
        parts.push(`${head}\r\n\r\n`, crlf(value), "\r\n");
      } else {
        head += `; filename="${escapeName(value.name)}"`;
        parts.push(`${head}\r\nContent-Type: ${value.type || "application/octet-stream"}\r\n\r\n`, value, "\r\n");
      }
    }
    parts.push(`--${boundary}--\r\n`);
    return { blob: new Blob(parts), type: `multipart/form-data; boundary=${boundary}` };
  };

  // The body as bytes, with the Content-Type the browser would have sent for it.
  const toBytes = async (body) => {
    if (isFormData(body)) {
      const { blob, type } = multipart(body);
      return { bytes: await blob.arrayBuffer(), type };
    }
    return { bytes: await body.arrayBuffer(), type: body.type };
  };

  // A synchronous request cannot wait for a promise: read the blob through a synchronous
  // request of its own, one byte per character.
  const toBytesSync = (body) => {
    let blob = body;
    let type = body.type;
    if (isFormData(body)) ({ blob, type } = multipart(body));
    const url = URL.createObjectURL(blob);
    try {
      const xhr = new NativeXHR();
      nativeOpen.call(xhr, "GET", url, false);
      xhr.overrideMimeType("text/plain; charset=x-user-defined");
      nativeSend.call(xhr);
      const text = xhr.responseText;
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
      return { bytes: bytes.buffer, type };
    } finally {
      URL.revokeObjectURL(url);
    }
  };

  // Bodies handed to new Request(...): WebKit cannot read a form holding a file back out of a
  // Request, so the body it was made from is kept, and carried over to its copies.
  const NativeRequest = window.Request;
  const requestBodies = new WeakMap();
  if (typeof NativeRequest === "function") {
    window.Request = new Proxy(NativeRequest, {
      construct(target, args, newTarget) {
        const request = Reflect.construct(target, args, newTarget);
        const [input, init] = args;
        if (init && init.body != null) {
          if (needsBytes(init.body)) requestBodies.set(request, init.body);
        } else if (input instanceof NativeRequest && requestBodies.has(input)) {
          requestBodies.set(request, requestBodies.get(input));
        }
        return request;
      },
    });
    const nativeClone = NativeRequest.prototype.clone;
    NativeRequest.prototype.clone = function clone() {
      const copy = nativeClone.call(this);
      if (requestBodies.has(this)) requestBodies.set(copy, requestBodies.get(this));
      return copy;
    };
  }

  if (typeof nativeFetch === "function") {
    // Resolves to the arguments for the native fetch, or null when nothing needs changing.
    const prepare = (input, init) => {
      const isRequest = typeof NativeRequest === "function" && input instanceof NativeRequest;
      if (!onOurScheme(isRequest ? input.url : input)) return null;
      if (init && needsBytes(init.body)) {
        return toBytes(init.body).then(({ bytes, type }) => {
          const headers = new Headers(init.headers !== undefined ? init.headers : isRequest ? input.headers : undefined);
          if (type && !headers.has("Content-Type")) headers.set("Content-Type", type);
          return [input, { ...init, body: bytes, headers }];
        });
      }
      if (isRequest && !(init && init.body != null) && requestBodies.has(input)) {
        const request = init ? new NativeRequest(input, init) : input;
        const original = requestBodies.get(input);
        return toBytes(original).then(({ bytes, type }) => {
          const headers = new Headers(request.headers);
          // The Content-Type the Request got names WebKit's boundary, not the one built here.
          if (isFormData(original)) headers.set("Content-Type", type);
          return [new NativeRequest(request, { body: bytes, headers }), undefined];
        });
      }
      return null;
    };
    window.fetch = function fetch(input, init) {
      let prepared;
      try {
        prepared = prepare(input, init);
      } catch (e) {
        return Promise.reject(e);
      }
      if (!prepared) return nativeFetch.call(window, input, init);
      return prepared.then(([i, o]) => nativeFetch.call(window, i, o));
    };
  }

  const proto = NativeXHR && NativeXHR.prototype;
  const nativeOpen = proto && proto.open;
  const nativeSend = proto && proto.send;
  const nativeSetRequestHeader = proto && proto.setRequestHeader;
  const nativeAbort = proto && proto.abort;
  if (proto) {
    // Per request: whether it goes to our scheme, is asynchronous, has its own Content-Type, and
    // an epoch that open() and abort() move on, so a body read that finishes late is dropped.
    const state = new WeakMap();

    proto.open = function open(method, url, async) {
      const previous = state.get(this);
      state.set(this, {
        ours: onOurScheme(url),
        async: arguments.length < 3 ? true : Boolean(async),
        typed: false,
        sending: false,
        epoch: previous ? previous.epoch + 1 : 0,
      });
      return nativeOpen.apply(this, arguments);
    };

    proto.setRequestHeader = function setRequestHeader(name, value) {
      const result = nativeSetRequestHeader.apply(this, arguments);
      const s = state.get(this);
      if (s && String(name).toLowerCase() === "content-type") s.typed = true;
      return result;
    };

    proto.abort = function abort() {
      const s = state.get(this);
      if (s) {
        s.epoch++;
        s.sending = false;
      }
      return nativeAbort.apply(this, arguments);
    };

    proto.send = function send(body) {
      const s = state.get(this);
      if (!s || !s.ours || !needsBytes(body) || this.readyState !== NativeXHR.OPENED) {
        return nativeSend.apply(this, arguments);
      }
      if (s.sending) throw new DOMException("The request is already being sent.", "InvalidStateError");
      if (!s.async) {
        const { bytes, type } = toBytesSync(body);
        if (type && !s.typed) nativeSetRequestHeader.call(this, "Content-Type", type);
        return nativeSend.call(this, bytes);
      }
      s.sending = true;
      const epoch = s.epoch;
      toBytes(body).then(
        ({ bytes, type }) => {
          if (state.get(this) !== s || s.epoch !== epoch) return;
          s.sending = false;
          if (type && !s.typed) nativeSetRequestHeader.call(this, "Content-Type", type);
          nativeSend.call(this, bytes);
        },
        () => {
          if (state.get(this) !== s || s.epoch !== epoch) return;
          s.sending = false;
          this.dispatchEvent(new ProgressEvent("error"));
          this.dispatchEvent(new ProgressEvent("loadend"));
        },
      );
    };
  }
})();
)JS";

}  // namespace tovra::host::gtk
