// The writing room: binder on the left, the chapter editor in the middle, the inspector on the
// right and a status line. The book object read from the back end is edited in place, so every
// key the room does not show is written back as it was read.
import { NodeSelection, TextSelection } from "prosemirror-state";
import { toggleMark } from "prosemirror-commands";
import { redo, undo } from "prosemirror-history";
import { blockKinds, kindLabel, newBlock, proseKinds } from "./editor/blocks.js";
import { blocksFromDoc, docFromBlocks, idsMeta, keepIdentifiers } from "./editor/chapter_doc.js";
import { beyondMeta, kWindowBlocks, windowMeta, WindowScroller } from "./chapter_window.js";
import { ChapterHistory, historyMeta, restoreTransaction } from "./outline/chapter_history.js";
import { chapterState, chapterView, markKeys } from "./editor/editor.js";
import { spelling } from "./spelling/spelling.js";
import { showCommentMarks } from "./editorial/comment_marks.js";
import { commentsNow, followComments, followReplaced, restoreComments, storeCommentMoves,
  withCommentMoves } from "./editorial/comment_places.js";
import { fileName, placeWords, refusalWords } from "../ui/refusal-words.js";
import { matches, matchingBlock, replaceAll, replaceInBlocks } from "./find/find.js";
import { FindBar } from "./find/find_bar.js";
import { PendingSections } from "./outline/pending_sections.js";
import { AppBar } from "./bar/app_bar.js";
import { panelForKey, roomMenus, shortcut, shortcutSheet } from "./bar/room_menus.js";
import { buildForm, el } from "./form.js";
import { newId } from "./ids.js";
import { addToIndex, indexMenu } from "./marks/index_marks.js";
import { WorldNames } from "./marks/world_names.js";
import { WorldBeside } from "./world_beside/window.js";
import { askText, askYesNo } from "../ui/ask.js";
import { activeProfile } from "../design/design_model.js";
import { designOffer } from "../design/design_offer.js";
import { schema } from "./editor/schema.js";
import { freedNoteNumber, insertNumberedNote, numberAfterRemoval, numberBeyondWindow, numberedNotes, numberedThroughTheBook,
  numberNotesAs, numbersGivenBeyond, numbersOnFrom, placePastedNotes, schemeNoteNumbers, shiftNoteNumbers, storedNoteNumbers } from "./marks/note_numbers.js";
import { shiftKeptNotes } from "./marks/note_shift.js";
import { recordsHeld } from "./marks/note_paste.js";
import { callsAmong, notesBeyondWindow, typedBeyondWindow } from "./marks/note_cards.js";
import { notesPutBackAs, putBackUnderNewIds } from "./marks/notes_put_back.js";
import { changeKind, flatten, hasText, moveSection, newSection, numberChapters, placeBefore,
  knownByNumber, removeSection, sectionHeading, sectionLabel, sectionTitle } from "./outline/outline.js";
import { addKindControl } from "./outline/add_kind.js";
import { OutlineHistory } from "./outline/outline_history.js";
import { kindControl } from "./outline/section_kind.js";
import { applyPageLook } from "./page_look.js";
import { acceptedEditMethods } from "./marks/accepted_edits.js";
import { panelMethods } from "./room_panels.js";
import { recordMethods } from "./editor/room_record.js";
import { textPlaceMethods } from "./editor/text_places.js";
import { timingMethods } from "./room_timing.js";
import { wordCountMethods } from "./room_words.js";
import { sectionFields, metadataFields } from "./editor/records.js";
import { showDocumentTitle } from "../ui/window-title.js";

const sorvel = window.__SORVEL__;
const kAutosaveMs = 1200;
// A long outline is drawn in slices, so that the first chapter shows before the last entry.
const kBinderFirstSlice = 200, kBinderSlice = 1500;
// A block's identifier, under the inspector's technical details.
const idLine = (id) => el("p", { class: "id" }, `Identifier: ${id}`);

// Whether the room's notes of `kind` count on through the book (true) or from 1 again in each
// chapter (false), as the design's "Footnote numbers" says and print numbers them; under "As
// written" (null) the numbers now shown tell, or the book read so earlier, before removals left
// too few chapters with notes to tell (a note added then would start again at 1).
function notesThrough(room, kind, now = false) {
  room.throughKinds ??= new Set();
  if (now) room.throughKinds.add(kind);
  const chosen = activeProfile(room.book)?.noteNumbering?.trim();
  if (chosen === "continuous" || chosen === "per_chapter") return chosen === "continuous";
  return room.throughKinds.has(kind) ? true : null;
}

// A chapter's blocks as the room shows them: under a chosen "Footnote numbers" its footnotes and
// their calls numbered as print numbers them, whatever the stored markers say (an imported book's
// run on through it); those are written only once the chapter is edited, so a book opened and
// saved stays as it was.
function shownNotes(room, section) {
  const scheme = activeProfile(room.book)?.noteNumbering?.trim();
  if (scheme !== "continuous" && scheme !== "per_chapter") return section.nodes;
  for (const { section: s } of flatten(room.book.sections)) if (s !== section) room.flush(s);
  return numberNotesAs(section.nodes, "Footnote", schemeNoteNumbers(room.book.sections, "Footnote", scheme, room.notedCitations));
}

// The sections before `section` still on their way whose notes a chosen "Footnote numbers" counts
// before its own: until they are here its numbers are not known, so the section is neither shown
// nor stored with numbers counted without them. One that could not be read does not hold it back
// (`failed`: those, which the numbers shown then leave out).
// From 1 again in each chapter, a chapter's count still passes over the notes an earlier section
// calls first: a chapter calling a note waits as under "continuous" (one still on its way too,
// its calls not known yet); one calling none has nothing they could renumber.
function notesComeBefore(room, section, failed = false) {
  const scheme = activeProfile(room.book)?.noteNumbering?.trim();
  if (scheme !== "continuous" && scheme !== "per_chapter") return [];
  if (scheme === "per_chapter" && section.kind === "chapter" && !room.pending.has(section) &&
    ![...callsAmong(section.nodes ?? [])].some((ref) => ref.startsWith("footnoteRef:"))) return [];
  const entries = flatten(room.book.sections).map((e) => e.section);
  return entries.slice(0, Math.max(0, entries.indexOf(section))).filter((s) => room.pending.has(s) && room.pending.unread.has(s) === failed);
}

// Whether an editor state kept for a chapter shows its notes with the numbers of `blocks`.
function numbersAgree(kept, blocks) {
  const now = numberedNotes(blocks);
  return kept.notes.size === now.size && [...now].every(([id, n]) => kept.notes.get(id)?.number === n.number);
}

// The identifiers of the blocks the chapters other than `section` hold, each as it stands now (a
// long chapter's own records beyond its window are not among them: its undo brings those in and out).
function otherChaptersBlocks(room, section) {
  const held = recordsHeld([]);
  for (const { section: other } of flatten(room.book.sections)) {
    if (other === section || !other.nodes) continue;
    room.flush(other);
    recordsHeld(other.nodes, held);
  }
  return held.blocks;
}

// The records of a document's cards and blocks that carry them (a note's card among them).
const topRecords = (doc) => { const out = []; doc.forEach((node) => { if (node.attrs.block) out.push(node.attrs.block); }); return out; };

// In `section` (`room`'s open chapter unless told another) when it is long, the notes of `kind`
// in the records around the window numbered on from the window's as `tr` (a note added or pasted
// there) leaves them: as print numbers the whole chapter under a chosen "Footnote numbers", else
// on from the highest number before them, or from `from` when none stands before them (the
// window's only note removed). The records go with `tr` (beyondMeta), so that the chapter's undo
// takes them back with the note.
function numberBeyond(room, tr, kind, section = room.current, from = null) {
  const kept = room.states.get(section);
  if (!kept || (!kept.before.length && !kept.after.length)) return;
  const around = tr.getMeta(beyondMeta) ?? kept;  // a paste's other kind numbered already
  const scheme = activeProfile(room.book)?.noteNumbering?.trim();
  let numbers;
  if (kind === "Footnote" && (scheme === "continuous" || scheme === "per_chapter")) {
    const windowed = { section, before: [...around.before, ...blocksFromDoc(tr.doc), ...around.after] };
    numbers = schemeNoteNumbers(room.book.sections, kind, scheme, room.notedCitations, windowed);
  } else {
    // The notes after the window the window's count numbered (called there) hold their numbers.
    const given = numbersGivenBeyond(tr, kind);
    const held = [...[...numberedNotes([...around.before, ...topRecords(tr.doc)]).values()].filter((n) => n.kind === kind)
      .map((n) => n.number), ...[...given.values()].map(Number)];
    if (!held.length && from === null) return;
    numbers = numbersOnFrom(around.after, kind, held.length ? Math.max(...held) + 1 : from, given);
  }
  const beyond = numberBeyondWindow(tr, kind, around.before, around.after, numbers);
  if (beyond) tr.setMeta(beyondMeta, beyond);
}

// The footnotes among records (a chapter's) marked by a sign, which print's "continuous" count
// numbers too: id -> { kind, number }, the number the count gives its place (one below the next
// numbered note's, or one above the last before it), so that one taken away is followed as a
// numbered note is (Room.followLaterNotes).
function signedNotes(blocks) {
  const out = new Map(), waiting = [];
  let last = 0;
  for (const b of blocks ?? []) {
    if (b.kind !== "Footnote") continue;
    const marker = b.marker?.trim() ?? "";
    if (!/^\d+$/.test(marker)) {
      waiting.push(b.id);
      continue;
    }
    // Each sign before this numbered note holds a number of the count below it.
    waiting.forEach((id, i) => out.set(id, { kind: b.kind, number: Number(marker) - waiting.length + i }));
    waiting.length = 0;
    last = Number(marker);
  }
  waiting.forEach((id, i) => out.set(id, { kind: "Footnote", number: last + 1 + i }));
  return out;
}

// Runs `fn` once the next frame has been painted: a task queued from an animation frame runs
// after that frame. (Not a message channel: this web view carries port messages through
// another process, which on a busy machine took seconds.) Work done in slices waits for it,
// so that the page draws and takes keys between slices; timers alone may all run before the
// next frame.
const afterPaint = (fn) => requestAnimationFrame(() => setTimeout(fn, 0));

export class Room {
  constructor(host, path, opened, { onClose, panels = [], timing = null, openOther = null, openWorld = null }) {
    this.host = host;
    this.path = path;
    this.onClose = onClose;
    this.openOther = openOther;
    this.openWorld = openWorld;
    this.panels = panels;
    this.start(opened);
    if (timing) this.measure(timing);
  }

