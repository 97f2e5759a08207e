// A chapter shared live. The host's room is the authority: its edits, and every guest's edits it
// accepts, are numbered steps of one history, and each batch goes to every guest with the
// version it applies to. A guest's editor keeps its own edits unconfirmed until the host's
// broadcast brings them back, rebasing them over the edits of others that came first; a batch
// sent against an older version is dropped by the host and sent again once the guest has caught up.
// When the room makes the shared chapter's editor anew (a replace-all over the book, a change of
// its kind), the history starts again: every guest is sent the whole chapter at a new version,
// and a batch made before it is refused with the chapter again, for the guest to start from.
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { Step } from "prosemirror-transform";
import { collab, getVersion, receiveTransaction, sendableSteps } from "prosemirror-collab";
import { beyondMeta, kWindowBlocks } from "./chapter_window.js";
import { idsMeta } from "./editor/chapter_doc.js";
import { chapterState, notePasteRules } from "./editor/editor.js";
import { notesBackFromElsewhere, renameNotes } from "./marks/notes_put_back.js";
import { sectionTitle } from "./outline/outline.js";
import { schema } from "./editor/schema.js";
import { activeProfile } from "../design/design_model.js";

const remoteMeta = "sorvelLiveShareRemote";

export const kTooLongWords = "This chapter is too long to share live; split it first.";
const kNotKeptWords = "Your latest edits had not reached the host and were not kept.";
const kRestartedWords = `The host changed this chapter as a whole, so it starts again from the host’s text. ${kNotKeptWords}`;

// A chapter the editor holds only a window of cannot be shared: guests would see the window
// alone, and their edits to blocks it moves past would be lost.
function tooLong(section, kept) {
  return kept ? kept.before.length > 0 || kept.after.length > 0 : (section?.nodes?.length ?? 0) > kWindowBlocks;
}

// The steps of a broadcast or an operation, read against the schema; null when any is unreadable.
function readSteps(list) {
  if (!Array.isArray(list)) return null;
  try {
    return list.map((json) => Step.fromJSON(schema, json));
  } catch {
    return null;
  }
}

// The kinds of the notes whose cards `doc` holds and `was` did not.
const noteCards = (d) => { const out = new Map(); d.descendants((node) => { const block = node.attrs.block; if (node.type === schema.nodes.card && (block?.kind === "Footnote" || block?.kind === "Endnote")) out.set(block.id, block); }); return out; };
function pastedKinds(was, doc) {
  const had = noteCards(was);
  return new Set([...noteCards(doc)].filter(([id]) => !had.has(id)).map(([, block]) => block.kind));
}

// The note cards `doc` no longer holds of those `was` held, one of each kind.
function takenNotes(was, doc) {
  const now = noteCards(doc), kinds = new Map();
  for (const [id, block] of noteCards(was)) if (!now.has(id) && !kinds.has(block.kind)) kinds.set(block.kind, block);
  return [...kinds.values()];
}

// The host's side: one section of the open room, its history of steps, and the payloads that
// go out through `send(payload, to)` (to one guest, or to all when `to` is undefined).
export class LiveHub {
  constructor(room, section, send) {
    this.room = room;
    this.section = section;
    this.send = send;
    this.base = 0;  // the version the history starts from (moved on when the chapter is made anew)
    this.steps = [];
    this.clientIDs = [];
    this.onVersion = null;  // told the new version after each accepted batch
    this.roomClosing = null;  // awaited when the room closes or reads the book anew
    this.onGone = null;  // told, in words, why the chapter can be shared no longer
  }

  // Why a section cannot be shared live, in words; null when it can.
  static refusal(room, section) {
    return tooLong(section, room.states.get(section)) ? kTooLongWords : null;
  }

  get version() {
    return this.base + this.steps.length;
  }

  // The room's editor state of the shared section (kept up to date by the room as it is edited).
  kept() {
    return this.room.states.get(this.section);
  }

  // The whole shared chapter as a guest starts from it.
  snapshot() {
    const kept = this.kept();
    const doc = kept ? kept.state.doc : schema.nodes.doc.createAndFill();
    // The chapter named as the room names it, so a guest's heading calls a numbered one by its number.
    return { kind: "chapter", sectionId: this.section?.id ?? null, title: this.section ? sectionTitle(this.section) : "",
      version: this.version, doc: doc.toJSON() };
  }

