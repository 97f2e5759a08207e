// Live spelling in the chapter editor: the words the back end's checker (`check_live_spelling`,
// the window's session set by `set_spelling_dictionary`) finds misspelt are marked as the author
// types; the web view's own checker stays off. Each paragraph's text is checked once and its
// answer kept, so typing sends only the paragraph that changed. Offsets are UTF-16 code units,
// as the editor's own positions count them.
import { Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { openSuggestions } from "./spelling_menu.js";
import { blockText } from "../editor/block_text.js";

const sorvel = window.__SORVEL__;
export const spellingKey = new PluginKey("spelling");

const kPause = 250;            // ms after the last key before the text is checked
const kBatchTexts = 100;       // the back end's limits of one call
const kBatchBytes = 150000;    // below its 200,000 bytes, counting three bytes a unit at most
const kKept = 4000;            // answers kept before the store starts again

// The dictionary choices offered in the book's settings, by tag; "" follows the book's language.
export const dictionaryChoices = [
  ["", "The book’s language"], ["en-US", "English (United States)"], ["en-GB", "English (United Kingdom)"],
  ["ro-RO", "Română"], ["off", "No spelling marks"],
];

const wordsKey = "sorvel.spelling.words";
const choiceKey = (bookId) => `sorvel.spelling.dictionary.${bookId}`;

// The window's one session: the language the checker answers to, or null when off.
export const spelling = {
  language: null,
  state: "off",        // "local", "unavailable", "unusable", "off", or the refusal's text
  requested: "",
  answers: new Map(),  // text -> [{start, length}]
  views: new Set(),

  worldWords: [],       // the names of the book's World: never marked as misspelt

  words() {
    try { return JSON.parse(localStorage.getItem(wordsKey) || "[]"); } catch { return []; }
  },
  // The author's words, then the World's names, within what the checker takes.
  vocabulary() {
    const own = this.words();
    const taken = new Set(own);
    const names = this.worldWords.filter((w) => !taken.has(w) && new TextEncoder().encode(w).length <= 200);
    return [...own, ...names].slice(0, 5000);
  },
  // The book's World was read: its names join the vocabulary (the text is checked again).
  async setWorldWords(words) {
    const next = [...new Set(words)].sort();
    if (next.join("\n") === this.worldWords.join("\n")) return;
    this.worldWords = next;
    if (this.book) await this.configure(this.book);
  },
  choice(book) { return localStorage.getItem(choiceKey(book?.id)) || ""; },
  setChoice(book, tag) {
    if (tag) localStorage.setItem(choiceKey(book?.id), tag);
    else localStorage.removeItem(choiceKey(book?.id));
  },

  // The tag asked of the checker: the author's choice, else the book's language (a bare "en"
  // asks for American English, as there are two English dictionaries).
  tagFor(book) {
    const chosen = this.choice(book);
    if (chosen === "off") return null;
    if (chosen) return chosen;
    const language = (book?.metadata?.language || "en").trim();
    return /^en$/i.test(language) || /^english$/i.test(language) ? "en-US" : language;
  },

  // Counts the checker's settings: an answer asked under earlier settings is not kept.
  generation: 0,
  settled: Promise.resolve(),

  // One setting at a time, in the order asked: a later vocabulary (the World's names read after
  // the book opened) is never overtaken by an earlier one.
  configure(book) {
    this.book = book;
    const run = async () => {
      const tag = this.tagFor(this.book);
      this.requested = tag || "";
      this.generation += 1;
      this.answers.clear();
      try {
        const status = await sorvel.invoke("set_spelling_dictionary", { language: tag, words: this.vocabulary() });
        this.language = status.kind === "local" ? status.language : null;
        this.state = tag ? status.kind : "off";
      } catch (error) {
        this.language = null;
        this.state = String(error);
      }
      this.generation += 1;
      this.answers.clear();
      document.body.dataset.spelling = this.state;
      for (const view of this.views) schedule(view, 0);
    };
    this.settled = this.settled.then(run, run);
    return this.settled;
  },

  async addWord(word, book) {
    const words = this.words();
    if (!words.includes(word)) words.push(word);
    localStorage.setItem(wordsKey, JSON.stringify(words.slice(-5000)));
    await this.configure(book);
  },
};

// Each text block with its text (a call's number included) and position.
function textBlocks(doc) {
  const out = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return !node.isAtom;
    out.push({ ...blockText(node), pos });
    return false;
  });
  return out;
}

