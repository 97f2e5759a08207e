// The writing room's keys: the shortcut sheet names each key once, a key of the text never opens a
// panel, and the text's keys do what the sheet says; the page asks its questions in its own
// dialogs, and no front-end source calls the browser's.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { EditorState, NodeSelection, TextSelection } from "prosemirror-state";
import { installDocument } from "./fake_dom.mjs";

const doc = installDocument();
doc.documentElement = doc.root;  // the editor's view looks at it when it loads
globalThis.window.__SORVEL__ = { invoke: async () => null };
const { blockKeys, chapterState } = await import("../../frontend/src/room/editor/editor.js");
const { panelForKey, shortcutGroups } = await import("../../frontend/src/room/bar/room_menus.js");
const { docFromBlocks, blocksFromDoc } = await import("../../frontend/src/room/editor/chapter_doc.js");
const { askText, askYesNo } = await import("../../frontend/src/ui/ask.js");

// As many panels as the room has: the first nine by their place, the ambient sound panel on 0,
// and the others on letters of their own.
const ownKeys = ["Digit0", "KeyD", "KeyE", "KeyG", "KeyI", "KeyJ", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyR",
  "KeyU", "KeyV", "KeyW", "KeyY"];
const panels = [...Array.from({ length: 10 }, (_, i) => ({ title: `Panel ${i + 1}` })),
  ...ownKeys.map((key) => ({ title: `Panel ${key}`, key }))];

// A key as the sheet writes it ("Ctrl+Shift+2") as the event it makes.
function keyEvent(written) {
  const parts = written.split("+");
  const last = parts.pop();
  const code = /^[0-9]$/.test(last) ? `Digit${last}` : /^[A-Z]$/.test(last) ? `Key${last}` : last;
  return { code, key: parts.includes("Shift") && last === "2" ? "@" : last.toLowerCase(), keyCode: last.charCodeAt(0),
    ctrlKey: parts.includes("Ctrl"), altKey: parts.includes("Alt"), shiftKey: parts.includes("Shift"), metaKey: false,
    preventDefault() {} };
}

const textKeys = () => shortcutGroups(panels).find(([name]) => name === "Text")[1];

// The keys that work while the author types: the room's own, the text's and the panels'.
test("the shortcut sheet names every key of the text once", () => {
  const seen = new Map();
  for (const [group, rows] of shortcutGroups(panels).filter(([name]) => ["The room", "Text", "Panels"].includes(name))) {
    for (const [keys, what] of rows) {
      for (const key of keys.split(/ \/ | or /)) {
        assert.ok(!seen.has(key), `${key} is listed for “${seen.get(key)}” and for “${what}” (${group})`);
        seen.set(key, what);
      }
    }
  }
  const rows = new Map(textKeys().map(([keys, what]) => [what, keys]));
  assert.equal(rows.get("Paragraph"), "Ctrl+Shift+0");
  assert.equal(rows.get("Heading"), "Ctrl+Shift+2 / Ctrl+Shift+3");
});

test("a key of the text never opens a panel, and each does what the sheet says", () => {
  const blocks = [{ kind: "heading", id: "h", level: 2, text: "One" },
    { kind: "paragraph", id: "p", runs: [{ text: "Words in the text." }] }];
  const cases = [["Ctrl+Shift+2", "heading", 2], ["Ctrl+Shift+3", "heading", 3], ["Ctrl+Shift+0", "paragraph"],
    ["Ctrl+Alt+Q", "block_quote"]];
  for (const [key, kind, level] of cases) {
    const event = keyEvent(key);
    assert.equal(panelForKey(panels, event), null, `${key} opens a panel`);
    let state = chapterState(docFromBlocks(kind === "paragraph" ? [blocks[0], { ...blocks[1], kind: "block_quote" }] : blocks));
    state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, state.doc.content.size - 3)));
    const view = { state, dispatch(tr) { view.state = view.state.apply(tr); } };
    const handled = state.plugins.some((plugin) => plugin.props.handleKeyDown?.(view, event));
    assert.ok(handled, `${key} does nothing in the text`);
    const changed = blocksFromDoc(view.state.doc)[1];
    assert.equal(changed.kind, kind, key);
    if (level) assert.equal(changed.level, level, key);
  }
  // The panels keep their keys: the second and third by their places, ambient sound on 0.
  assert.equal(panelForKey(panels, keyEvent("Ctrl+Alt+2")), panels[1]);
  assert.equal(panelForKey(panels, keyEvent("Ctrl+Alt+3")), panels[2]);
  assert.equal(panelForKey(panels, keyEvent("Ctrl+Alt+0")).key, "Digit0");
});