  // An edit of the host's own, told by the room after it was applied. `transactions`: `tr` and
  // those the editor's plugins added to it, whose steps the guests need as much.
  localChange(section, tr, transactions = [tr]) {
    if (section !== this.section || tr.getMeta(remoteMeta) || tr.getMeta(idsMeta)) return;
    const steps = transactions.flatMap((t) => t.steps);
    if (steps.length) this.record(steps, "host");
  }

  // The room made the shared chapter's editor anew as `kept` (null when the chapter left the book
  // or has no text of its own now). The guests' texts no longer follow from the steps they had, so
  // each starts again from the whole chapter, at a version none of their batches was made against.
  chapterReset(section, kept) {
    if (section !== this.section) return;
    if (!kept || tooLong(section, kept)) {
      this.onGone?.(!kept ? "The shared chapter is no longer a chapter with text, so sharing it ended."
        : "The shared chapter became too long to share live, so sharing it ended; split it first.");
      return;
    }
    this.base = this.version + 1;
    this.steps = [];
    this.clientIDs = [];
    this.send(this.snapshot());
    this.onVersion?.(this.version);
  }

  record(steps, clientID) {
    const version = this.version;
    for (const step of steps) {
      this.steps.push(step);
      this.clientIDs.push(clientID);
    }
    this.send({ kind: "steps", version, steps: steps.map((s) => s.toJSON()),
      clientIDs: steps.map(() => clientID) });
    this.onVersion?.(this.version);
  }

  // The room takes edits again (a leave not made, another draft not opened): the guests send again
  // the batches it turned down meanwhile, which they hold still.
  takesEditsAgain() {
    this.send({ kind: "resend" });
  }

  // A guest's operation: a batch made against the current version is applied and passed on;
  // one made against an older version is dropped (the guest sends it again, rebased); one made
  // before the chapter was last made anew is refused with the whole chapter, sent to that guest
  // alone (a guest that missed the restart starts again from it).
  // Answers whether the batch was taken.
  guestOp(guestId, op) {
    if (!op || op.kind !== "steps") return false;
    if (this.room.takesEdits?.() === false) return false;  // the book is being left or read anew: kept by the guest
    if (Number.isInteger(op.version) && op.version < this.base && this.kept()) {
      this.send(this.snapshot(), guestId);
      return false;
    }
    if (op.version !== this.version) return false;
    const steps = readSteps(op.steps);
    const kept = this.kept();
    if (!steps || !steps.length || !kept) return false;
    const tr = kept.state.tr;
    try {
      for (const step of steps) if (tr.maybeStep(step).failed) return false;
    } catch {
      return false;  // a step that reaches outside the chapter
    }
    // A note the batch took away (a guest's Remove of its card) under a chosen "Footnote numbers":
    // the host numbers the chapter's others in the same change as its own Remove numbers them, as
    // print counts them (a note marked by a sign among them); the guest holds the chapter alone.
    const chosen = activeProfile(this.room.book)?.noteNumbering?.trim();
    if ((chosen === "continuous" || chosen === "per_chapter") && this.room.notesRemoved) {
      for (const block of takenNotes(kept.state.doc, tr.doc)) this.room.notesRemoved(this.section, tr, kept.state.doc, block);
    }
    // Notes the batch brought (a guest's paste, or its undo of a Remove) are numbered as the host's
    // own paste numbers them, in the same change: the guest numbered them from what it holds, the
    // chapter alone; the host knows the book. The later chapters then follow the chapter as it
    // ends, the numbers the host gave back with the notes among it (a Remove's undo takes back all
    // it changed, though the host's numbering of it is no step of the guest's history).
    const kinds = pastedKinds(kept.state.doc, tr.doc);
    if (kinds.size) this.room.placePastedNotes(tr, kept.state.doc, [], kinds, this.section);
    tr.setMeta(remoteMeta, true).setMeta("addToHistory", false);
    const was = kept.state.doc;
    this.apply(tr);
    this.record(steps, String(op.clientID ?? guestId));
    if (tr.steps.length > steps.length) this.record(tr.steps.slice(steps.length), "host");
    // A note the batch put back (the guest's undo of a cut) that stands by now in another chapter
    // (pasted there meanwhile) comes back as a note of its own, as the host's own undo makes it:
    // the host knows the book, and gives it a new identifier in a step of its own.
    const ids = notesBackFromElsewhere(was, kept.state.doc, () => this.room.heldOutside(this.section).blocks);
    if (ids.size) {
      const renamed = renameNotes(kept.state.tr, ids).setMeta("addToHistory", false);
      this.apply(renamed.setMeta(remoteMeta, true));
      this.record(renamed.steps, "host");
    }
    return true;
  }

