// Find and replace over the open chapter or the whole book: how many matches there are and which
// one is selected ("3 of 12"), next and previous (on into the next or the previous section with a
// match), replace the selected match, and replace all. A "Replace all" over the book is taken back
// by one undo, in every section it changed.
import { TextSelection } from "prosemirror-state";
import { undo } from "prosemirror-history";
import { historyMeta, restoreTransaction } from "../outline/chapter_history.js";
import { flatten, hasText } from "../outline/outline.js";
import { commentsNow, followReplaced, restorePlaces } from "../editorial/comment_places.js";
import { countInBlocks, matches, matchingBlock, replaceInBlocks, replaceInKept, setQuery } from "./find.js";
import { el } from "../form.js";
import { counted } from "../../ui/counted.js";

// While the book is being closed or read anew it takes no edits: nothing is replaced, anywhere
// (the open chapter nor the others), and the room says why. Answers whether it takes them.
function takesEdits(bar) {
  if (bar.room.takesEdits?.() !== false) return true;
  bar.room.editsRefused?.();
  bar.say("Nothing replaced");
  return false;
}

export class FindBar {
  constructor(room) {
    this.room = room;
    this.undoable = null;  // the last "Replace all" over the book, while nothing was changed after it
    this.input = el("input", { "aria-label": "Find", placeholder: "Find", id: "find-query",
      oninput: () => { this.room.view && setQuery(this.room.view, this.input.value); this.count(); },
      onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); this.go(e.shiftKey ? -1 : 1); } } });
    this.scope = el("select", { "aria-label": "Where to find", id: "find-scope", onchange: () => this.count() },
      el("option", { value: "chapter" }, "This chapter"), el("option", { value: "book" }, "Whole book"));
    this.replacement = el("input", { "aria-label": "Replace with", placeholder: "Replace with", id: "find-replacement" });
    this.note = el("span", { class: "find-note", role: "status", id: "find-count" });
    this.element = el("div", { class: "find-bar", hidden: true, role: "search" },
      this.input, this.scope, this.note,
      el("button", { type: "button", onclick: () => this.go(-1), title: "Previous match (Shift+Enter)", "aria-label": "Previous match" }, "↑"),
      el("button", { type: "button", onclick: () => this.go(1), title: "Next match (Enter)", "aria-label": "Next match" }, "↓"),
      this.replacement,
      el("button", { type: "button", onclick: () => this.replaceOne() }, "Replace"),
      el("button", { type: "button", id: "replace-all", onclick: () => this.replaceAll() }, "Replace all"),
      el("button", { type: "button", onclick: () => this.toggle(false), title: "Close (Escape)" }, "Close"));
  }

  get open() { return !this.element.hidden; }
  get query() { return this.input.value; }

  toggle(open, scope) {
    this.element.hidden = !open;
    const view = this.room.view;
    if (open) {
      if (scope) this.scope.value = scope;
      // Words selected in the text are what is looked for.
      const selected = view && !view.state.selection.empty
        ? view.state.doc.textBetween(view.state.selection.from, view.state.selection.to, " ") : "";
      if (selected && selected.length < 200 && !selected.includes("\n")) this.input.value = selected;
      if (view) setQuery(view, this.input.value);
      this.count();
      this.input.focus();
      this.input.select();
    } else if (view) {
      setQuery(view, "");
      view.focus();
    }
  }

  // A section was shown: its matches are marked.
  shown() {
    if (this.open && this.room.view) setQuery(this.room.view, this.input.value);
    if (this.open) this.count();
  }

  // The sections searched, in reading order: the open chapter alone, or every section with text.
  sections() {
    const room = this.room;
    if (this.scope.value === "chapter") return room.current && hasText(room.current) ? [room.current] : [];
    return flatten(room.book.sections).map((e) => e.section).filter(hasText);
  }

  // The open section's blocks as they stand: the editor's window and the records around it.
  parts(section) {
    const room = this.room;
    const kept = room.states.get(section);
    if (section === room.current && room.view) return { before: kept?.before ?? [], doc: room.view.state.doc, after: kept?.after ?? [] };
    return { blocks: section.nodes };
  }

  countIn(section, query) {
    const p = this.parts(section);
    if (p.doc) return countInBlocks(p.before, query) + matches(p.doc, query).length + countInBlocks(p.after, query);
    return countInBlocks(p.blocks, query);
  }

  // "3 of 12": the matches in the scope, and which of them is selected.
  count() {
    const query = this.query;
    if (!query) return this.say("");
    let total = 0, at = 0;
    const view = this.room.view;
    for (const section of this.sections()) {
      if (section === this.room.current && view) {
        const p = this.parts(section);
        const before = countInBlocks(p.before, query);
        const { from, to } = view.state.selection;
        const here = matches(p.doc, query);
        const i = here.findIndex((m) => m.from === from && m.to === to);
        if (i >= 0) at = total + before + i + 1;
        total += before + here.length + countInBlocks(p.after, query);
      } else total += this.countIn(section, query);
    }
    this.say(!total ? "No matches" : at ? `${at} of ${total}` : `${total} ${total === 1 ? "match" : "matches"}`);
  }

  say(text) {
    this.note.textContent = text;
    document.body.dataset.findCount = text;
  }

  // The next (1) or previous (-1) match: in the open chapter first, then in the sections after
  // (or before) it, going round.
  go(step) {
    const query = this.query, room = this.room;
    if (!query) return;
    if (room.view && this.inChapter(step, false)) return this.count();
    const list = this.sections();
    if (!list.length) return this.count();
    const at = Math.max(0, list.indexOf(room.current));
    for (let k = 1; k <= list.length; k++) {
      const section = list[(at + step * k + list.length * k) % list.length];
      if (section !== room.current && !this.countIn(section, query)) continue;
      if (section !== room.current) room.select(section);
      if (room.view) {
        // From the start (or the end) of the section shown.
        const doc = room.view.state.doc;
        const edge = step > 0 ? TextSelection.atStart(doc) : TextSelection.atEnd(doc);
        room.view.dispatch(room.view.state.tr.setSelection(edge));
        if (this.inChapter(step, true, true)) break;
      }
    }
    this.count();
  }

  // A match in the open chapter after (before) the selection; `wrap` goes round the chapter, and
  // `fresh` starts at the chapter's own edge (a long chapter's window is moved there).
  inChapter(step, wrap, fresh = false) {
    const room = this.room, view = room.view, query = this.query;
    const kept = room.states.get(room.current);
    if (fresh && room.scroller) {
      room.scroller.showAround(step > 0 ? 0 : room.scroller.total - 1);
      const doc = room.view.state.doc;
      room.view.dispatch(room.view.state.tr.setSelection(step > 0 ? TextSelection.atStart(doc) : TextSelection.atEnd(doc)));
    }
    const pick = (doc) => {
      const found = matches(doc, query);
      const { from, to } = room.view.state.selection;
      return step > 0 ? found.find((m) => m.from >= to && !(m.from === from && m.to === to))
        : [...found].reverse().find((m) => m.to <= from && !(m.from === from && m.to === to));
    };
    const select = (m) => {
      room.view.dispatch(room.view.state.tr.setSelection(TextSelection.create(room.view.state.doc, m.from, m.to)).scrollIntoView());
      return true;
    };
    let m = pick(view.state.doc);
    if (m) return select(m);
    // A long chapter: on past the editor's window into the records beyond it.
    if (room.scroller && kept) {
      const side = step > 0 ? kept.after : kept.before;
      const index = step > 0 ? matchingBlock(side, query) : lastMatchingBlock(side, query);
      if (index >= 0) {
        room.scroller.showAround(step > 0 ? kept.before.length + view.state.doc.childCount + index : index);
        const doc = room.view.state.doc;
        room.view.dispatch(room.view.state.tr.setSelection(step > 0 ? TextSelection.atStart(doc) : TextSelection.atEnd(doc)));
        m = pick(room.view.state.doc);
        if (m) return select(m);
      }
    }
    if (!wrap) return false;
    const found = matches(room.view.state.doc, query);
    const first = step > 0 ? found[0] : found[found.length - 1];
    return first ? select(first) : false;
  }

  replaceOne() {
    const view = this.room.view, query = this.query;
    if (!view || !query || !takesEdits(this)) return;
    const { from, to } = view.state.selection;
    const hit = matches(view.state.doc, query).find((m) => m.from === from && m.to === to);
    if (hit) view.dispatch(view.state.tr.insertText(this.replacement.value, from, to));
    this.go(1);
  }

  // Every match of the scope replaced. Over the book, the sections' blocks as they were are kept,
  // so that one undo puts all of them back.
  replaceAll() {
    const room = this.room, query = this.query, replacement = this.replacement.value;
    if (!query || !takesEdits(this)) return;
    // The open chapter's blocks as they were: its undo is the editor's own while it stays open,
    // and these once another chapter was opened.
    room.flush();
    const undo = { sections: [], current: room.current, currentNodes: room.current?.nodes, inCurrent: 0,
      comments: commentsNow(room, null).places };
    let n = 0;
    for (const section of this.sections()) {
      if (section === room.current) {
        undo.inCurrent = room.replaceAllInChapter(query, replacement);
        n += undo.inCurrent;
        continue;
      }
      const out = replaceInBlocks(section.nodes, query, replacement);
      if (!out.count) continue;
      // A chapter opened before is replaced in its kept editor, which keeps its undo.
      const kept = room.states.get(section);
      undo.sections.push({ section, nodes: section.nodes, kept: kept && { ...kept, history: kept.history?.copy() } });
      if (kept) {
        replaceInKept(kept, query, replacement, (side) => followReplaced(room, section.id, side), commentsNow(room, kept.state));
        room.flush(section);
      } else {
        section.nodes = out.blocks;
        followReplaced(room, section.id, out);
      }
      n += out.count;
      room.chapterReset(section);
    }
    if (undo.sections.length) {
      room.changed();
      this.undoable = { ...undo, edits: room.edits };
    } else this.undoable = null;
    this.count();
    this.say(n ? `Replaced ${n}` : "No matches");
    room.status(n ? `Replaced ${n} in ${counted(undo.sections.length + (undo.inCurrent ? 1 : 0), "section")}. Ctrl+Z takes it back.` : `“${query}” is not in the ${this.scope.value === "book" ? "book" : "chapter"}.`);
  }

  // Ctrl+Z after a "Replace all" over the book, while nothing was changed since (other chapters
  // may have been opened): every section it changed as it was. Answers false when there is
  // nothing of the kind to undo (the key then does what it would).
  undo() {
    const room = this.room, last = this.undoable;
    if (!last || last.edits !== room.edits) return false;
    this.undoable = null;
    const here = room.current;
    const restored = last.sections.map(({ section, nodes, kept }) => {
      section.nodes = nodes;
      // The kept editor as it was, in the same place (a chapter shared live holds it).
      if (kept) room.states.set(section, Object.assign(room.states.get(section) ?? {}, kept));
      else room.states.delete(section);
      return section;
    });
    if (last.inCurrent && last.current !== here) {
      // The chapter it was made in was left: its kept editor takes it back as its own undo would,
      // so what was typed there before stays to undo; with no kept editor, its blocks from before.
      if (takeBackKept(room.states.get(last.current))) room.flush(last.current);
      else {
        last.current.nodes = last.currentNodes;
        room.states.delete(last.current);
      }
      restored.push(last.current);
    }
    // The comments of the chapters put back go back to the places their words had then.
    restorePlaces(room, last.comments, restored.map((s) => s.id));
    for (const section of restored) room.chapterReset(section);
    if (last.inCurrent && last.current === here) room.undo();
    else if (restored.includes(here)) room.showAgain();
    room.changed();
    this.count();
    room.status("Replace all taken back.");
    return true;
  }
}

// The last change of a kept chapter (the Replace all made in it) undone in its kept state: by
// its editor's history, or a long chapter's own. False when there was nothing to undo.
function takeBackKept(kept) {
  if (!kept) return false;
  if (!kept.history) return undo(kept.state, (tr) => { kept.state = kept.state.apply(tr); });
  const now = { before: kept.before, doc: kept.state.doc, selection: kept.state.selection, after: kept.after };
  const chapter = kept.history.undo(now);
  if (!chapter) return false;
  kept.before = chapter.before;
  kept.after = chapter.after;
  kept.state = kept.state.apply(restoreTransaction(kept.state, chapter).setMeta(historyMeta, true));
  kept.flushed = null;
  return true;
}

function lastMatchingBlock(blocks, query) {
  for (let i = blocks.length - 1; i >= 0; i--) if (matchingBlock([blocks[i]], query) === 0) return i;
  return -1;
}