test("the page asks its own questions, answered with the keyboard", async () => {
  const open = () => document.querySelector("dialog[open]");
  // A warning starts on the button that keeps things; Escape leaves it.
  const kept = askYesNo({ title: "Delete a draft", message: "Delete it?", kind: "warning", okLabel: "Delete",
    cancelLabel: "Keep it" });
  assert.equal(document.activeElement.textContent, "Keep it");
  open().close();
  assert.equal(await kept, false);
  const taken = askYesNo({ message: "Go on?", okLabel: "Go on" });
  assert.equal(document.activeElement.textContent, "Go on");
  document.activeElement.click();
  assert.equal(await taken, true);
  // A text answer: the name offered, Enter takes what was typed, Cancel gives nothing.
  const named = askText({ title: "Restore as a copy", label: "Name of the restored book", value: "Book (restored)" });
  assert.equal(document.activeElement.value, "Book (restored)");
  document.activeElement.value = "The copy";
  open().querySelector('button[type="submit"]').click();
  open().close();  // as the form's submission closes it
  assert.equal(await named, "The copy");
  const left = askText({ label: "Link address" });
  open().querySelector('button[type="button"]').click();
  assert.equal(await left, null);
  assert.equal(document.querySelector("dialog"), null, "a question left its dialog behind");
});

test("no front-end source opens a browser dialog", () => {
  const root = join(process.env.SORVEL_SOURCE_DIR, "frontend");
  const found = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (name === "node_modules") continue;
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.(m?js|html)$/.test(name)) {
        readFileSync(path, "utf8").split("\n").forEach((line, i) => {
          if (/(^|[^\w.$]|window\.|globalThis\.|self\.)(alert|confirm|prompt)\s*\(/.test(line.replace(/\/\/.*$/, ""))) {
            found.push(`${path.slice(root.length + 1)}:${i + 1}`);
          }
        });
      }
    }
  };
  walk(root);
  assert.deepEqual(found, []);
});

