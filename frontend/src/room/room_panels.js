// The room's panels: a dialog over the room, or docked beside the text (a fourth column), each
// given the context it works through; and a citation a panel hands back, put at the cursor.
import { el } from "./form.js";
import { runKeys, schema } from "./editor/schema.js";
import { citationShown, notedCitations, restyleBlocks, restyleDoc } from "./marks/citation_marks.js";
import { flatten, hasText } from "./outline/outline.js";
import { keepEarlyKeys } from "../ui/early_keys.js";
import { slowStorageWords } from "../ui/refusal-words.js";

const sorvel = window.__SORVEL__;

// The records the room places in the apparatus from the text, each followed through undo: the
// map of those placed in this sitting, the run key that points at one, the apparatus list, the
// page data that tells their count, and the words of a failure.
const placedKinds = [
  { placed: "placedCitations", key: "citationRef", list: "citations", shown: "citationRecords", what: "citation records" },
  { placed: "placedIndexMarks", key: "indexRef", list: "indexMarks", shown: "indexRecords", what: "index marks" },
];

export const panelMethods = {
  showPanel(panel) {
    if (panel.docked) return this.toggleDock(panel);
    const dialog = el("dialog", { class: "panel", "aria-label": panel.title });
    const box = el("div", { class: "panel-body" });
    dialog.append(box, el("button", { type: "button", onclick: () => dialog.close() }, "Close"));
    dialog.addEventListener("close", () => {
      dialog.remove();
      // The close comes after the panel it opened may have drawn itself (`openPanel`).
      if (document.body.dataset.panel === panel.title) delete document.body.dataset.panel;
    });
    keepEarlyKeys(dialog);
    this.host.append(dialog);
    dialog.showModal();
    let unkept = "";  // what the last reopen lost, said with the panel's next word on the status line
    // The book written but not read again: said with the panel's next word, which tells what was written.
    let unread = "";
    const context = {
      invoke: sorvel.invoke, projectPath: this.path, room: this, book: this.book,
      save: () => this.save(false),              // resolves true once the book on disk is current
      currentSection: () => { this.flush(); return this.current; },
      insertSection: (section) => { dialog.close(); this.insertSection(section); },
      insertCitation: (citationId, text, how) => { dialog.close(); this.insertCitation(citationId, text, how); },
      reopen: async () => { unkept = (await this.reopen()) || ""; },  // shows the book as it now is on disk
      replacing: (yes) => this.replacingBook(yes),  // the book on disk is being replaced: nothing of the room's is saved
      // The panel writes the book on disk (`write`), then the room shows it as it now is. From the
      // write on, the room takes no edits and saves nothing of what it shows, so neither the
      // autosave nor "← Shelf" writes the old content over the panel's; a write that answers
      // undefined (refused) or throws wrote nothing, and the room takes edits again. A book written
      // that cannot be read again leaves the room as it is, saving nothing of what it shows (the
      // old content, which would undo the write), until the author leaves it and opens the book again
      // or a later write is read: a later write refused leaves it so.
      readAnew: async (write) => {
        const wasUnread = this.unreadable;
        this.replacingBook(true);
        let done;
        try {
          done = await write();
        } finally {
          if (done === undefined && !wasUnread) this.replacingBook(false);
        }
        if (done === undefined) return done;
        this.unreadable = false;
        try {
          await context.reopen();
        } catch (error) {
          this.unreadable = true;
          unread = `But the book could not be read again from disk: ${unreadWords(error)}`
            + " The room saves nothing of what it shows: go back to the shelf and open the book again to go on.";
        }
        return done;
      },
      takeAcceptedEdits: (patches) => this.takeAcceptedEdits(patches),  // edits the book on disk took, made in the text
      // An undoable edit, with the chapter's new title or subtitle (`heads`) when they changed; false: not made.
      takeChapterVersion: (sectionId, nodes, heads) => this.takeChapterVersion(sectionId, nodes, heads),
      backToText: () => { dialog.close(); this.view?.focus(); },
      status: (text, kind) => {
        const lost = unkept, failed = unread;
        unkept = unread = "";
        if (failed) {
          const words = `${text} ${failed}`;
          this.status(words, "bad");
          // The panel stays open over the room that was not drawn again: it says so too.
          if (dialog.isConnected) box.append(el("p", { class: "status bad", role: "alert" }, words));
        } else if (lost) this.status(`${text} ${lost}`, "bad");
        else this.status(text, kind);
      },
      goToText: (place) => {                     // closes the panel and selects a place of the text
        dialog.close();
        return this.goToText(place.sectionId, place.nodeId, place.runIndex, place.charOffset, place.length);
      },
      replaceText: (place, replacement) => this.replaceText(place, replacement),  // false when the text moved on
      changed: () => this.changed(),             // the panel changed the book (its design): saved like an edit
      openPanel: (title) => {                    // closes this panel and opens another by its title
        const other = this.panels.find((p) => p.title === title);
        if (!other) return;
        dialog.close();
        this.showPanel(other);
      },
      bookWords: () => this.bookWords,            // the open book's words, as the status line counts them
      designChanged: () => this.designChanged(),  // the book's design changed: the text is set anew
      openProject: async (other) => {           // saves, closes this book and opens another
        dialog.close();
        if (this.openOther) await this.leave(() => this.openOther(other));
      },
    };
    // `data-panel` names the panel once it has drawn itself and can take keys. Panels read the
    // whole book: they are drawn once every section is here.
    if (this.pending.size) box.append(el("p", { class: "status info" }, "Reading the rest of the book…"));
    this.whole.then((whole) => {
      if (!whole) throw new Error(this.pending.error);
      box.replaceChildren();
      return panel.mount(box, context);
    }).then(() => {
      if (dialog.isConnected) document.body.dataset.panel = panel.title;
    }, (e) => {
      box.append(el("p", { class: "status bad" }, String(e)));
    });
  },

  // A docked panel sits beside the text and stays open while the author types: it hears of every
  // change and of each section shown. Its key, or its button, closes it again.
  toggleDock(panel) {
    const same = this.dock?.panel === panel;
    if (this.dock) this.closeDock();
    if (same) return;
    const room = this.host.querySelector(".room");
    const box = el("aside", { class: "dock", "aria-label": panel.title });
    const listeners = new Set();
    this.dock = { panel, box, listeners };
    room.classList.add("docked");
    room.append(box);
    const owner = this;
    const context = {
      invoke: sorvel.invoke, projectPath: this.path, room: this,
      get book() { owner.flush(); return owner.book; },  // the book with the editor's latest text
      currentSection: () => { this.flush(); return this.current; },
      onChange: (listener) => listeners.add(listener),  // called with the open section after each edit and section shown
      close: () => { if (this.dock?.box === box) this.closeDock(); },
      designChanged: () => this.designChanged(),  // the book's design changed: the text is set anew
      status: (text) => this.status(text),
      openPanel: (title) => { const other = this.panels.find((p) => p.title === title); if (other) this.showPanel(other); },
    };
    if (this.pending.size) box.append(el("p", { class: "status info" }, "Reading the rest of the book…"));
    this.whole.then((whole) => {
      if (!whole) throw new Error(this.pending.error);
      if (this.dock?.box !== box) return;
      box.replaceChildren();
      return panel.mount(box, context);
    }).then(() => {
      if (this.dock?.box === box) document.body.dataset.dock = panel.title;
    }, (e) => {
      box.append(el("p", { class: "status bad" }, String(e)));
    });
  },

  closeDock() {
    const { box } = this.dock;
    this.dock.listeners.clear();
    this.dock = null;
    box.remove();
    this.host.querySelector(".room")?.classList.remove("docked");
    delete document.body.dataset.dock;
    this.view?.focus();
  },

  tellDock() {
    for (const listener of this.dock?.listeners ?? []) listener(this.current);
  },

  // A citation at the cursor: a mark that the exports set in the book's style (a note number
  // under notes, else the in-text citation, which the run shows as it reads now, a space apart from
  // the word before it), never the words of its note pasted into the sentence. The run carries the
  // citation's id, which the exports resolve.
  insertCitation(citationId, text, { record = null, noteStyle = false } = {}) {
    if (!this.view) return this.status("Open a chapter and put the cursor where the citation goes, then cite again.");
    if (this.refusesEdit()) return;  // nothing is put in the text, so nothing is said added
    const mark = schema.marks.extra.create({ keys: { citationRef: citationId } });
    const { state } = this.view;
    const { $from } = state.selection;
    const before = $from.parent.textBetween(Math.max(0, $from.parentOffset - 1), $from.parentOffset, "", " ");
    const shown = citationShown(noteStyle ? null : text, before);
    this.view.dispatch(state.tr.replaceSelectionWith(schema.text(shown, [mark]), false).scrollIntoView());
    if (record) (this.placedCitations ??= new Map()).set(citationId, { record, section: this.current, inText: true });
    if (noteStyle) (this.notedCitations ??= new Set()).add(citationId);
    this.view.focus();
    this.status("Citation added.");
    document.body.dataset.cited = String(Number(document.body.dataset.cited || 0) + 1);
  },

  // Which citations print sets as numbered notes, read from the book's apparatus: under a chosen
  // "Footnote numbers" the book's own notes are numbered among them, as print numbers them.
  readNotedCitations() {
    const projectPath = this.path;
    Promise.resolve().then(() => sorvel.invoke("apparatus_get", { projectPath })).then((apparatus) => {
      if (projectPath === this.path) this.takeNotedCitations(apparatus);
    }, () => {});
  },

  // The citations `apparatus` makes notes of taken in; the open chapter, shown before they were
  // known and not edited since, is shown again should they change the numbers it shows, and a
  // chapter shared live is sent where its count of footnotes stands now.
  takeNotedCitations(apparatus) {
    const noted = notedCitations(apparatus), was = this.notedCitations;
    this.notedCitations = noted;
    const same = (was?.size ?? 0) === (noted?.size ?? 0) && [...(noted ?? [])].every((id) => was.has(id));
    if (same) return;
    this.showSchemeNumbers();
    this.liveShare?.recount?.();
  },

  // Every citation of the book shown as the book's style now sets them (`textFor`: citation id →
  // the in-text citation, null under notes): in the open chapter one step that Ctrl+Z takes back,
  // in the others their kept text or their records.
  restyleCitations(textFor) {
    if (this.view) {
      const tr = restyleDoc(this.view.state, textFor);
      if (tr) this.view.dispatch(tr);
    }
    let changed = false;
    for (const { section } of flatten(this.book.sections)) {
      if (!hasText(section) || this.pending.has(section)) continue;
      const kept = this.states.get(section);
      if (!kept) {
        const nodes = restyleBlocks(section.nodes || [], textFor);
        if (nodes !== section.nodes) { section.nodes = nodes; changed = true; }
        continue;
      }
      for (const side of ["before", "after"]) {
        const blocks = restyleBlocks(kept[side], textFor);
        if (blocks !== kept[side]) { kept[side] = blocks; kept.flushed = null; changed = true; }
      }
      if (section !== this.current) {
        const tr = restyleDoc(kept.state, textFor);
        if (tr) { kept.state = kept.state.apply(tr); changed = true; }
        this.flush(section);
      }
    }
    if (changed) this.changed();
  },

  // A citation or index mark placed in this sitting and taken away by Ctrl+Z takes its record
  // out of the apparatus with it, and Ctrl+Y brings both back: no record is left that nothing in
  // the text points at.
  followPlacedRecords() {
    if (!this.view) return;
    for (const kind of placedKinds) this.followPlaced(kind);
  },

  followPlaced({ placed: placedName, key, list, shown, what }) {
    const placedRecords = this[placedName];
    if (!placedRecords?.size) return;
    const present = new Set();
    this.view.state.doc.descendants((node) => {
      const ref = runKeys(node)?.[key];
      if (ref) present.add(ref);
    });
    const turned = [];
    for (const [id, placed] of placedRecords) {
      if (placed.section !== this.current || present.has(id) === placed.inText) continue;
      placed.inText = present.has(id);
      turned.push(id);
    }
    if (!turned.length) return;
    const projectPath = this.path;
    // One queue for both kinds: each change reads the apparatus the one before it saved.
    this.apparatusRecords = (this.apparatusRecords ?? Promise.resolve()).then(async () => {
      const apparatus = await sorvel.invoke("apparatus_get", { projectPath });
      for (const id of turned) {
        const placed = placedRecords.get(id);
        apparatus[list] = (apparatus[list] ?? []).filter((r) => r.id !== id);
        if (placed.inText) apparatus[list].push(placed.record);
      }
      await sorvel.invoke("apparatus_save", { projectPath, apparatus });
      if (projectPath === this.path) this.takeNotedCitations(apparatus);
      // For whoever drives the window: the records the apparatus now holds.
      document.body.dataset[shown] = String(apparatus[list].length);
    }).catch((error) => this.status(`The ${what} could not be updated: ${error?.message ?? error}`, "bad"));
  },
};

// Why the book could not be read again, in words for a read: the back end's refusal names a path
// or the system's code, and the words for a folder written to tell the author to choose another.
function unreadWords(error) {
  const text = String(error?.message ?? error ?? "");
  if (/Project not found|No such file or directory|PROJECT_IS_FILE/.test(text))
    return "its files are no longer where they were: the book may have been moved, renamed or deleted.";
  if (/Permission denied|Operation not permitted/.test(text)) return "Sorvel is not allowed to read its folder.";
  return slowStorageWords(error) ?? "one of its files could not be read: it may be damaged, or changed by another program.";
}