  // Shows a book as it was read: at first, and again when another draft was opened (on the
  // section `sectionId` when the book still has it).
  start(opened, sectionId = null) {
    this.book = opened.book;
    spelling.configure(this.book);
    this.worldNames ??= new WorldNames(this);
    this.worldBeside ??= new WorldBeside(this);
    this.worldNames.load();
    this.manifest = opened.manifest;
    // The book's comments, so that their words are marked in the text.
    this.commentThreads = [];
    this.commentMoves = new Map();  // thread id -> its words' new place, stored with the next save
    this.placesError = "";  // why the last store of those places failed, said until one succeeds
    Promise.resolve().then(() => sorvel.invoke("comments_get", { projectPath: this.path })).then((comments) => {
      this.commentThreads = comments?.threads ?? [];
      this.markComments();
    }, () => {});
    // The citations print makes notes of, which the book's own notes are numbered among.
    this.notedCitations = null;
    this.readNotedCitations();
    // Sections whose blocks come after the first paint; `whole` resolves true once none is left.
    this.pending = new PendingSections(sorvel.invoke, this.path, this.book, opened);
    this.countAfterWhole = false;
    this.states = new Map();  // section -> its editor state (and blocks not yet shown) while the book is open
    this.laterNotes = new Map();  // section -> the notes added there that moved the later chapters' numbers
    this.changes = 0;         // edits since the last successful save
    this.saving = null;
    this.current = null;
    this.dock = null;  // the room is drawn anew: a docked panel opens again by its key
    delete document.body.dataset.dock;
    this.lastError = "";
    this.lastKeyAt = -Infinity;
    this.ready = false;  // the window's title names the book once its text can be typed into
    const began = performance.now();
    this.build();
    const built = performance.now();
    const entries = flatten(this.book.sections);
    const first = (sectionId && entries.find((e) => e.section.id === sectionId)) ||
      entries.find((e) => e.section.kind === "chapter") || entries.find((e) => hasText(e.section));
    this.select(first ? first.section : this.book.sections[0] || null);
    this.focusText();
    // How long the room and the first chapter took to build (the benchmark shows it).
    this.startPhases = { began, room: built - began, chapter: performance.now() - built };
    this.ready = true;
    this.showSaved();
    // What the room has finished, for whoever drives the window (its tests): open and ready for
    // keys, how many times it has shown a book in this page.
    document.body.dataset.room = "open";
    document.body.dataset.roomShown = String(Number(document.body.dataset.roomShown || 0) + 1);
    sorvel.invoke("set_app_exit_guard_ready", { ready: true }).catch(() => {});
    const pending = this.pending;
    // Whether every section's blocks are here (or could not be read), for whoever drives the window.
    delete document.body.dataset.bookRead;
    this.whole = pending.loadAll(afterPaint, (rest) => pending === this.pending && this.outlineArrived(rest)).then((whole) => {
      if (pending === this.pending) document.body.dataset.bookRead = whole ? "whole" : "not whole";
      if (!whole && pending === this.pending) {
        this.lastError = pending.error;
        this.showSaved();
      }
      return whole;
    });
  }

  get dir() { return this.book.metadata.writingDirection === "rtl" ? "rtl" : "ltr"; }

  build() {
    this.binderList = el("ul", { class: "binder-list", role: "tree", "aria-label": "Outline" });
    const addKind = addKindControl();
    this.binder = el("nav", { class: "binder", "aria-label": "Binder" },
      el("h2", {}, "Outline"), this.binderList,
      el("div", { class: "binder-add" }, addKind.element,
        el("button", { type: "button", id: "add-section", title: "Add after the selected section (Ctrl+Shift+N)",
          onclick: () => this.addSection(addKind.value) }, "Add")),
      el("p", { class: "hint" }, "Alt+↑ / Alt+↓ move · F2 renames · Delete removes · F6 next area"));
    this.titleBox = el("div", { class: "chapter-head" });
    this.toolbar = this.buildToolbar();
    this.find = new FindBar(this);
    this.findBar = this.find.element;
    this.editorPlace = el("div", { class: "editor-place" });
    this.editorPlace.addEventListener("contextmenu", (e) => this.worldNames.menu(e, addToIndex) || indexMenu(this, e));
    this.inspector = el("aside", { class: "inspector", "aria-label": "Inspector" });
    this.statusWords = el("span", { id: "status-words" });
    this.statusSaved = el("span", { id: "status-saved", role: "status", "aria-live": "polite" });
    // What the status line offers to do next (open a file just written); hidden otherwise.
    this.statusAction = el("button", { type: "button", id: "status-action", hidden: true });
    this.bar = new AppBar(roomMenus(this, this.panels), { afterCommand: () => this.focusText() || this.focusBinderItem() });
    this.designOffer = designOffer(this);
    const meta = this.book.metadata;
    const byline = [meta.subtitle, meta.authorName ? `by ${meta.authorName}` : ""].filter(Boolean).join(" · ");
    this.host.replaceChildren(el("div", { class: "room", dir: this.dir },
      el("header", { class: "room-bar" },
        el("button", { type: "button", class: "to-shelf", title: "Back to the shelf (saves first)", onclick: () => this.close() }, "← Shelf"),
        el("div", { class: "room-title", title: [meta.title || this.manifest.name, byline].filter(Boolean).join(" — ") },
          el("h1", { id: "book-title" }, meta.title || this.manifest.name),
          byline ? el("span", { class: "byline" }, byline) : null),
        meta.experimentalBranch
          ? el("p", { id: "branch-banner", class: "branch-banner", role: "note",
            title: "A copy to experiment in; the book itself is unchanged." }, `Branch “${meta.experimentalBranch.name}”`)
          : null,
        this.bar.element,
        this.openWorld ? el("button", { type: "button", class: "world-button", id: "open-world",
          title: "The people, places and things of this book, its calendar and maps (saves the book first)",
          onclick: () => this.showWorld() }, "World") : null,
        el("button", { type: "button", class: "help-button", title: "Keyboard shortcuts (F1)", "aria-label": "Keyboard shortcuts",
          onclick: () => this.showShortcuts() }, "?")),
      this.binder,
      el("main", { class: "editor-pane" }, this.designOffer.node, this.findBar, this.titleBox, this.toolbar, this.editorPlace),
      this.inspector,
      el("footer", { class: "status-line" }, this.statusWords, this.statusSaved, " ", this.statusAction)));
    this.keys = (e) => this.onKey(e);
    document.addEventListener("keydown", this.keys, true);
    this.listenToBinder();
    this.drawBinder();
    this.showSaved();
  }

  buildToolbar() {
    const bar = el("div", { class: "toolbar", role: "toolbar", "aria-label": "Text" });
    const labels = { bold: "B", italic: "I", underline: "U", strikethrough: "S", smallCaps: "Sc", superscript: "x²", subscript: "x₂", code: "</>" };
    for (const [mark, key] of Object.entries(markKeys)) {
      bar.append(el("button", { type: "button", class: `mark-${mark}`, title: `${kindLabel(mark)} (${shortcut(key)})`,
        "aria-label": kindLabel(mark), onmousedown: (e) => e.preventDefault(),
        onclick: () => this.command(toggleMark(schema.marks[mark])) }, labels[mark]));
    }
    bar.append(el("button", { type: "button", title: "Link", onmousedown: (e) => e.preventDefault(), onclick: () => this.link() }, "Link"));
    // Chosen with the mouse, a kind is inserted at once; by keys, the arrows only move through the
    // list (each move is a change) and Return inserts the kind shown, so that passing a kind on the
    // way to another never inserts it.
    let keyed = false;
    const insert = el("select", { "aria-label": "Insert a block", title: "Insert a block after the cursor (by keys: arrows, then Return)",
      onkeydown: (e) => {
        if (e.key === "Enter" && insert.value) {
          e.preventDefault();
          const kind = insert.value;
          insert.value = "";
          keyed = false;
          this.insertBlock(kind);
        } else if (e.key === "Escape") {
          insert.value = "";
          keyed = false;
        } else if (e.key !== "Tab") keyed = true;
      },
      onblur: () => { insert.value = ""; keyed = false; },
      onmousedown: () => { keyed = false; },
      onchange: (e) => {
        if (keyed) return;
        if (e.target.value) this.insertBlock(e.target.value);
        e.target.value = "";
      } },
      el("option", { value: "" }, "Insert a block…"),
      ...Object.keys(blockKinds).filter((k) => k !== "paragraph").map((k) => el("option", { value: k }, kindLabel(k))));
    bar.append(insert);
    bar.append(el("button", { type: "button", class: "add-to-index", title: "Add to the index (the selected words)",
      "aria-label": "Add to the index", onmousedown: (e) => e.preventDefault(), onclick: () => addToIndex(this) }, "Index"));
    return bar;
  }

  // Replaces every match in the chapter; those outside the editor's window are replaced in their
  // records. One undo takes back all of them. Answers how many.
  replaceAllInChapter(query, replacement) {
    if (!this.view) return 0;
    const kept = this.scroller && this.states.get(this.current);
    const found = (blocks) => matchingBlock(blocks, query) >= 0;
    if (kept?.history && (matches(this.view.state.doc, query).length || found(kept.before) || found(kept.after))) {
      kept.history.record(this.chapterNow(kept), Date.now(), true);
    }
    let n = replaceAll(this.view, query, replacement);
    if (!kept) return n;
    let outside = 0;
    for (const side of ["before", "after"]) {
      const out = replaceInBlocks(kept[side], query, replacement);
      kept[side] = out.blocks;
      outside += out.count;
      followReplaced(this, this.current.id, out);
    }
    if (outside) {
      kept.flushed = null;  // written into the book on the next flush
      n += outside;
      this.changed();
    }
    return n;
  }

  toggleFind(open, scope) { this.find.toggle(open, scope); }

  // The book's World, shown in place of the room; the book is saved first.
  // `entryId`: the entry the World opens on.
  async showWorld(entryId = null) {
    if (!this.openWorld || !(await this.save(false))) return;
    return this.openWorld(entryId);
  }

  // The keys come back to the room (from the World screen): to the text, or the outline. The
  // World's names may have changed there.
  focus() {
    this.worldNames?.load();
    this.worldBeside?.refresh();
    if (!this.focusText()) this.focusBinderItem();
  }

  // The keys to the chapter's text; while the chapter is being read, to the words that say so,
  // and to its text when it shows. False when the section has no text to take them.
  focusText() {
    const reading = !this.view && this.editorPlace.querySelector(".no-text.reading");
    (this.view ?? reading)?.focus();
    return Boolean(this.view || reading);
  }

