// The script the window injects at the start of every page of the main frame: the page's
// `invoke(name, args)`, `listen(event, handler)` and `emit(event, payload)`. Calls carry the
// invocation key of this run; answers and events come back through window.__SORVEL_IPC__.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::shell {

// Builds the page's side of the bridge for one run's key. In the page, invoke gives each call a
// number, keeps its promise in `pending` and posts the message; the window answers through
// settle(id, ok, value), which removes the entry, so a second answer for the same number does
// nothing. listen is itself a call: the number it resolves to names the handler and is what
// unlisten sends back. An event that comes before the handler is registered waits in `early`.
inline std::string bridge_script(std::string_view invocation_key) {
  // Both window objects are defined before the `ready` message at the end, so an event sent in
  // reply finds __SORVEL_IPC__ in place. Bytes are encoded 0x8000 (32768) at a time because apply
  // passes each as an argument, and engines limit their number: 70000 bytes take three rounds.
  // event() walks a copy of the handlers, so one that unlistens while it runs does not disturb the
  // loop.
  std::string script = R"JS((() => {
  const key = "@KEY@";
  const channel = window.webkit.messageHandlers.sorvel;
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  // A byte body (ArrayBuffer or typed array) travels as Base64 and arrives as bytes.
  function encodeBytes(value) {
    const bytes = value instanceof ArrayBuffer ? new Uint8Array(value)
      : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      const binary = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
      // Arguments travel as JSON text: a message's objects are copied to the window one
      // property at a time, which for a whole book (a save) held the page for seconds.
      const plugin = String(cmd).startsWith("plugin:");
      channel.postMessage({ key, id, cmd: String(cmd), binary, json: !binary && !plugin,
                            args: binary ? encodeBytes(args) : plugin ? (args === undefined ? {} : args)
                              : JSON.stringify(args === undefined ? {} : args) });
    });
  }
  // Events that arrive before anything listens to their name (a link the program was started
  // with) wait for the first listener, however long the page took to start (on a busy machine
  // more than ten seconds); at most 64 of them.
  const early = [];
  async function listen(event, handler) {
    const id = await invoke("plugin:event|listen", { event });
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    for (let i = 0; i < early.length; ) {
      if (early[i].name !== event) { ++i; continue; }
      const [{ payload }] = early.splice(i, 1);
      try { handler({ event, id, payload }); } catch (error) { console.error(error); }
    }
    return () => {
      const forEvent = listeners.get(event);
      if (forEvent) forEvent.delete(id);
      return invoke("plugin:event|unlisten", { event, eventId: id });
    };
  }
  function emit(event, payload) {
    return invoke("plugin:event|emit", { event, payload: payload === undefined ? null : payload });
  }
  const ipc = {
    settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value); else call.reject(value);
    },
    event(name, payload) {
      const forEvent = listeners.get(name);
      if (!forEvent || forEvent.size === 0) {
        if (early.length < 64) early.push({ name, payload });
        return;
      }
      for (const [id, handler] of [...forEvent]) {
        try { handler({ event: name, id, payload }); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, "__SORVEL_IPC__", { value: Object.freeze(ipc) });
  Object.defineProperty(window, "__SORVEL__", { value: Object.freeze({ invoke, listen, emit }) });
  // A task queued from an animation frame runs once that frame has been painted.
  const painted = () => requestAnimationFrame(() => setTimeout(() => channel.postMessage({ key, painted: true }), 0));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", painted, { once: true });
  else painted();
  channel.postMessage({ key, ready: true });
})();
)JS";
  // Fills the one "@KEY@" marker, five characters long. The key lands unescaped between double
  // quotes, so it must hold no quote, backslash or line break, or the script would not parse. If
  // the marker were renamed only in the script, find would return npos and replace would throw
  // std::out_of_range.
  script.replace(script.find("@KEY@"), 5, invocation_key);
  return script;
}

}  // namespace sorvel::shell