test("a letter, Enter or a paste over a selected note card goes into the text after it; the note and its call stay; a paste of nothing changes nothing", async () => {
  const { Fragment, Slice } = await import("prosemirror-model");
  const { schema } = await import("../../frontend/src/room/editor/schema.js");
  const blocks = [{ kind: "paragraph", id: "p", runs: [{ text: "Elsinore" }, { text: "2", footnoteRef: "n2" }, { text: "." }] },
    { kind: "Footnote", id: "n2", marker: "2", content: [{ text: "Sound dues." }] },
    { kind: "paragraph", id: "q", runs: [{ text: "Then." }] }];
  const shown = (state) => blocksFromDoc(state.doc).map((b) => (b.kind === "Footnote" ? `note:${b.id}`
    : b.runs.map((r) => (r.footnoteRef ? `[${r.footnoteRef}]` : r.text)).join("")));
  // Each as the view does it: the editor's props first, then its own default (a letter or a
  // paste replaces the selection). A paste is read into a slice after its DOM event.
  const some = (view, take) => view.state.plugins.some((plugin) => take(plugin.props));
  const paste = (slice) => (view) => some(view, (p) => p.handleDOMEvents?.paste?.(view, {})) | some(view, (p) => p.handlePaste?.(view, {}, slice))
    || (slice.size && view.dispatch(view.state.tr.replaceSelection(slice)));
  const rows = [
    ["a letter", (view) => some(view, (p) => p.handleTextInput?.(view, view.state.selection.from, view.state.selection.to, "y"))
      || view.dispatch(view.state.tr.insertText("y"))],
    ["Enter", (view) => assert.ok(some(view, (p) => p.handleKeyDown?.(view, { key: "Enter", code: "Enter", keyCode: 13, preventDefault() {} })))],
    ["a paste", paste(new Slice(Fragment.from(schema.nodes.paragraph.create(null, schema.text("yes"))), 1, 1))],
    ["a paste of nothing", paste(Slice.empty)],
  ];
  const cases = [
    ["a letter", blocks, ["yThen."]], ["a letter", blocks.slice(0, 2), ["y"]],
    ["Enter", blocks, ["", "Then."]], ["Enter", blocks.slice(0, 2), [""]],
    ["a paste", blocks, ["yesThen."]], ["a paste", blocks.slice(0, 2), ["yes"]],
    ["a paste of nothing", blocks, ["Then."]], ["a paste of nothing", blocks.slice(0, 2), []],
  ];
  for (const [what, chapter, rest] of cases) {
    let state = chapterState(docFromBlocks(chapter));
    state = state.apply(state.tr.setSelection(NodeSelection.create(state.doc, state.doc.firstChild.nodeSize)));
    const view = { state, dispatch(tr) { view.state = view.state.apply(tr); } };
    rows.find(([name]) => name === what)[1](view);
    assert.deepEqual(shown(view.state), ["Elsinore[n2].", "note:n2", ...rest], `${what}, ${chapter.length} blocks`);
    if (what === "a paste of nothing") assert.ok(view.state.selection instanceof NodeSelection, `${what}: the card stays selected`);
    else assert.ok(view.state.selection instanceof TextSelection, `${what}: the cursor stands in the text`);
  }
});

test("letters a dialog keeps for the field clicked next are those that reached no control: a list chosen in by letter keeps none", async () => {
  const { parseHTML } = await import("linkedom");
  const { keepEarlyKeys } = await import("../../frontend/src/ui/early_keys.js");
  const cases = [
    ["button", "e", "Mariae"],   // lost on a button: the field takes it
    ["select", "e", "Maria"],    // the list's own choosing by letter
    ["button", " ", "Maria"],    // a button's own Space
  ];
  for (const [on, key, expected] of cases) {
    const { document: page } = parseHTML(`<dialog><select><option>EPUB</option><option>PDF</option></select>
      <button type="button">Go</button><input value="Maria"></dialog>`);
    const dialog = page.querySelector("dialog"), field = page.querySelector("input");
    field.selectionStart = field.selectionEnd = field.value.length;
    field.setRangeText = (text, from, to) => { field.value = field.value.slice(0, from) + text + field.value.slice(to); };
    keepEarlyKeys(dialog);
    const fire = (target, type, props = {}) => target.dispatchEvent(Object.assign(new page.defaultView.Event(type, { bubbles: true }), props));
    const inputs = [];
    field.addEventListener("input", () => inputs.push(field.value));
    const nodeEvent = globalThis.Event;
    globalThis.Event = page.defaultView.Event;  // the field tells of its new text with the page's own events
    try {
      fire(page.querySelector(on), "keydown", { key });
      fire(field, "pointerdown");
      fire(field, "focusin");
    } finally {
      globalThis.Event = nodeEvent;
    }
    assert.deepEqual(inputs, expected === "Maria" ? [] : [expected], `${JSON.stringify(key)} on a ${on}: input`);
    assert.equal(field.value, expected, `${JSON.stringify(key)} on a ${on}`);
  }
});