  onKey(e) {
    // Hidden behind the World screen, the room takes no keys.
    if (!this.host.isConnected || this.host.hidden) return;
    this.lastKeyAt = performance.now();
    const mod = e.ctrlKey || e.metaKey;
    if (mod && e.key.toLowerCase() === "s") { e.preventDefault(); this.save(true); }
    else if (mod && e.altKey && !e.shiftKey && e.code === "KeyF") { e.preventDefault(); this.insertFootnote(); }
    else if (mod && e.altKey && e.shiftKey && e.code === "KeyF") { e.preventDefault(); this.insertEndnote(); }
    else if (mod && e.key.toLowerCase() === "f") { e.preventDefault(); this.toggleFind(true, e.shiftKey ? "book" : undefined); }
    else if (e.key === "F10" && !mod && !e.altKey) { e.preventDefault(); this.bar.focus(); }
    else if (mod && e.key === "Enter" && !e.shiftKey && this.view?.hasFocus() && this.worldNames.goFromKeys()) e.preventDefault();
    else if (e.key === "F1" || (mod && e.key === "/")) { e.preventDefault(); this.showShortcuts(); }
    else if (mod && e.shiftKey && e.key.toLowerCase() === "n") { e.preventDefault(); this.addSection("chapter"); }
    else if (e.key === "Escape" && this.find.open && !e.target.closest?.(".menu, dialog")) { e.preventDefault(); this.toggleFind(false); }
    else if (mod && !e.shiftKey && e.key.toLowerCase() === "z" && this.find.undo()) { e.preventDefault(); e.stopPropagation(); }
    else if (mod && (e.key === "Home" || e.key === "End") && this.scroller && this.view.dom.contains(e.target)) {
      // The chapter's own start or end, not the window's: the window goes there first, then the
      // key moves the cursor as it would.
      this.scroller.showAround(e.key === "Home" ? 0 : this.scroller.total - 1);
    }
    else if (panelForKey(this.panels, e)) {
      e.preventDefault();
      this.showPanel(panelForKey(this.panels, e));
    } else if (e.key === "F6") { e.preventDefault(); this.nextRegion(e.shiftKey ? -1 : 1); }
  }

  undo() { if (!this.find.undo()) this.editCommand(-1); }
  redo() { this.editCommand(1); }

  // Undo or redo from the menu: as the keys do in the open chapter.
  editCommand(step) {
    if (!this.view) return;
    const kept = this.states.get(this.current);
    if (kept?.history) this.undoInChapter(step);
    else (step < 0 ? undo : redo)(this.view.state, this.view.dispatch);
    this.view.focus();
  }

  focusBinder() { this.focusBinderItem(); }

  showShortcuts() {
    if (this.host.querySelector("dialog.shortcuts")) return;
    const sheet = shortcutSheet(this.panels);
    this.host.append(sheet);
    sheet.showModal();
    sheet.querySelector("button.close").focus();
  }

  // F6 and Shift+F6 go round the binder, the chapter text, the inspector and a docked panel.
  nextRegion(step) {
    const regions = [() => this.focusBinderItem(), () => this.focusText(),
      () => this.inspector.querySelector("input, textarea, select, button")?.focus()];
    if (this.dock) regions.push(() => this.dock.box.querySelector("[tabindex], button")?.focus());
    const active = document.activeElement;
    const at = this.binder.contains(active) ? 0 : this.editorPlace.contains(active) ? 1 : this.inspector.contains(active) ? 2
      : this.dock?.box.contains(active) ? 3 : -1;
    regions[(at + step + regions.length) % regions.length]();
  }

  // ---- binder ----

  // The outline is drawn again only when it changes; choosing a section moves the mark.
  drawBinder() {
    this.binderEntries = flatten(this.book.sections);
    this.binderItems = new Map();  // section -> its item
    this.binderList.replaceChildren();
    this.binderDrawn = 0;
    if (!this.binderEntries.length) return this.binderList.append(el("li", { class: "empty" }, "No sections yet: add a chapter below."));
    // The first slice reaches the selected section, which may be focused at once.
    const first = Math.max(kBinderFirstSlice, this.binderEntries.findIndex((e) => e.section === this.current) + 50);
    this.drawBinderSlice((this.binderDrawing = {}), first);
  }

  // Draws the next entries of the outline, and the rest a slice after each painted frame.
  drawBinderSlice(drawing, count = kBinderSlice) {
    if (drawing !== this.binderDrawing) return;  // drawn again meanwhile
    const entries = this.binderEntries, start = this.binderDrawn;
    const end = Math.min(entries.length, start + count);
    const items = document.createDocumentFragment();
    for (let i = start; i < end; i++) items.append(this.binderItem(entries[i]));
    this.binderList.append(items);
    this.binderDrawn = end;
    this.binderQueued = end < entries.length;
    if (this.binderQueued) afterPaint(() => this.drawBinderSlice(drawing));
  }

  // The outline's later sections have come: their entries follow the ones drawn.
  outlineArrived(rest) {
    for (const entry of flatten(rest)) this.binderEntries.push(entry);
    if (!this.binderQueued) this.drawBinderSlice(this.binderDrawing);
  }

  binderItem({ section, depth }) {
    const selected = section === this.current;
    const item = el("li", { role: "treeitem", tabindex: selected ? "0" : "-1",
      class: selected ? "selected" : null, "aria-selected": String(selected),
      "data-kind": section.kind, style: `padding-inline-start:${depth * 16 + 8}px` },
      el("span", { class: "kind" }, sectionLabel(section)), " ", el("span", { class: "title" }, knownByNumber(section) ? "" : sectionTitle(section)));
    item.section = section;
    this.binderItems.set(section, item);
    return item;
  }

  // A section's item again, after its title or kind changed.
  redrawBinderItem(section) {
    const item = this.binderItems.get(section);
    const entry = item && flatten(this.book.sections).find((e) => e.section === section);
    if (entry) item.replaceWith(this.binderItem(entry));
  }

  markBinderItem() {
    for (const item of this.binderList.querySelectorAll("li.selected")) {
      item.classList.remove("selected");
      item.setAttribute("aria-selected", "false");
      item.tabIndex = -1;
    }
    const item = this.binderItems.get(this.current);
    if (!item) return;
    item.classList.add("selected");
    item.setAttribute("aria-selected", "true");
    item.tabIndex = 0;
  }

  // One set of listeners for every item of the outline.
  listenToBinder() {
    const sectionAt = (e) => e.target.closest?.("li")?.section;
    this.binderList.addEventListener("click", (e) => { const s = sectionAt(e); if (s) this.select(s); });
    this.binderList.addEventListener("keydown", (e) => { const s = sectionAt(e); if (s && e.target.matches("li")) this.binderKey(e, s); });
    // Moving with the pointer: pressed on an entry, moved a few pixels, released on another entry,
    // which the moved one goes before. (Pointer events, not the web view's drag and drop, which
    // hands the drag to the toolkit.)
    this.binderList.addEventListener("pointerdown", (e) => {
      const moved = sectionAt(e);
      if (!moved || e.button !== 0) return;
      const { clientX: x, clientY: y } = e;
      let dragging = false, over = null;
      const mark = (target) => {
        if (over === target) return;
        this.binderItems.get(over)?.classList.remove("drop-target");
        over = target;
        this.binderItems.get(over)?.classList.add("drop-target");
      };
      const move = (m) => {
        if (!dragging && Math.hypot(m.clientX - x, m.clientY - y) < 5) return;
        dragging = true;
        const li = document.elementFromPoint(m.clientX, m.clientY)?.closest?.("li");
        mark(li && this.binderList.contains(li) && li.section !== moved ? li.section : null);
      };
      const up = () => {
        document.removeEventListener("pointermove", move);
        document.removeEventListener("pointerup", up);
        const target = over;
        mark(null);
        if (dragging && target) this.moveInOutline(moved, (book) => placeBefore(book, moved, target));
      };
      document.addEventListener("pointermove", move);
      document.addEventListener("pointerup", up);
    });
  }

  focusBinderItem() { this.binderItems?.get(this.current)?.focus(); }

