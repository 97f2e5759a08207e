// A small stand-in for the browser's document, enough for the World screen's code under node:
// elements, text nodes, attributes, classList, events, focus and simple selectors (tag, #id,
// .class, [attr] and [attr="value"], comma lists). Setting innerHTML or outerHTML fails the test: pages
// must build their nodes and put texts in as text.
class Node {
  constructor(doc) { this.ownerDocument = doc; this.parentNode = null; this.childNodes = []; }
  get parentElement() { return this.parentNode instanceof Element ? this.parentNode : null; }
  get isConnected() { let n = this; while (n.parentNode) n = n.parentNode; return n === this.ownerDocument.root; }
  append(...nodes) { for (const n of nodes) this.insert(n, null); }
  prepend(...nodes) { const first = this.childNodes[0] ?? null; for (const n of nodes) this.insert(n, first); }
  replaceChildren(...nodes) { for (const c of [...this.childNodes]) c.remove(); this.append(...nodes); }
  insert(node, before) {
    if (typeof node === "string") node = this.ownerDocument.createTextNode(node);
    node.remove();
    const at = before ? this.childNodes.indexOf(before) : -1;
    if (at < 0) this.childNodes.push(node); else this.childNodes.splice(at, 0, node);
    node.parentNode = this;
  }
  remove() {
    if (!this.parentNode) return;
    const list = this.parentNode.childNodes;
    list.splice(list.indexOf(this), 1);
    this.parentNode = null;
  }
  get textContent() { return this.childNodes.map((c) => c.textContent).join(""); }
  set textContent(text) { this.replaceChildren(); if (text !== "" && text !== null && text !== undefined) this.append(this.ownerDocument.createTextNode(String(text))); }
}

class Text extends Node {
  constructor(doc, data) { super(doc); this.data = data; this.nodeType = 3; }
  get textContent() { return this.data; }
  set textContent(text) { this.data = String(text); }
}

function parseSelector(selector) {
  return selector.split(",").map((part) => {
    const compound = { tag: null, id: null, classes: [], attrs: [] };
    const re = /([a-zA-Z][\w-]*)|#([\w-]+)|\.([\w-]+)|\[([\w-]+)(?:="([^"]*)")?\]/g;
    let m;
    while ((m = re.exec(part.trim()))) {
      if (m[1]) compound.tag = m[1].toUpperCase();
      else if (m[2]) compound.id = m[2];
      else if (m[3]) compound.classes.push(m[3]);
      else compound.attrs.push([m[4], m[5]]);
    }
    return compound;
  });
}

// Properties set by name (custom ones too), as a page sets them.
class Style {
  setProperty(name, value) { this[name] = String(value); }
  removeProperty(name) { delete this[name]; }
}