async function askChecker(texts) {
  const language = spelling.language;
  const generation = spelling.generation;
  let batch = [];
  let bytes = 0;
  const send = async () => {
    if (!batch.length) return;
    const answer = await sorvel.invoke("check_live_spelling", { texts: batch, language });
    if (spelling.generation === generation) batch.forEach((text, i) => spelling.answers.set(text, answer[i]));
    batch = [];
    bytes = 0;
  };
  for (const text of texts) {
    if (batch.length === kBatchTexts || bytes + text.length * 3 > kBatchBytes) await send();
    batch.push(text);
    bytes += text.length * 3;
  }
  await send();
}

async function check(view) {
  const doc = view.state.doc;
  if (!spelling.language) return show(view, doc, []);
  const blocks = textBlocks(doc);
  if (spelling.answers.size > kKept) spelling.answers.clear();
  const asked = [...new Set(blocks.map((b) => b.text).filter((t) => t && !spelling.answers.has(t)))];
  const generation = spelling.generation;
  try {
    await askChecker(asked);
  } catch (error) {
    document.body.dataset.spelling = String(error);
    return;
  }
  // New settings came meanwhile: their own check follows.
  if (spelling.generation !== generation) return;
  if (view.isDestroyed || view.state.doc !== doc) return schedule(view);
  const marks = [];
  for (const { text, pos, from, to } of blocks) {
    for (const r of spelling.answers.get(text) || []) marks.push({ from: pos + 1 + from(r.start), to: pos + 1 + to(r.start + r.length) });
  }
  show(view, doc, marks);
}

function show(view, doc, marks) {
  if (view.isDestroyed || view.state.doc !== doc) return;
  const decorations = DecorationSet.create(doc, marks.map((m) => Decoration.inline(m.from, m.to, { class: "misspelt" })));
  view.dispatch(view.state.tr.setMeta(spellingKey, decorations).setMeta("addToHistory", false));
  document.body.dataset.spellingMarks = String(marks.length);
}

const timers = new WeakMap();
function schedule(view, delay = kPause) {
  clearTimeout(timers.get(view));
  timers.set(view, setTimeout(() => check(view), delay));
}

// The misspelt range at `pos` (or the first one after it, when `onward`), or null.
export function misspeltAt(state, pos, onward = false) {
  const set = spellingKey.getState(state);
  if (!set) return null;
  const found = set.find(onward ? pos : Math.max(0, pos - 1), onward ? state.doc.content.size : pos + 1);
  const hit = found.find((d) => d.from <= pos && pos <= d.to) || (onward ? found.sort((a, b) => a.from - b.from)[0] : null);
  return hit ? { from: hit.from, to: hit.to, word: state.doc.textBetween(hit.from, hit.to) } : null;
}

export function spellingPlugin() {
  return new Plugin({
    key: spellingKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, old) {
        const fresh = tr.getMeta(spellingKey);
        if (fresh) return fresh;
        return tr.docChanged ? old.map(tr.mapping, tr.doc) : old;
      },
    },
    props: {
      decorations: (state) => spellingKey.getState(state),
      handleDOMEvents: {
        contextmenu(view, event) {
          const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
          const hit = at && misspeltAt(view.state, at.pos);
          if (!hit) return false;
          event.preventDefault();
          openSuggestions(view, hit, { left: event.clientX, top: event.clientY });
          return true;
        },
      },
      handleKeyDown(view, event) {
        if (event.key !== "F7") return false;
        const hit = misspeltAt(view.state, view.state.selection.head, true);
        if (!hit) {
          document.body.dataset.spellingMenu = "none";
          return true;
        }
        const box = view.coordsAtPos(hit.from);
        openSuggestions(view, hit, { left: box.left, top: box.bottom });
        return true;
      },
    },
    view(view) {
      spelling.views.add(view);
      schedule(view, 0);
      return {
        update(v, previous) { if (v.state.doc !== previous.doc) schedule(v); },
        destroy() { spelling.views.delete(view); clearTimeout(timers.get(view)); },
      };
    },
  });
}