  binderKey(e, section) {
    const entries = flatten(this.book.sections);
    const at = entries.findIndex((x) => x.section === section);
    const mod = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    if (e.altKey && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
      e.preventDefault();
      this.moveInOutline(section, (book) => moveSection(book, section, e.key === "ArrowUp" ? -1 : 1));
    } else if (mod && !e.altKey && (key === "z" || key === "y")) {
      e.preventDefault();
      e.stopPropagation();
      this.undoInOutline(key === "y" || e.shiftKey ? 1 : -1);
    } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      const next = entries[at + (e.key === "ArrowUp" ? -1 : 1)];
      if (next) { this.select(next.section); this.focusBinderItem(); }
    } else if (e.key === "Home" || e.key === "End") {
      e.preventDefault();
      const to = entries[e.key === "Home" ? 0 : entries.length - 1];
      if (to) { this.select(to.section); this.focusBinderItem(); }
    } else if (e.key === "F2") { e.preventDefault(); this.rename(section); }
    else if (e.key === "Delete") { e.preventDefault(); this.deleteSection(section); }
    else if (e.key === "Enter") { e.preventDefault(); this.focusText(); }
  }

  // A section of another kind, in its place: its text goes with it (into a new chapter after it
  // when it becomes a part, which has none of its own).
  changeSectionKind(section, kind) {
    if (this.refusesEdit()) return false;  // the control shows the section's kind again, in place
    if (this.pending.has(section)) {
      this.status("This section is still being read: try again in a moment.");
      return false;
    }
    this.flush();
    this.tellSectionWords(undefined, false);  // what was typed counts before the text moves
    const moved = changeKind(this.book, section, kind);
    this.outlineHistory?.clear();
    this.states.delete(section);
    this.current = null;
    this.select(section);
    this.outlineChanged();
    this.chapterReset(section);
    this.status(moved ? `“${sectionTitle(section)}” is a part now; its text is in the chapter after it.`
      : `“${sectionTitle(section)}” is ${sectionLabel(section).replace(/ \d+$/, "").toLowerCase()} now.`);
    this.host.querySelector("#section-kind")?.focus();
  }

  // A move in the binder, which Ctrl+Z there takes back.
  moveInOutline(section, move) {
    if (this.refusesEdit()) return;
    this.outlineHistory ??= new OutlineHistory();
    if (this.outlineHistory.move(this.book, move)) this.outlineChanged(section);
  }

  undoInOutline(step) {
    if (this.refusesEdit()) return;
    if (!this.outlineHistory?.step(this.book, step)) {
      return this.status(step < 0 ? "There is no move in the binder to undo." : "There is no move in the binder to redo.");
    }
    this.outlineChanged(this.current);
    this.status(step < 0 ? "The move is undone." : "The move is done again.");
  }

  outlineChanged(focus) {
    numberChapters(this.book);
    this.changed();
    this.drawBinder();
    if (focus) this.focusBinderItem();
  }

  addSection(kind) {
    this.insertSection(newSection(kind));
  }

  // Puts a section after the selected one and selects it.
  insertSection(section) {
    if (this.refusesEdit()) return;
    const entry = flatten(this.book.sections).find((e) => e.section === this.current);
    if (entry) entry.list.splice(entry.index + 1, 0, section);
    else this.book.sections.push(section);
    this.outlineHistory?.clear();
    this.select(section);
    this.outlineChanged(section);
    this.status(`Added ${sectionLabel(section).toLowerCase()} “${sectionTitle(section)}”.`);
  }

  rename(section) {
    if (this.refusesEdit()) return;
    const item = this.binderList.querySelector("li.selected .title");
    if (!item || !("title" in section || section.kind === "front_matter" || section.kind === "back_matter")) return;
    const input = el("input", { class: "rename", value: section.title ?? "", "aria-label": "New title" });
    const finish = (keep) => {
      if (keep && input.value !== (section.title ?? "") && !this.refusesEdit()) {
        section.title = input.value;
        this.changed();
        this.drawInspector();
        this.drawHead();
      }
      this.redrawBinderItem(section);
      this.focusBinderItem();
    };
    input.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.key === "Enter") { e.preventDefault(); finish(true); }
      else if (e.key === "Escape") { e.preventDefault(); finish(false); }
    });
    input.addEventListener("blur", () => finish(true), { once: true });
    item.replaceWith(input);
    input.focus();
    input.select();
  }

  async deleteSection(section) {
    if (this.refusesEdit()) return;
    const question = `Delete “${sectionTitle(section)}” and everything in it?`;
    const sure = await sorvel.invoke("plugin:dialog|message", { title: "Delete a section", message: question,
      kind: "warning", okLabel: "Delete", cancelLabel: "Keep it" }).catch(() => askYesNo({ title: "Delete a section",
        message: question, kind: "warning", okLabel: "Delete", cancelLabel: "Keep it" }));
    if (!sure || this.refusesEdit()) return this.focusBinderItem();
    const entries = flatten(this.book.sections);
    const at = entries.findIndex((e) => e.section === section);
    removeSection(this.book, section);
    this.outlineHistory?.clear();
    this.states.delete(section);
    const rest = flatten(this.book.sections);
    this.current = null;
    this.select(rest[Math.min(at, rest.length - 1)]?.section || null);
    this.outlineChanged(this.current);
    this.chapterReset(section);
    this.status(`Deleted “${sectionTitle(section)}”.`);
  }

  // ---- the chapter ----

  select(section) {
    // A section left on its waiting line by a failed read is asked for again (once).
    const again = section && !this.view && this.pending.unread.has(section) && !this.pending.loading.has(section);
    if (section === this.current && section && !again) return;
    // The words typed since the last pause count for the section being left.
    this.flush();
    this.tellSectionWords(undefined, false);
    this.current = section;
    this.scroller?.destroy();
    this.scroller = null;
    this.view?.destroy();
    this.view = null;
    this.editorPlace.replaceChildren();
    this.endWaiting?.();
    const before = section ? notesComeBefore(this, section) : [];
    if (section && (this.pending.has(section) || before.length)) {
      // Its blocks, or those of the sections whose notes its numbers count on from, are on their
      // way: the section shows once they are here (with the keys, when nothing else took them).
      this.toolbar.hidden = true;
      const reading = el("p", { class: "no-text reading", role: "status", tabindex: "-1" }, "Reading this section…");
      // What is typed here is not kept for the text: typed blind, on words that take no composition,
      // it would come in as the author did not mean it. The words say so, rather than losing it unseen.
      // The whole page around the line is the text's place: a click there gives the keys to the line
      // (not to the page's body, where they would be lost unseen), and keys typed there say so as
      // on the line. The page's own fields and buttons (the find bar) keep their keys.
      const notKept = () => this.setText(reading, "Reading this section… It is not ready for typing yet: what you type here is not kept.");
      const own = (node) => node?.closest?.("input, textarea, select, button, a, [contenteditable]");
      const keyDown = (e) => {
        const typing = (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey)
          // A dead or Compose key: WebKitGTK names it "Unidentified".
          || ["Enter", "Backspace", "Delete", "Dead", "Process", "Unidentified"].includes(e.key);
        if (typing && !own(e.target)) notKept();
      };
      const paste = (e) => { if (!own(e.target)) notKept(); };
      const press = (e) => {
        if (own(e.target)) return;
        e.preventDefault();  // the press would give the keys to the page's body
        reading.focus();
      };
      const page = this.editorPlace.closest(".editor-pane") ?? this.editorPlace;
      page.addEventListener("keydown", keyDown);
      page.addEventListener("paste", paste);
      page.addEventListener("mousedown", press);
      this.endWaiting = () => {
        page.removeEventListener("keydown", keyDown);
        page.removeEventListener("paste", paste);
        page.removeEventListener("mousedown", press);
        this.endWaiting = null;
      };
      this.editorPlace.append(reading);
      this.showWhenRead(section, before);
    } else if (section && hasText(section)) {
      // Shown before and none of its edits stored: its numbers as they stand now (a note added or
      // a chapter moved since may have changed those the scheme gives it).
      const was = this.states.get(section);
      this.flush(section);
      if (was && (was.shown || was.state.doc === was.opened) && !numbersAgree(was, shownNotes(this, section))) {
        this.states.delete(section);
        this.chapterReset(section);
      }
      const kept = this.keptFor(section);
      kept.signs = null;  // the other chapters may have changed while it was not shown
      this.view = chapterView(this.editorPlace, kept.state, {
        dir: this.dir, say: (words) => this.status(words), outside: () => this.heldOutside(section),
        beyond: () => [...kept.before, ...kept.after],
        notesPasted: (tr, before, cards, kinds) => this.placePastedNotes(tr, before, cards, kinds),
        context: { choosePicture: () => this.choosePicture(), pictureUrl: (assetId) => this.pictureUrl(assetId),
          pictureName: (assetId) => this.pictureName(assetId) },
        onChange: (state, tr, transactions) => this.chapterChanged(section, kept, state, tr, transactions),
        takes: () => this.takesEdits(), refused: () => this.editsRefused(),
      });
      // Before the window moves, the comments follow the words that leave it.
      this.scroller = kept.before.length || kept.after.length
        ? new WindowScroller(this.view, kept, this.editorPlace.closest(".editor-pane"), () => this.flush(section)) : null;
      // Back in a chapter whose window had moved on: where the author was.
      if (kept.before.length) this.view.dispatch(this.view.state.tr.scrollIntoView());
      this.toolbar.hidden = false;
    } else {
      this.toolbar.hidden = true;
      this.editorPlace.append(el("p", { class: "no-text" }, section ? "This section has no text of its own; its fields are in the inspector." : "This book is empty: add a chapter in the binder."));
    }
    this.designChanged();
    this.drawHead();
    this.markBinderItem();
    this.drawInspector();
    this.tellSectionWords(undefined, true);
    this.showWords();
    this.tellDock();
    this.find?.shown();
    this.markComments();
  }

  // The open chapter drawn again when, unedited, it shows other numbers than a chosen "Footnote
  // numbers" now gives its notes.
  showSchemeNumbers() {
    const kept = this.current && this.states.get(this.current);
    if (!kept || !this.view || !(kept.shown || kept.state.doc === kept.opened)) return;
    if (!numbersAgree(kept, shownNotes(this, this.current))) this.showAgain();
  }

  // The open chapter's editor took `tr` (and `transactions`, those its plugins added), making
  // `state`; `kept` holds the state it had.
  chapterChanged(section, kept, state, tr, transactions) {
    const edited = this.keepStep(section, kept, tr, state, transactions);
    if (tr.docChanged) this.headsMoved(section, tr);
    this.liveShare?.localChange(section, tr, transactions);  // a chapter shared live passes the edit on
    if (edited) {
      this.changed();
      this.followPlacedRecords();
    }
    if (tr.docChanged || tr.selectionSet) this.drawBlockInspector();
  }

  // Shows `section`, waiting for its blocks, once they and those of the sections `before` it whose
  // notes its numbers count on from are here. An earlier section that cannot be read does not hold
  // it back: its notes are left out of the numbers shown, which are stored with an edit only.
  showWhenRead(section, before) {
    const failed = notesComeBefore(this, section, true);
    const ahead = this.pending.load(before).then(() => null, (error) => error);
    Promise.all([this.pending.load([section]), ahead]).then(([, aheadError]) => {
      if (this.current !== section) return;
      // The keys go to the text when nothing else took them, or they were asked for it meanwhile.
      const active = document.activeElement;
      const keys = !active || active === document.body || this.editorPlace.contains(active);
      this.current = null;
      this.select(section);
      if (keys) this.focusText();
      // Those that failed before this wait are left out as those failing in it are.
      const unread = [...failed, ...before].filter((s) => this.pending.unread.has(s));
      const reason = aheadError ?? this.pending.why.get(unread[0]);
      if (unread.length) {
        this.status(`${unread.map((s) => `“${sectionTitle(s)}”`).join(", ")} could not be read, so the note numbers shown `
          + `here leave out ${unread.length > 1 ? "their" : "its"} notes: ${reason?.message ?? reason}`, "bad");
        // Once they are read after all, the section's notes count theirs, edited meanwhile or not.
        const follow = () => {
          if (unread.some((s) => this.pending.has(s))) return;
          this.pending.onRead.delete(follow);
          this.countNotesAgain(section);
        };
        this.pending.onRead.add(follow);
      }
    }, (error) => {
      // Said only while the section is the one chosen: the author may have opened another meanwhile.
      if (this.current === section) this.status(`This section could not be read: ${error?.message ?? error}`, "bad");
    });
  }

  // A section's notes moved, in a step outside its undo, to the numbers the chosen scheme gives
  // them now that the sections before it are all here. Numbers only shown stay unstored.
  countNotesAgain(section) {
    const kept = this.states.get(section);
    if (!kept) return;
    this.flush(section);
    const footnotes = (blocks) => [...numberedNotes(blocks).values()].filter((n) => n.kind === "Footnote").map((n) => n.number);
    const now = footnotes([...kept.before, ...topRecords(kept.state.doc), ...kept.after]);
    const blocks = shownNotes(this, section);
    const want = footnotes(blocks);
    const by = now.length && want.length ? Math.min(...want) - Math.min(...now) : 0;
    if (!by) return;
    const unedited = Boolean(kept.shown);
    shiftKeptNotes(kept, "Footnote", by);
    kept.notes = numberedNotes([...kept.before, ...topRecords(kept.state.doc), ...kept.after]);
    if (section === this.current) this.view?.updateState?.(kept.state);
    if (unedited) kept.shown = blocks;
    this.flush(section);
    this.chapterReset(section);
  }

  // The open section drawn again from its blocks (they were put back from outside the editor).
  showAgain() {
    const section = this.current;
    const focused = this.view?.hasFocus();
    this.current = null;
    this.select(section);
    if (focused) this.view?.focus();
  }

  // The open chapter's comments marked on their words; `threads` when the comments changed.
  markComments(threads) {
    if (threads) {
      // The marks' words as edited since the last flush are followed first: they are placed anew.
      this.flush();
      this.commentThreads = withCommentMoves(this, threads);
    }
    if (this.view && this.current) showCommentMarks(this.view, this.commentThreads, this.current.id);
    document.body.dataset.commentMarks = String(this.editorPlace.querySelectorAll(".comment-mark").length);
  }

  // The blocks and note calls the book holds beyond `section`'s editor: the other chapters, each
  // as it stands now, and a long chapter's blocks outside its window.
  heldOutside(section) {
    const held = recordsHeld([]);
    for (const { section: other } of flatten(this.book.sections)) {
      if (other === section || !other.nodes) continue;
      this.flush(other);
      recordsHeld(other.nodes, held);
    }
    const kept = this.states.get(section);
    if (kept) recordsHeld([...kept.before, ...kept.after], held);
    return held;
  }

  // The editor state kept for a section with text, made from its blocks when it has none yet.
  keptFor(section) {
    let kept = this.states.get(section);
    if (kept || !section || !hasText(section) || this.pending.has(section) || notesComeBefore(this, section).length) {
      return kept ?? null;
    }
    // A long chapter: the editor holds a window of its blocks, the others wait as records.
    const blocks = shownNotes(this, section);
    const doc = docFromBlocks(blocks.slice(0, kWindowBlocks));
    // Its undo reaches every block, in the window or not.
    const history = blocks.length > kWindowBlocks ? new ChapterHistory() : null;
    // The keys are always taken: the web view's own undo would change the text behind the editor's back.
    const commands = history && { undo: () => (this.undoInChapter(-1), true), redo: () => (this.undoInChapter(1), true) };
    const calledBeyond = () => callsAmong([kept.before, kept.after]);
    const signs = () => this.signsScheme(section);
    const notesRemoved = (tr, before, block) => this.notesRemoved(section, tr, before, block);
    kept = { state: chapterState(doc, commands, () => otherChaptersBlocks(this, section), calledBeyond, signs, notesRemoved), flushed: doc, opened: doc,
      hadBlocks: blocks.length > 0, before: [], after: blocks.slice(kWindowBlocks), history, notes: numberedNotes(blocks),
      shown: blocks === section.nodes ? null : blocks };
    this.states.set(section, kept);
    return kept;
  }

  // Where `section`'s count of footnotes stands under a chosen "Footnote numbers" (as
  // otherChaptersNoteNumbers gives it), for the numbers its sign-marked notes are shown with; null
  // under "As written". Worked out again when the chapter is shown anew or its window moves.
  signsScheme(section) {
    const kept = this.states.get(section);
    const scheme = activeProfile(this.book)?.noteNumbering?.trim();
    if (!kept || (scheme !== "continuous" && scheme !== "per_chapter")) return null;
    if (kept.signs?.before !== kept.before || kept.signs.scheme !== scheme || kept.signs.noted !== this.notedCitations) {
      kept.signs = { before: kept.before, scheme, noted: this.notedCitations,
        count: this.otherChaptersNoteNumbers("Footnote", section)?.scheme ?? null };
    }
    return kept.signs.count;
  }

  // A section's editor was made anew from its blocks (or the section left the book): a chapter
  // shared live starts its guests again from it.
  chapterReset(section) {
    if (!this.liveShare) return;
    const inBook = flatten(this.book.sections).some((e) => e.section === section);
    this.liveShare.chapterReset(section, inBook ? this.keptFor(section) : null);
  }

  // The text set as the book's design sets it (after the design was chosen or changed, too).
  designChanged() {
    applyPageLook(this.editorPlace.closest(".editor-pane") ?? this.editorPlace, this.book, this.current);
    // A sign-marked note shows the number a newly chosen "Footnote numbers" gives it, or its sign.
    if (this.view) this.view.updateState(this.view.state);
    this.liveShare?.recount?.();  // and a guest's, in the chapter shared live
  }

  drawHead() {
    const s = this.current;
    const heading = s ? sectionHeading(s) : "";
    this.titleBox.replaceChildren(s ? el("h2", { id: "chapter-title" }, heading) : "");
    document.body.dataset.chapter = heading;  // what the room shows, for whoever drives the window
  }

  // A long chapter as it is: the records around the editor's window, and the editor's state.
  chapterNow(kept, state = kept.state) {
    return { before: kept.before, doc: state.doc, selection: state.selection, after: kept.after,
      comments: commentsNow(this, state) };
  }

  // Keeps `state`, which `tr` made in `section`'s editor, with a long chapter's undo and its
  // records around the window (a note's numbers beyond it, see numberBeyond) moved in the same
  // step; the later chapters follow its notes. Answers whether the step was an edit.
  keepStep(section, kept, tr, state, transactions = [tr]) {
    // A window's move and the identifiers a flush wrote into the nodes are not edits.
    const edited = tr.docChanged && !tr.getMeta(windowMeta) && !tr.getMeta(idsMeta);
    const own = kept.history && edited && !tr.getMeta(historyMeta);
    if (own) kept.history.record(this.chapterNow(kept, kept.state), tr.time);
    const was = kept.state.doc;
    kept.state = state;
    // The records as the last step that set them (`tr`, or one the editor's plugins added) left them.
    const beyond = transactions.map((t) => t.getMeta(beyondMeta)).filter(Boolean).at(-1);
    if (beyond) Object.assign(kept, beyond);
    // A long chapter: the notes whose calls or cards the step took, beyond the window.
    if (own) {
      Object.assign(kept, notesBeyondWindow(was, state.doc, kept));
      Object.assign(kept, typedBeyondWindow(was, state.doc, kept));
      if (section === this.current) this.scroller?.sizeSpacers();
    }
    if (edited) this.followLaterNotes(section, kept);
    return edited;
  }


  // Undo (-1) and redo (1) in a long chapter: the chapter goes back whole to a kept state, with
  // the window where it was then.
  undoInChapter(step) {
    const kept = this.current && this.states.get(this.current);
    if (!this.view || !kept?.history) return false;
    const now = this.chapterNow(kept);
    const chapter = step < 0 ? kept.history.undo(now) : kept.history.redo(now);
    if (!chapter) return false;
    // Marked by its way: the card typed in puts its caret where an undo or a redo does (card.js).
    const tr = restoreTransaction(this.view.state, chapter).setMeta(historyMeta, step < 0 ? "undo" : "redo");
    // A note put back that stands by now in another chapter comes back under a new identifier.
    Object.assign(kept, putBackUnderNewIds(now, chapter, tr, otherChaptersBlocks(this, this.current)));
    this.scroller?.sizeSpacers();
    this.view.dispatch(restoreComments(this, this.current, now, chapter, tr));
    return true;
  }

  // Writes a chapter's document (the open one unless told another) into the book when it changed
  // since the last time (with the blocks outside the editor's window around it).
  flush(section = this.current) {
    const kept = section && this.states.get(section);
    if (!kept || kept.state.doc === kept.flushed) return;
    const windowed = kept.before.length || kept.after.length;
    const inWindow = windowed ? blocksFromDoc(kept.state.doc) : blocksFromDoc(kept.state.doc, kept.hadBlocks);
    const nodes = windowed ? [...kept.before, ...inWindow, ...kept.after] : inWindow;
    // The nodes hold the identifiers given now, so the next flush gives them the same.
    const held = keepIdentifiers(kept.state, inWindow);
    if (held) {
      if (section === this.current && this.view) this.view.dispatch(held);
      else kept.state = kept.state.apply(held);
    }
    followComments(this, section, kept, inWindow);
    kept.flushed = kept.state.doc;
    // Numbers shown by the chosen scheme are stored with an edit only: a long chapter's window
    // moved on, or an edit taken back, leaves the stored blocks as they were.
    if (kept.shown && JSON.stringify(nodes) === JSON.stringify(kept.shown)) return;
    kept.shown = null;
    section.nodes = nodes;
  }

  command(cmd) {
    if (!this.view) return;
    cmd(this.view.state, this.view.dispatch);
    this.view.focus();
  }

  async link() {
    if (!this.view || this.view.state.selection.empty) return this.status("Select the words to link first.");
    const href = await askText({ title: "Link the words", label: "Link address", okLabel: "Link" });
    if (href === null) return this.view?.focus();
    this.command(href ? toggleMark(schema.marks.link, { href }) : (state, dispatch) => {
      const { from, to } = state.selection;
      dispatch(state.tr.removeMark(from, to, schema.marks.link));
      return true;
    });
  }

  insertBlock(kind) {
    if (!this.view) return;
    if (kind === "Footnote" || kind === "Endnote") return this.insertNote(kind);
    const block = newBlock(kind, newId());
    const node = proseKinds.has(kind) ? docFromBlocks([block]).firstChild : schema.nodes.card.create({ block });
    const { state } = this.view;
    const $pos = state.selection.$to;
    const at = $pos.depth > 0 ? $pos.after(1) : state.selection.to;
    const tr = state.tr.insert(at, node);
    if (node.isTextblock) tr.setSelection(TextSelection.create(tr.doc, at + 1));
    this.view.dispatch(tr.scrollIntoView());
    this.view.focus();
    // Into the block just made, wherever other cards of its kind stand.
    if (!node.isTextblock) this.view.nodeDOM(at)?.querySelector("input, textarea, select, .picture-field button")?.focus();
  }

  // A note is placed where the cursor is: its numbered mark in the text (one step with the note,
  // so one undo takes both away), the note itself after the paragraph, ready for its words. A
  // footnote without a mark would print in the body instead of at the page's foot; an endnote
  // without one would leave the reader nothing in the sentence to follow to it.
  insertFootnote() { return this.insertNote("Footnote"); }
  insertEndnote() { return this.insertNote("Endnote"); }

  // The numbers of the notes of `kind` in the chapters before `section` (the open one unless told
  // another) and after it, each chapter as it stands now (one left with unsaved words included),
  // and, when `section` is shown in a long chapter's window, its blocks before and after it.
  otherChaptersNoteNumbers(kind, section = this.current, around = this.states.get(section)) {
    const sections = flatten(this.book.sections).map((e) => e.section).filter((s) => s.nodes);
    const at = sections.indexOf(section);
    if (at < 0) return null;
    const numbers = (s) => {
      if (s !== section) this.flush(s);
      return storedNoteNumbers(s.nodes, kind);
    };
    // A long chapter's count reaches through its blocks after the window too (`around`: its
    // records around the window, as a step leaves them).
    const book = { before: sections.slice(0, at).map(numbers), after: sections.slice(at + 1).map(numbers),
      through: notesThrough(this, kind), ahead: around?.before ?? [], beyond: around?.after ?? [] };
    // Under a chosen "Footnote numbers" the chapter counts from where print's count reaches it.
    // The count reaches the window of a long chapter after the chapter's blocks before it, and a
    // call to a note numbered earlier in the book takes no number again.
    const scheme = activeProfile(this.book)?.noteNumbering?.trim();
    if (kind === "Footnote" && (scheme === "continuous" || scheme === "per_chapter")) {
      const windowed = { section, before: around?.before ?? [] };
      schemeNoteNumbers(this.book.sections, kind, scheme, this.notedCitations, windowed);
      // The marks of the notes beyond a long chapter's window are known to print as the others'.
      const markers = new Map([...windowed.markers, ...(around?.after ?? []).filter((b) => b.kind === kind).map((b) => [b.id, b.marker ?? ""])]);
      // A sign-marked note in a later chapter holds a number of print's count the stored numbers do not show.
      const signsAfter = sections.slice(at + 1).some((s) => s.nodes.some((b) => b.kind === kind && !/^\d+$/.test(b.marker?.trim() ?? "")));
      if ("start" in windowed) book.scheme = { start: windowed.start, seen: windowed.seen, noted: this.notedCitations, markers, signsAfter };
    }
    return book;
  }

  // After a change in the open chapter: each note that took its number from the later chapters
  // has them move up while it stands in the chapter and back once it is gone (its step undone,
  // its card removed). How far they move is worked out from the numbers as they stand, never from
  // those at the note's adding, which a note added or gone since in an earlier chapter has made
  // stale: back only down to one past the highest number this chapter and those before it hold,
  // up only as far as clears it, so no number is held twice.
  followLaterNotes(section, kept) {
    const sections = flatten(this.book.sections).map((e) => e.section).filter((s) => s.nodes);
    const at = sections.indexOf(section);
    if (at < 0) return;
    const blocks = [...kept.before, ...topRecords(kept.state.doc), ...kept.after];
    const ids = new Set(blocks.map((b) => b.id));
    // A numbered note taken away (its card removed, its paragraph cut) is followed as an added
    // one is: the later chapters move back while it is gone, when they ran straight on from it,
    // and clear it again should an undo put it back.
    const had = kept.notes ?? numberedNotes(section.nodes);
    kept.notes = numberedNotes(blocks);
    // Under "continuous" a note marked by a sign takes a number in print's count: one taken away
    // is followed as a numbered one is.
    const signs = activeProfile(this.book)?.noteNumbering?.trim() === "continuous";
    const hadSigns = kept.signedNotes ?? (signs ? signedNotes(section.nodes) : new Map());
    kept.signedNotes = signs ? signedNotes(blocks) : new Map();
    if (!this.laterNotes.has(section)) this.laterNotes.set(section, []);
    const shifts = this.laterNotes.get(section);
    const later = sections.slice(at + 1);
    // The notes of `kind` taken out of chapter `s` that its undo may put back, with the numbers
    // they would hold now: a chapter whose notes are all cut still moves with the others, or
    // its undo would put them back on numbers the book has moved away from.
    const gone = (s, kind) => {
      const kept = this.states.get(s);
      return kept ? (this.laterNotes.get(s) ?? []).filter((n) => n.removed && n.kind === kind && !kept.notes?.has(n.id) && !kept.signedNotes?.has(n.id)) : [];
    };
    // Under "continuous" the count print has reached before the later chapters' note numbered
    // `low` (their lowest), its sign-marked notes and citation notes counted too; where that note
    // is not in the book (cut, to come back with an undo), the count before the chapter it was cut
    // from. Null for a count of the numbers alone.
    const printedBefore = (kind, low) => {
      if (!signs || kind !== "Footnote") return null;
      this.flush(section);
      const count = schemeNoteNumbers(sections, kind, "continuous", this.notedCitations);
      for (const s of later) {
        const note = s.nodes.find((b) => b.kind === kind && b.marker?.trim() === String(low));
        if (note && count.has(note.id)) return count.get(note.id) - 1;
      }
      const from = later.find((s) => gone(s, kind).some((n) => n.number === low));
      return schemeNoteNumbers(sections.slice(0, from ? sections.indexOf(from) : at + 1), kind, "continuous", this.notedCitations).size;
    };
    // The notes of print's count this step took out of the chapter.
    const goneNow = [...had, ...hadSigns].filter(([id, n]) => n.kind === "Footnote" && !ids.has(id)).length;
    // A note an undo or redo put back under a new identifier (its passage pasted into another
    // chapter meanwhile) is still the note this chapter followed, under whichever identifier the
    // put-back state held it: the later chapters clear it again.
    for (const [old, id] of notesPutBackAs(kept.state)) {
      const shift = shifts.find((s) => s.id === old) ?? shifts.find((s) => s.was?.includes(old));
      if (shift) [shift.was, shift.id] = [[...(shift.was ?? []), shift.id], id];
    }
    for (const [id, { kind, number }] of [...had, ...hadSigns]) {
      if (ids.has(id)) continue;
      const known = shifts.find((s) => s.id === id);
      if (known) {
        known.number = number;  // taken out again: the number it left on
        continue;
      }
      const own = [...had.values()].filter((n) => n.kind === kind).map((n) => n.number);
      const chapters = sections.map((s) => (s === section ? own : (this.flush(s), storedNoteNumbers(s.nodes, kind))));
      const through = notesThrough(this, kind);
      if (through === false) continue;
      if (!through && !numberedThroughTheBook(chapters)) continue;
      notesThrough(this, kind, true);
      const next = chapters.slice(at + 1).flat();
      // Under "continuous" they ran straight on when their lowest stood where print's count, with
      // the notes just taken out still in it, put it.
      const printed = next.length ? printedBefore(kind, Math.min(...next)) : null;
      const straight = !next.length || Math.min(...next) === (printed === null ? Math.max(...chapters.slice(0, at + 1).flat()) : printed + goneNow) + 1;
      shifts.push({ id, kind, moved: straight, removed: true, number, sign: hadSigns.has(id) });
    }
    const move = (list, kind, by) => {
      for (const s of list) {
        const nodes = shiftNoteNumbers(s.nodes, kind, 0, by);
        const cut = gone(s, kind);
        // A chapter opened before keeps its editor, and with it its undo.
        const kept = this.states.get(s);
        if (nodes === s.nodes && !cut.length) {
          // No number of its own moves, but its undo learns how far the count moved: a note its
          // redo puts back (added there, then undone) takes the number the count gives it now.
          if (kept) {
            shiftKeptNotes(kept, kind, by);
            if (s === this.current) this.view?.updateState?.(kept.state);
          }
          continue;
        }
        for (const note of cut) note.number += by;
        if (kept) {
          shiftKeptNotes(kept, kind, by);
          // The numbers it holds now, which its own next step starts from: kept from before the
          // move, a note it then took away would be followed from a number no longer its.
          const blocks = [...kept.before, ...topRecords(kept.state.doc), ...kept.after];
          kept.notes = numberedNotes(blocks);
          if (kept.signedNotes?.size) kept.signedNotes = signedNotes(blocks);
          if (s === this.current) this.view?.updateState?.(kept.state);
          this.flush(s);
        } else {
          s.nodes = nodes;
        }
        this.chapterReset(s);
      }
    };
    const numbers = (list, kind) => list.flatMap((s) => storedNoteNumbers(s.nodes, kind));
    // A sign-marked note cut holds no stored number: put back, it moves none.
    const withCut = (list, kind) => [...numbers(list, kind), ...list.flatMap((s) => gone(s, kind).filter((n) => !n.sign).map((n) => n.number))];
    // The later chapters' numbers of `kind` all moved by the gap (from the highest held here and
    // before to the lowest after) made `want`: 1 when they run straight on. Whether they then do.
    const follow = (kind, want) => {
      this.flush(section);
      for (const s of later) this.flush(s);
      const held = numbers(sections.slice(0, at + 1), kind), after = withCut(later, kind);
      if (!after.length) return true;
      // Measured from the later chapters' lowest number in the book when they hold one: a note cut
      // and kept for its undo holds no number print counts, and one an earlier chapter's step has
      // since passed (an added note moving no stored number) would make the gap look closed.
      const inBook = numbers(later, kind);
      const low = Math.min(...(inBook.length ? inBook : after));
      const printed = printedBefore(kind, low);
      const gap = low - (printed ?? (held.length ? Math.max(...held) : 0));
      const by = want(gap);
      if (by) move(later, kind, by);
      return gap + by === 1;
    };
    // A note an undo puts back may hold a number an earlier chapter took while it was gone: this
    // chapter then moves on past the earlier ones, and the later chapters with it.
    const clearEarlier = (kind) => {
      this.flush(section);
      const earlier = numbers(sections.slice(0, at), kind), own = numbers([section], kind);
      if (!earlier.length || !own.length) return;
      // Under "continuous" on past print's count of the earlier chapters, their sign-marked notes in it.
      const printed = signs && kind === "Footnote" ? schemeNoteNumbers(sections.slice(0, at), kind, "continuous", this.notedCitations).size : null;
      const by = (printed ?? Math.max(...earlier)) + 1 - Math.min(...own);
      if (by > 0) move(sections.slice(at), kind, by);
    };
    for (const shift of [...shifts].reverse()) {
      if (!shift.moved || ids.has(shift.id)) continue;
      shift.moved = false;
      follow(shift.kind, (gap) => (gap > 1 ? -1 : 0));
    }
    for (const shift of shifts) {
      if (shift.moved || !ids.has(shift.id)) continue;
      clearEarlier(shift.kind);
      const straight = follow(shift.kind, (gap) => (gap < 1 ? 1 - gap : 0));
      // A note put back moves the later chapters back when gone again only if they run on from it.
      shift.moved = shift.removed ? straight : true;
    }
  }

  // A note's card removed from `section` (`block`, with its calls, out of the document `before`):
  // the notes after it numbered down on `tr`, in the window and, in a long chapter, beyond it (its
  // calls there taken first, so that the count is print's); the later chapters follow it as they
  // follow a note taken away (followLaterNotes).
  notesRemoved(section, tr, before, block) {
    const kept = this.states.get(section);
    const long = kept && (kept.before.length || kept.after.length);
    const around = long ? notesBeyondWindow(before, tr.doc, kept) : kept;
    if (long) tr.setMeta(beyondMeta, around);
    const book = this.otherChaptersNoteNumbers(block.kind, section, around);
    numberAfterRemoval(tr, before, block, book);
    // With no numbered note left before them, the notes after the window are counted as a short
    // chapter counts its own: from the lowest number among them and the removed one (from 1 when
    // each chapter counts from 1), so that an out-of-order number of the author's moves none.
    const marker = block.marker?.trim() ?? "";
    const from = !/^\d+$/.test(marker) ? null : book?.through === false ? 1
      : Math.min(Number(marker), ...storedNoteNumbers(around?.after, block.kind));
    numberBeyond(this, tr, block.kind, section, from);
    return tr;
  }

  // A paste that brought notes (a cut passage's calls and cards): numbered as notes added where
  // they land, in this chapter or another; in a book numbered through, the later chapters move
  // clear of them and back should the paste be undone, as for a note inserted. `section`: the
  // chapter `tr` changes, the open one unless told another (a guest's paste in a shared chapter).
  placePastedNotes(tr, before, cards, kinds, section = this.current) {
    const books = Object.fromEntries([...kinds].map((kind) => [kind, this.otherChaptersNoteNumbers(kind, section)]));
    const through = placePastedNotes(tr, before, cards, kinds, books);
    for (const kind of kinds) numberBeyond(this, tr, kind, section);
    if (!this.laterNotes.has(section)) this.laterNotes.set(section, []);
    const shifts = this.laterNotes.get(section);
    const had = new Set(numberedNotes(topRecords(before)).keys());
    for (const [id, { kind }] of numberedNotes(topRecords(tr.doc))) {
      if (had.has(id) || !through.has(kind) || shifts.some((s) => s.id === id)) continue;
      notesThrough(this, kind, true);
      shifts.push({ id, kind, moved: false });
    }
    return tr;
  }

  insertNote(kind) {
    if (!this.view) return;
    const { state } = this.view;
    const $at = state.selection.$to;
    if ($at.depth < 1 || !$at.parent.isTextblock) {
      this.status(`Put the cursor in the text where the note's mark goes, then insert the ${kind.toLowerCase()}.`);
      return this.view.focus();
    }
    // A section still on its way may hold the number the note would take or one that moves with
    // it: the note is placed once the whole book is here (a moment after it opens).
    if (this.pending.size) {
      const section = this.current;
      this.status("The note is placed once the whole book is read…");
      return this.whole.then((whole) => {
        if (!whole) return this.status("The note was not placed: the rest of the book could not be read.", "bad");
        if (this.current === section) return this.insertNote(kind);
        this.status("The note was not placed: another chapter was opened before the book was read.", "bad");
      });
    }
    // Numbered by its place among the chapter's notes of its kind, those after it moving up one.
    const block = newBlock(kind, newId()), book = this.otherChaptersNoteNumbers(kind);
    const freed = book && freedNoteNumber(state.doc, kind, book);
    // The later chapters' numbers move up with the step that adds it and back with its undo.
    if (freed !== null) {
      notesThrough(this, kind, true);
      if (!this.laterNotes.has(this.current)) this.laterNotes.set(this.current, []);
      this.laterNotes.get(this.current).push({ id: block.id, kind, moved: false });
    }
    const tr = insertNumberedNote(state, $at, block, book);
    numberBeyond(this, tr, kind);
    const at = tr.mapping.map($at.after(1), -1);  // before the card, not after it
    this.view.dispatch(tr.scrollIntoView());
    this.view.nodeDOM(at)?.querySelector("textarea")?.focus();
  }

  async choosePicture() {
    if (this.refusesEdit()) return null;
    const path = await sorvel.invoke("plugin:dialog|open", { options: { title: "Choose a picture",
      filters: [{ name: "Pictures", extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg"] }] } }).catch((e) => { this.status(refusalWords(e), "bad"); return null; });
    // The book may have stopped taking edits while the dialog was open: it is asked again.
    if (!path || this.refusesEdit()) return null;
    try {
      // The back end copies the file into the book's assets folder and answers its stored name.
      const filename = await sorvel.invoke("import_asset", { projectPath: this.path, sourcePath: path });
      const extension = filename.split(".").pop().toLowerCase();
      const mimeType = { jpg: "image/jpeg", jpeg: "image/jpeg", svg: "image/svg+xml" }[extension] || `image/${extension}`;
      if (this.refusesEdit()) return null;
      const asset = { id: newId(), filename, mimeType };
      this.book.assets.push(asset);
      this.changed();
      return asset.id;
    } catch (error) {
      this.status(refusalWords(error), "bad");
    }
    return null;
  }

  // The name of the picture's file, as the author chose it; null for an identifier the book does
  // not hold.
  pictureName(assetId) {
    const asset = assetId && this.book.assets?.find((a) => a.id === assetId);
    return asset?.filename ?? null;
  }

  // A picture of the book's assets folder as the window shows it (the asset scheme serves that
  // folder once the book is open); null for an identifier the book does not hold.
  pictureUrl(assetId) {
    const asset = assetId && this.book.assets?.find((a) => a.id === assetId);
    if (!asset?.filename) return null;
    const path = `${this.path}/${this.manifest.assetsDir || "assets"}/${asset.filename}`;
    return `asset://localhost${path.split("/").map(encodeURIComponent).join("/")}`;
  }

  // ---- inspector and book details ----

  drawInspector() {
    const s = this.current;
    const parts = [el("h2", {}, "Inspector")];
    if (s) {
      parts.push(el("h3", {}, sectionLabel(s)));
      parts.push(kindControl(s, (kind) => this.changeSectionKind(s, kind)));
      parts.push(buildForm(sectionFields[s.kind] || [], s, (next) => {
        if (this.refusesEdit()) return false;  // the field shows the section as it is kept, in place
        const renumber = next.numbered !== s.numbered;
        for (const key of Object.keys(s)) if (!(key in next)) delete s[key];
        Object.assign(s, next);
        if (renumber && numberChapters(this.book)) this.drawBinder();
        this.designChanged();
        this.changed();
        this.redrawBinderItem(s);
        this.drawHead();
      }));
    }
    this.blockBox = el("div", { class: "block-inspector" });
    this.inspected = null;  // the new box shows the selected block anew
    parts.push(this.blockBox);
    this.inspector.replaceChildren(...parts);
    this.drawBlockInspector();
  }

  // The selected block's own settings (a paragraph's alignment and spacing, a heading's level).
  drawBlockInspector() {
    if (!this.blockBox || !this.view) return;
    const { $from } = this.view.state.selection;
    const depth = $from.depth >= 1 ? 1 : 0;
    const node = depth ? $from.node(1) : this.view.state.selection.node;
    // Typing changes the node but not the block it stands for: the form stays as it is.
    const which = node && (node.attrs.src || node.attrs.block || node);
    if (!node || which === this.inspected) return;
    this.inspected = which;
    const pos = depth ? $from.before(1) : this.view.state.selection.from;
    if (node.type.name === "card") return this.drawCardInspector(node.attrs.block, pos);
    if (!("src" in node.type.attrs)) return this.blockBox.replaceChildren();
    const block = blocksFromDoc(this.view.state.doc.type.create(null, [node]))[0];
    const fields = blockKinds[block.kind].filter((f) => !["runs", "text", "optruns"].includes(f.type));
    this.blockBox.replaceChildren(el("h3", {}, kindLabel(block.kind)),
      buildForm(fields, block, (next) => {
        if (this.refusesEdit()) return false;  // the field shows the block as it is kept, in place
        this.inspected = next;  // the form stays as it is while it is typed into
        const attrs = { ...node.attrs, src: next };
        if (node.type.name === "heading") attrs.level = next.level ?? node.attrs.level;
        this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, null, attrs));
      }, undefined, [idLine(block.id)]));
  }

  // A selected card's look: its presentation, the type styles of its parts, its redacted ranges.
  drawCardInspector(block, pos) {
    const fields = blockKinds[block.kind]?.filter((f) => f.style) || [];
    if (!fields.length) return this.blockBox.replaceChildren();
    this.blockBox.replaceChildren(el("h3", {}, kindLabel(block.kind)),
      buildForm(fields, block, (next, redraw) => {
        if (this.refusesEdit()) return false;  // the field shows the card as it is kept, in place
        this.inspected = next;
        const tr = this.view.state.tr.setNodeMarkup(pos, null, { block: next });
        this.view.dispatch(tr.setSelection(NodeSelection.create(tr.doc, pos)));
        if (redraw) {
          this.inspected = null;
          this.drawBlockInspector();
        }
      }, undefined, [idLine(block.id)]));
  }

  // The front cover: the picture every export that carries a cover uses (the EPUB's cover, the
  // print's cover wrap), chosen from a file or taken away.
  coverChoice(meta) {
    const box = el("section", { class: "details-cover", "aria-label": "Cover" });
    const draw = () => {
      const url = this.pictureUrl(meta.coverImageAssetId);
      const choose = el("button", { type: "button", id: "details-cover-choose", onclick: async () => {
        const id = await this.choosePicture();
        if (!id || this.refusesEdit()) return;
        meta.coverImageAssetId = id;
        this.changed();
        draw();
      } }, url ? "Change the cover…" : "Choose a cover picture…");
      const remove = url ? el("button", { type: "button", id: "details-cover-remove", onclick: () => {
        if (this.refusesEdit()) return;
        delete meta.coverImageAssetId;
        this.changed();
        draw();
      } }, "No cover") : null;
      box.replaceChildren(el("h3", {}, "Cover"),
        url ? el("img", { src: url, alt: "The book's cover", class: "details-cover-picture",
          // Whether the picture could be shown, for whoever drives the window.
          onload: () => { document.body.dataset.bookCover = "shown"; },
          onerror: () => { document.body.dataset.bookCover = "not shown"; } })
          : el("p", { class: "hint" }, "This book has no cover yet. The EPUB and the print's cover wrap use the picture chosen here."),
        el("p", {}, choose, remove ? " " : null, remove));
      document.body.dataset.bookCover = meta.coverImageAssetId ? "chosen" : "none";
    };
    draw();
    return box;
  }

  showDetails() {
    const meta = this.book.metadata;
    const dialog = el("dialog", { class: "details", "aria-label": "Book details" });
    const form = buildForm(metadataFields, meta, (next) => {
      if (this.refusesEdit()) return false;  // the field shows the details as they are kept, in place
      for (const key of Object.keys(meta)) if (!(key in next)) delete meta[key];
      Object.assign(meta, next);
      this.changed();
    });
    dialog.append(el("h2", {}, "Book details"), this.coverChoice(meta), form,
      el("button", { type: "button", onclick: () => dialog.close() }, "Done"));
    dialog.addEventListener("close", () => {
      dialog.remove();
      this.host.querySelector("#book-title").textContent = meta.title || this.manifest.name;
      this.host.querySelector(".room").dir = this.dir;
      if (this.view) this.view.dom.dir = this.dir;
    });
    this.host.append(dialog);
    dialog.showModal();
    dialog.querySelector("input")?.focus();
  }

  // ---- saving ----

  changed() {
    this.changes++;
    this.designOffer.refresh();
    this.edits = (this.edits || 0) + 1;  // never goes back: a change after a "Replace all" ends its undo
    this.tellDock();
    this.showSaved();
    this.showWords();
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.save(false), kAutosaveMs);
  }

  // Whether the book takes edits: not once it is being left, nor while the book on disk is being
  // replaced (another draft, a snapshot put back) until it is drawn again.
  takesEdits() { return !this.leaving && !this.replacing; }

  // An edit asked for outside the text (in the binder, the inspector, the book's details) while
  // the book takes none: the control does nothing and the room says why, as the text does, so
  // that nothing is dropped unsaid when the book is left. Answers whether it was refused.
  refusesEdit() {
    if (this.takesEdits()) return false;
    this.editsRefused();
    return true;
  }

  editsRefused() {
    this.status(this.replacing && this.unreadable ? "The book could not be read again from disk: what you type now is not kept."
      + " Go back to the shelf and open the book again to go on."
      : this.replacing ? "The book is being read anew from disk: what you type now is not kept."
      : "The book is being closed: what you type now is not kept.", "bad");
  }

  // From `replacingBook(true)` until `replacingBook(false)` or the book drawn again, the book on disk is being replaced:
  // the room takes no edits and saves nothing of what it shows, which is no longer the book.
  replacingBook(yes) {
    this.replacing = yes;
    this.view?.setProps?.({ editable: () => this.takesEdits() });
    if (!yes && this.takesEdits()) this.liveShare?.takesEditsAgain?.();  // guests' batches turned down meanwhile come again
  }

  // Saves the book; `always` saves even with nothing changed (Ctrl+S). Resolves true when the
  // book on disk holds everything written so far.
  async save(always) {
    clearTimeout(this.timer);
    if (this.replacing) return true;  // what the room shows is no longer the book: nothing of it is written
    // One save at a time: a second waits for the first, then saves what is left.
    while (this.saving) await this.saving;
    this.saving = this.saveNow(always);
    try {
      return await this.saving;
    } finally {
      this.saving = null;
    }
  }

  async saveNow(always) {
    this.flush();
    if (!this.changes && !always) {
      const refused = this.placesError;
      await storeCommentMoves(this);
      if (refused && !this.placesError) this.showSaved();  // the places' failure said no more
      return true;
    }
    // A book is saved whole: the sections still on their way are waited for.
    if (this.pending.size) {
      this.status("Reading the rest of the book before saving…");
      if (!(await this.whole)) {
        this.lastError = this.pending.error;
        this.showSaved();
        document.body.dataset.saved = "refused";
        return false;
      }
      this.flush();
    }
    const pending = this.changes, book = this.book;
    if (pending) this.book.updatedAt = new Date().toISOString().replace(/\.\d+Z$/, "Z");
    this.status("Saving…");
    const ok = await sorvel.invoke("save_book", { path: this.path, book: this.book }).then(() => {
      // The count is taken off only while the room holds the book saved: one drawn anew meanwhile
      // (a reopen) counts its own edits from none.
      if (this.book === book) this.changes -= pending;
      this.lastError = "";
      return true;
    }, (error) => {
      this.lastError = refusalWords(error);
      return false;
    });
    if (ok) await storeCommentMoves(this);
    this.showSaved();
    document.body.dataset.saved = ok ? "saved" : "refused";
    if (ok) this.recordWriting();
    return ok;
  }

  showSaved() {
    const [said, kind] = this.lastError ? [`Not saved: ${this.lastError}`, "bad"]
      : this.changes ? ["Unsaved changes", "info"] : this.placesError ? [this.placesError, "bad"] : ["Saved", "ok"];
    if (this.statusSaved.textContent !== said) this.offer(null);
    this.setText(this.statusSaved, said, kind);
    const title = `${this.changes ? "• " : ""}${this.book.metadata.title || this.manifest.name} — Sorvel${this.timingText()}`;
    if (!this.ready || (this.timing && this.timing.keys.length % 20 !== 0)) return;
    if (document.title !== title) showDocumentTitle(title, { dirty: Boolean(this.changes), path: this.path });
  }

  // Saves first, so that the PDF is typeset from what the author sees; then offers to open the
  // file in the system's viewer (opening it unasked takes the author out of the window).
  async exportPrintPdf() {
    if (this.exporting) return;
    if (!(this.book.styleProfiles ?? []).length) {
      this.status("This book has no design yet. Choose one first: the print PDF is set in it.", "bad");
      const design = this.panels.find((p) => p.title === "Design");
      if (design) this.showPanel(design);
      return;
    }
    if (!(await this.save(false))) return;
    const name = (this.book.metadata.title || this.manifest.name || "book").replace(/[\\/:*?"<>|]/g, " ").trim();
    const folder = `${this.path}/${(this.manifest.exportsDir || "exports/").replace(/\/+$/, "")}`;
    const outputPath = await sorvel.invoke("plugin:dialog|save", { options: { title: "Export the print PDF",
      defaultPath: `${folder}/${name}.pdf`, filters: [{ name: "PDF", extensions: ["pdf"] }] } })
      .catch((e) => { this.status(refusalWords(e), "bad"); return null; });
    if (!outputPath) return;
    this.exporting = true;
    this.status("Typesetting the book for print…");
    try {
      await sorvel.invoke("export_pdf", { projectPath: this.path, outputPath });
      this.status(`Print PDF saved: ${placeWords(outputPath)}.`, "ok", { label: "Open", run: () =>
        sorvel.invoke("plugin:shell|open", { path: outputPath }).catch((error) =>
          this.status(refusalWords(error, `“${fileName(outputPath)}” could not be opened`), "bad")) });
    } catch (error) {
      // A refusal the system gave a reason for is said in words of its own.
      const words = refusalWords(error);
      this.status(words.startsWith("The PDF could not be written") ? words : `The print PDF was not made: ${words}`, "bad");
    } finally {
      this.exporting = false;
    }
  }

  status(text, kind = "info", action = null) {
    this.statusSaved.textContent = text;
    this.statusSaved.className = kind;
    this.offer(action);
  }

  offer(action) {
    this.statusAction.hidden = !action;
    this.statusAction.textContent = action?.label ?? "";
    this.statusAction.onclick = action ? () => action.run() : null;
  }

  // Writes a text only when it differs: even an equal text costs the page a new layout.
  setText(node, text, className) {
    if (node.textContent !== text) node.textContent = text;
    if (className !== undefined && node.className !== className) node.className = className;
  }

  // The window is closing: save first; when the save fails, the author decides.
  async exitRequested() {
    if (await this.save(false)) {
      await this.endDeskSession();
      return sorvel.invoke("confirm_app_exit", {});
    }
    const question = `Your latest changes could not be saved: ${this.lastError} Close Sorvel anyway and lose them?`;
    const leave = await sorvel.invoke("plugin:dialog|message", { title: "Unsaved changes", message: question,
      kind: "warning", okLabel: "Close without saving", cancelLabel: "Keep writing" }).catch(() => askYesNo({
        title: "Unsaved changes", message: question, kind: "warning", okLabel: "Close without saving", cancelLabel: "Keep writing" }));
    return sorvel.invoke(leave ? "confirm_app_exit" : "cancel_app_exit", {});
  }

  // Another draft was opened: the room shows the book file again, with nothing of the old draft
  // left to save. `stay`: on the section it showed. Answers the words of what was lost ("" for none).
  async reopen(stay = false) {
    const sectionId = stay ? this.current?.id : null;
    // Nothing of the old content is saved over the book now on disk; a read that fails keeps it so
    // (the room is left, or the book opened again, to go on).
    this.replacingBook(true);
    await this.liveShare?.roomClosing?.();  // the shared chapter is read anew: its sharing ends
    let opened;
    try {
      opened = await sorvel.invoke("open_project", { path: this.path, outline: true });
    } catch (error) {
      // Whoever asked, the room now shows what is no longer the book, until it is read again.
      this.unreadable = true;
      throw error;
    }
    if (this.left) return;  // the book was left meanwhile ("← Shelf"): the room is not drawn again
    const lost = this.changes > 0;  // edits made since the book on disk was replaced
    clearTimeout(this.timer);
    document.removeEventListener("keydown", this.keys, true);
    this.bar?.destroy();
    this.view?.destroy();
    this.view = null;
    this.replacing = false;
    this.unreadable = false;  // the book on disk is read: what the room shows now is the book
    this.start(opened, sectionId);
    if (!lost) return "";
    const words = "What was typed while the book was read anew from disk is not kept: the room shows the book as it now is.";
    this.status(words, "bad");
    return words;  // a panel that says what it opened says this with it
  }

  close() { return this.leave(() => this.onClose()); }

  // The book is saved and left, then `then` runs (the shelf shown, another book opened), once
  // however often it is asked for meanwhile: "← Shelf" while a panel's book waits for the save,
  // or a second close, does nothing more. A failed save keeps the room, to be left again later.
  async leave(then) {
    if (this.leaving) return;
    // From here the book takes no edits: the text, its cards, a chapter chosen meanwhile and a
    // guest's batches all turn them down (saying so), so the save holds all the room will have.
    this.leaving = true;
    this.view?.setProps?.({ editable: () => false });
    let left = false;
    try {
      // An edit that came in before the text stopped taking them is saved by a save again, a few
      // at most: nothing more can come, so the room never waits on a guest who keeps typing.
      // While the book on disk is being replaced, the room's edits are not the book's: none is saved.
      const unsaved = () => this.changes && !this.replacing;
      let saved, saves = 0;
      do saved = await this.save(false); while (saved && unsaved() && ++saves < 3);
      if (!saved || unsaved()) return;
      this.left = true;
      try {
        await this.leaveBook();
      } catch (error) {
        this.left = false;  // not left after all: the room takes edits again, and can be left later
        throw error;
      }
      left = true;
    } finally {
      this.leaving = left;
      if (!left) this.view?.setProps?.({ editable: () => this.takesEdits() });
      if (!left && this.takesEdits()) this.liveShare?.takesEditsAgain?.();  // guests' batches turned down meanwhile come again
    }
    then();
  }

  // The book is left, saved (back to the shelf, or another book opened from a panel): its sharing,
  // sessions and the room's listeners end with it.
  async leaveBook() {
    await this.liveShare?.roomClosing?.();  // a book shared live stops being shared when it closes
    this.endWritingSession();
    this.endDeskSession();
    await this.worldBeside?.leave();
    delete document.body.dataset.room;
    clearTimeout(this.timer);
    document.removeEventListener("keydown", this.keys, true);
    this.bar?.destroy();
    this.view?.destroy();
  }
}

// The panels, the word count and the benchmark's figures, each in a file of its own.
Object.assign(Room.prototype, acceptedEditMethods, panelMethods, wordCountMethods, timingMethods, textPlaceMethods, recordMethods);