class Element extends Node {
  constructor(doc, tag) {
    super(doc);
    this.nodeType = 1;
    this.tagName = tag.toUpperCase();
    this.attributes = new Map();
    this.listeners = new Map();
    this.dataset = {};
    this.style = new Style();
    this.value = "";
    this.checked = false;
  }
  // A data- attribute shows in dataset too, as in a browser.
  setAttribute(name, value) {
    this.attributes.set(name, String(value));
    if (name.startsWith("data-")) this.dataset[name.slice(5).replace(/-([a-z])/g, (_, c) => c.toUpperCase())] = String(value);
  }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  removeAttribute(name) { this.attributes.delete(name); }
  hasAttribute(name) { return this.attributes.has(name); }
  get id() { return this.getAttribute("id") ?? ""; }
  set id(v) { this.setAttribute("id", v); }
  get className() { return this.getAttribute("class") ?? ""; }
  set className(v) { this.setAttribute("class", v); }
  // Kept in the class attribute, so selectors see what it changes.
  get classList() {
    const names = () => this.className.split(/\s+/).filter(Boolean);
    const set = (list) => this.setAttribute("class", list.join(" "));
    return {
      contains: (name) => names().includes(name),
      add: (...added) => set([...new Set([...names(), ...added])]),
      remove: (...removed) => set(names().filter((n) => !removed.includes(n))),
      toggle: (name, force) => {
        const on = force ?? !names().includes(name);
        if (on) set([...new Set([...names(), name])]); else set(names().filter((n) => n !== name));
        return on;
      },
    };
  }
  get hidden() { return this.attributes.has("hidden"); }
  set hidden(v) { if (v) this.setAttribute("hidden", ""); else this.removeAttribute("hidden"); }
  get tabIndex() { return Number(this.getAttribute("tabindex") ?? 0); }
  set tabIndex(v) { this.setAttribute("tabindex", v); }
  get children() { return this.childNodes.filter((c) => c instanceof Element); }
  get name() { return this.getAttribute("name") ?? ""; }
  get options() { return this.querySelectorAll("option"); }
  // An option's value, as a page reads it: its own, else its attribute's, else its words.
  get selectedOptions() { return this.options.filter((o) => (o.value || (o.getAttribute("value") ?? o.textContent)) === this.value); }
  set innerHTML(_) { throw new Error(`innerHTML set on <${this.tagName.toLowerCase()}>`); }
  set outerHTML(_) { throw new Error(`outerHTML set on <${this.tagName.toLowerCase()}>`); }
  insertAdjacentHTML() { throw new Error("insertAdjacentHTML used"); }
  addEventListener(type, fn) { if (!this.listeners.has(type)) this.listeners.set(type, []); this.listeners.get(type).push(fn); }
  removeEventListener(type, fn) { const l = this.listeners.get(type), at = l ? l.indexOf(fn) : -1; if (at >= 0) l.splice(at, 1); }
  dispatch(type, props = {}) {
    const event = { type, target: this, defaultPrevented: false, preventDefault() { this.defaultPrevented = true; }, stopPropagation() {}, ...props };
    for (let n = this; n; n = n.parentNode) for (const fn of [...(n.listeners?.get(type) ?? [])]) fn(event);
    return event;
  }
  click() { this.dispatch("click"); if (this.tagName === "BUTTON" && this.getAttribute("type") === "submit") this.closest("form")?.dispatch("submit"); }
  focus() { this.ownerDocument.activeElement = this; }
  // A text field's caret and selection, as a page sets them.
  setSelectionRange(start, end, direction = "none") {
    Object.assign(this, { selectionStart: start, selectionEnd: end, selectionDirection: direction });
  }
  blur() { if (this.ownerDocument.activeElement === this) this.ownerDocument.activeElement = this.ownerDocument.body; }
  select() {}
  showModal() { this.setAttribute("open", ""); }
  close(value) { this.removeAttribute("open"); if (value !== undefined) this.returnValue = value; this.dispatch("close"); }
  matches(selector) {
    return parseSelector(selector).some((c) => (!c.tag || c.tag === this.tagName) && (!c.id || c.id === this.id) &&
      c.classes.every((k) => this.className.split(/\s+/).includes(k)) &&
      c.attrs.every(([name, value]) => (value === undefined ? this.hasAttribute(name)
        : (name.startsWith("data-") ? this.getAttribute(name) ?? this.dataset[name.slice(5)] : this.getAttribute(name)) === value)));
  }
  contains(node) { for (let n = node; n; n = n.parentNode) if (n === this) return true; return false; }
  closest(selector) { for (let n = this; n instanceof Element; n = n.parentNode) if (n.matches(selector)) return n; return null; }
  querySelectorAll(selector) {
    const out = [];
    const walk = (n) => { for (const c of n.children) { if (c.matches(selector)) out.push(c); walk(c); } };
    walk(this);
    return out;
  }
  querySelector(selector) { return this.querySelectorAll(selector)[0] ?? null; }
  getBoundingClientRect() { return { left: 0, top: 0, right: 100, bottom: 20, width: 100, height: 20 }; }
}

// Installs a fresh document as globalThis.document (with window, CSS and a Node-like body).
export function installDocument() {
  const doc = {
    listeners: new Map(),
    createElement: (tag) => new Element(doc, tag),
    createTextNode: (text) => new Text(doc, String(text)),
    addEventListener(type, fn) { if (!this.listeners.has(type)) this.listeners.set(type, []); this.listeners.get(type).push(fn); },
    removeEventListener(type, fn) { const l = this.listeners.get(type), at = l ? l.indexOf(fn) : -1; if (at >= 0) l.splice(at, 1); },
    getElementById(id) { return this.root.querySelector(`#${id}`); },
    querySelector(s) { return this.root.querySelector(s); },
    querySelectorAll(s) { return this.root.querySelectorAll(s); },
  };
  doc.root = new Element(doc, "html");
  doc.body = new Element(doc, "body");
  doc.root.append(doc.body);
  doc.activeElement = doc.body;
  // Keys go to the document's listeners, as the screens hear them.
  doc.key = (key, props = {}) => {
    const event = { key, target: doc.activeElement, preventDefault() {}, stopPropagation() {}, ...props };
    for (const fn of [...(doc.listeners.get("keydown") ?? [])]) fn(event);
  };
  globalThis.document = doc;
  globalThis.window = globalThis.window ?? { confirm: () => true, innerHeight: 800 };
  globalThis.CSS = { escape: (s) => String(s).replace(/["\\]/g, "\\$&") };
  return doc;
}

// Every element below `node`, itself included.
export function elements(node) {
  const out = [];
  const walk = (n) => { if (n instanceof Element) { out.push(n); n.childNodes.forEach(walk); } };
  walk(node);
  return out;
}