  // A change of the shared chapter from outside the host's own editing, applied to its state.
  apply(tr) {
    const kept = this.kept();
    if (this.room.current === this.section && this.room.view) {
      this.room.view.dispatch(tr);
    } else {
      // The host has another chapter open: the edit stays in the shared chapter, written into
      // the book at once, since saving writes only the open chapter's editor.
      kept.state = kept.state.apply(tr);
      // A long chapter's records around its window, numbered on with the notes the step brought.
      if (tr.getMeta(beyondMeta)) Object.assign(kept, tr.getMeta(beyondMeta));
      this.room.followLaterNotes?.(this.section, kept);
      this.room.flush(this.section);
      this.room.changed();
    }
  }
}

// The guest's side: an editor over the host's chapter in `place`. `send(op)` hands a batch of
// the guest's own steps to the session; `onChange(doc)` is told every change of the text;
// `onNotice(words, kind)` what the guest is to be told, "info" or "bad" (an error or a loss).
export class SharedChapter {
  constructor(place, chapter, clientID, { send, onChange = () => {}, onNotice = () => {} }) {
    this.send = send;
    this.onChange = onChange;
    this.onNotice = onNotice;
    this.clientID = clientID;
    this.inflight = null;  // the version a batch was last sent against
    // A paste goes through the room's rules for note calls and cards, as the host's does: the
    // chapter is what the guest holds of the book.
    const rules = notePasteRules({ say: (words) => this.onNotice(words, "info") });
    this.view = new EditorView(place, {
      state: this.startingState(chapter),
      attributes: { class: "chapter-text", "aria-label": "Shared chapter text", spellcheck: "false" },
      ...rules.props,
      dispatchTransaction: (tr) => {
        rules.placeNotes(tr);
        this.view.updateState(this.view.state.apply(tr));
        if (tr.docChanged) this.onChange(this.view.state.doc);
        this.flushSteps();
      },
    });
  }

  startingState(chapter) {
    const base = chapterState(schema.nodeFromJSON(chapter.doc));
    return EditorState.create({ doc: base.doc,
      plugins: [...base.plugins, collab({ version: chapter.version, clientID: this.clientID })] });
  }

  get version() {
    return getVersion(this.view.state);
  }

  // The whole chapter from the host as a new starting point, when it is not the version this
  // editor is at already. Edits of this guest's own the host had not confirmed cannot follow it:
  // the guest is told so. Answers whether the text was replaced.
  restart(chapter) {
    if (!chapter || chapter.kind !== "chapter" || !Number.isInteger(chapter.version) ||
        chapter.version === this.version) return false;
    let state;
    try {
      state = this.startingState(chapter);
    } catch {
      return false;  // a document this schema cannot read
    }
    const unconfirmed = sendableSteps(this.view.state) !== null;
    this.inflight = null;
    this.view.updateState(state);
    this.onChange(state.doc);
    if (unconfirmed) this.onNotice(kRestartedWords, "bad");
    return true;
  }

  // Sends the unconfirmed steps unless a batch against this version is already on its way.
  flushSteps() {
    const sendable = sendableSteps(this.view.state);
    if (!sendable || this.inflight === sendable.version) return;
    this.inflight = sendable.version;
    this.send({ kind: "steps", version: sendable.version, clientID: this.clientID,
      steps: sendable.steps.map((s) => s.toJSON()) });
  }

  // A broadcast of the host: the batch that follows this editor's version is taken in (the
  // guest's own steps in it are confirmed), the whole chapter anew replaces the text; any other
  // is not for this text.
  receive(payload) {
    if (payload?.kind === "chapter") return this.restart(payload);
    if (payload?.kind === "resend") return this.resend(), true;
    if (!payload || payload.kind !== "steps" || payload.version !== this.version) return false;
    const steps = readSteps(payload.steps);
    if (!steps || !Array.isArray(payload.clientIDs)) return false;
    let tr;
    try {
      tr = receiveTransaction(this.view.state, steps, payload.clientIDs.map(String));
    } catch {
      return false;  // steps that do not fit this text
    }
    this.view.dispatch(tr);
    return true;
  }

  // After a reconnection the batch in flight may have been lost with the connection.
  resend() {
    this.inflight = null;
    this.flushSteps();
  }

  // The session ended: what the guest is to be told of its edits the host had not taken (turned
  // down while the book was being left), which are not kept; "" when it holds none.
  ended() {
    return sendableSteps(this.view.state) ? kNotKeptWords : "";
  }

  focus() {
    this.view.focus();
  }

  destroy() {
    this.view.destroy();
  }
}