test("letters kept for a field without a cursor go in by the field's own rules: appended where it takes them, else the field left as it was", async () => {
  const { parseHTML } = await import("linkedom");
  const { keepEarlyKeys } = await import("../../frontend/src/ui/early_keys.js");
  // As the web engine has these fields: no cursor (selectionStart null), setRangeText refused, and a
  // value they cannot hold set empty (a number, a date) or to a default (a range's middle).
  const number = (v) => /^-?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?$/.test(v);
  const rules = {
    number: (v) => (number(v) ? v : ""),
    range: (v) => (number(v) ? String(Math.min(100, Math.max(0, Number(v)))) : "50"),
    date: (v) => (/^\d{4}-\d{2}-\d{2}$/.test(v) ? v : ""),
    email: (v) => v.replace(/[\r\n]/g, "").trim(),
  };
  const cases = [
    ["number", "12", "3", "123"],
    ["number", "12", "x", "12"],
    ["email", "ann", "@", "ann@"],
    ["range", "40", "7", "40"],
    ["date", "2024-01-02", "5", "2024-01-02"],
  ];
  for (const [type, value, key, expected] of cases) {
    const { document: page } = parseHTML(`<dialog><button type="button">Go</button><input type="${type}"></dialog>`);
    const dialog = page.querySelector("dialog"), field = page.querySelector("input");
    let held = value;
    Object.defineProperties(field, {
      value: { get: () => held, set: (v) => { held = rules[type](String(v)); } },
      selectionStart: { get: () => null }, selectionEnd: { get: () => null },
      setRangeText: { value: () => { throw new DOMException("The input element's type does not support selection.", "InvalidStateError"); } },
    });
    keepEarlyKeys(dialog);
    const fire = (target, type, props = {}) => target.dispatchEvent(Object.assign(new page.defaultView.Event(type, { bubbles: true }), props));
    const inputs = [];
    field.addEventListener("input", () => inputs.push(field.value));
    const nodeEvent = globalThis.Event;
    globalThis.Event = page.defaultView.Event;
    try {
      fire(page.querySelector("button"), "keydown", { key });
      fire(field, "pointerdown");
      fire(field, "focusin");
    } finally {
      globalThis.Event = nodeEvent;
    }
    const what = `${JSON.stringify(key)} kept for a ${type} field holding ${value}`;
    assert.equal(field.value, expected, what);
    assert.deepEqual(inputs, expected === value ? [] : [expected], `${what}: input`);
  }
});

test("letters kept in a dialog go only to a field that takes text: a button, a box to tick or a colour keeps its own", async () => {
  const { parseHTML } = await import("linkedom");
  const { keepEarlyKeys } = await import("../../frontend/src/ui/early_keys.js");
  const cases = [
    ["submit", "Save", "Save"],
    ["reset", "Clear", "Clear"],
    ["button", "Go", "Go"],
    ["image", "Send", "Send"],
    ["checkbox", "on", "on"],
    ["color", "#000000", "#000000"],
    ["search", "Save", "Savex"],  // a field of words takes them
  ];
  for (const [type, value, expected] of cases) {
    const { document: page } = parseHTML(`<dialog><button type="button">Go</button><input type="${type}" value="${value}"></dialog>`);
    const dialog = page.querySelector("dialog"), field = page.querySelector("input");
    // As the web engine has them: none of these fields has a cursor.
    Object.defineProperties(field, { selectionStart: { get: () => null }, selectionEnd: { get: () => null } });
    keepEarlyKeys(dialog);
    const fire = (target, type, props = {}) => target.dispatchEvent(Object.assign(new page.defaultView.Event(type, { bubbles: true }), props));
    const nodeEvent = globalThis.Event;
    globalThis.Event = page.defaultView.Event;
    try {
      fire(page.querySelector("button"), "keydown", { key: "x" });
      fire(field, "pointerdown");
      fire(field, "focusin");
    } finally {
      globalThis.Event = nodeEvent;
    }
    assert.equal(field.value, expected, `"x" kept for an input of type ${type}`);
  }
});
