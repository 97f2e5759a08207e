// The window the share panel finds when it loads: a document of the tests' own, and a bridge to
// the back end that records what the panel invokes and lets a test send the back end's events.
import { installDocument } from "./fake_dom.mjs";

export const doc = installDocument();
doc.documentElement = doc.root;  // the editor's package looks at it when it loads
export const bridge = {
  calls: [],
  answers: {},
  listeners: new Map(),
  async invoke(name, args) {
    this.calls.push({ name, args });
    const answer = this.answers[name];
    return typeof answer === "function" ? answer(args) : answer ?? null;
  },
  async listen(name, handler) {
    this.listeners.set(name, handler);
    return () => {};
  },
  emit(name, payload) {
    this.listeners.get(name)?.({ payload });
  },
};
globalThis.window.__SORVEL__ = bridge;
