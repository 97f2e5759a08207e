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
import { callRefs } from "./marks/note_cards.js";
import { takeCalls } from "./marks/note_numbers.js";
import { leftOutWords } from "./marks/note_paste.js";
import { notesBackFromElsewhere, renameNotes } from "./marks/notes_put_back.js";
import { sectionTitle } from "./outline/outline.js";
import { schema } from "./editor/schema.js";
import { activeProfile } from "../design/design_model.js";
import { newId } from "./ids.js";

const remoteMeta = "sorvelLiveShareRemote";

export const kTooLongWords = "This chapter is too long to share live; split it first.";
const kNotKeptWords = "Your latest edits had not reached the host and were not kept.";
// Said when a session ends while edits are unconfirmed: the host may have taken them or not.
const kMayNotHaveWords = "Your latest edits may not have reached the host.";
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

// Whether the numbered notes of each of `kinds` in `doc` read one after another, none twice.
function inOrderNumbers(doc, kinds) {
  const last = new Map();
  for (const block of noteCards(doc).values()) {
    const marker = block.marker?.trim() ?? "";
    if (!kinds.has(block.kind) || !/^\d+$/.test(marker)) continue;
    if (Number(marker) <= (last.get(block.kind) ?? 0)) return false;
    last.set(block.kind, Number(marker));
  }
  return true;
}

// The note cards `doc` no longer holds of those `was` held, one of each kind.
function takenNotes(was, doc) {
  const now = noteCards(doc), kinds = new Map();
  for (const [id, block] of noteCards(was)) if (!now.has(id) && !kinds.has(block.kind)) kinds.set(block.kind, block);
  return [...kinds.values()];
}

// Takes out, on `tr` (a guest's paste into the chapter `was`), each note card the paste brought
// whose note stands in another chapter by now (`held()`: the identifiers the others hold), with the
// calls the paste brought it: a copy pasted (the host's own, through one clipboard) as the host's
// paste leaves it out. The guest weighed its paste against the shared chapter alone. Answers how
// many calls and cards were taken out.
function leaveOutCopies(tr, was, held) {
  const had = noteCards(was), came = [...noteCards(tr.doc).values()].filter((block) => !had.has(block.id));
  const elsewhere = came.length ? held() : null;
  const called = new Set();
  was.descendants((node) => { for (const ref of callRefs(node)) called.add(ref.slice(ref.indexOf(":") + 1)); });
  let calls = 0, cards = 0;
  for (const block of came) {
    if (!elsewhere.has(block.id)) continue;
    let at = null;
    tr.doc.descendants((node, pos) => {
      if (at === null && node.type === schema.nodes.card && node.attrs.block?.id === block.id) at = { pos, size: node.nodeSize };
      return at === null;
    });
    tr.delete(at.pos, at.pos + at.size);
    cards += 1;
    if (called.has(block.id)) continue;
    tr.doc.descendants((node) => {
      if (node.type !== schema.nodes.card && callRefs(node).some((ref) => ref.slice(ref.indexOf(":") + 1) === block.id)) calls += 1;
    });
    takeCalls(tr, block);
  }
  return { calls, cards };
}

// The footnotes and the citations the chapter `doc` calls, in its text and in its cards' records.
function calledInChapter(doc) {
  const notes = new Set(), cites = new Set();
  const walk = (value) => {
    if (Array.isArray(value)) return value.forEach(walk);
    if (!value || typeof value !== "object") return;
    if (typeof value.footnoteRef === "string") notes.add(value.footnoteRef);
    if (typeof value.citationRef === "string") cites.add(value.citationRef);
    Object.values(value).forEach(walk);
  };
  walk(doc.toJSON());
  return { notes, cites };
}

// Where the shared chapter's count of footnotes stands under a chosen "Footnote numbers"
// (`scheme`, as the room's otherChaptersNoteNumbers gives it; null under "As written"), as a guest
// is sent it: of the notes numbered before the chapter and the marks print reads, those of the
// notes the chapter `doc` calls, and of the citations print makes notes of, those it holds. The
// guest learns no note, citation or word the chapter does not carry already.
function noteCountOf(scheme, doc) {
  if (!scheme) return null;
  const { notes, cites } = calledInChapter(doc);
  const ofCalled = (map) => [...(map ?? [])].filter(([id]) => notes.has(id));
  return { start: scheme.start, seen: ofCalled(scheme.seen), markers: ofCalled(scheme.markers),
    noted: [...(scheme.noted ?? [])].filter((id) => cites.has(id)) };
}

// A count as noteCountOf gives it, read back for the guest's editor (noteSignsPlugin); null when
// there is none or it cannot be read.
function noteCountRead(sent) {
  if (!Number.isInteger(sent?.start)) return null;
  const pairs = (list) => (Array.isArray(list) ? list.filter((p) => Array.isArray(p) && p.length === 2 && typeof p[0] === "string") : []);
  return { start: sent.start, seen: new Map(pairs(sent.seen)), markers: new Map(pairs(sent.markers)),
    noted: new Set(Array.isArray(sent.noted) ? sent.noted.filter((id) => typeof id === "string") : []) };
}

// The host's side: one section of the open room, its history of steps, and the payloads that
// go out through `send(payload, to)` (to one guest, or to all when `to` is undefined).
// A sender that hands the host's messages on one at a time, in the order they were given: each
// waits for the one before it to be answered (`invoke` answers once the session has numbered it
// for the guests), so none overtakes another on its way. A message that fails does not hold up the
// next, nor one left unanswered past `limit` milliseconds (a stuck guest, a dead relay): that one is
// told to `stuck(payload, to, landed)` and the next goes. `landed` settles once the late message
// answers (it went, after those behind it) or fails, or, still unanswered, `gone` milliseconds later.
export const kSendLimit = 10000;
export function inOrder(invoke, { limit = kSendLimit, gone = limit * 6, stuck = () => {} } = {}) {
  let last = Promise.resolve();
  return (payload, to) => {
    last = last.then(() => new Promise((done) => {
      let answered = null;
      const landed = new Promise((settle) => { answered = settle; });
      let timer = setTimeout(() => {
        timer = setTimeout(answered, gone);
        try { stuck(payload, to, landed); } finally { done(); }
      }, limit);
      Promise.resolve().then(() => invoke(payload, to)).catch(() => {}).finally(() => {
        clearTimeout(timer);
        answered();
        done();
      });
    }));
    return last;
  };
}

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
    this.taking = null;  // while a guest's batch is taken: a making anew of the chapter it caused
    this.counted = "null";  // the count of footnotes every guest was last sent, as text (null: not one for all)
    this.recounting = false;
    // This share among those the host starts, so a guest tells a share started again (at version 0
    // again) from the one it holds at the same version.
    this.share = newId();
    // Each guest the chapter was sent to, by id: the first version it was sent at, and the ticket sent
    // with it to that guest alone, by which the guest's ask for the steps since is told its own.
    this.joined = new Map();
    this.catchingUp = new Map();  // the guests ("" for all) a chapter to catch up with is on its way to: whether another is due after it
    this.onNotReaching = null;  // told the guest (undefined: all) a message has not reached in time
    this.closed = false;  // the share ended: its late messages and the chapters to catch up with go nowhere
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

  // The whole shared chapter as a guest starts from it; `to`, the guest it is for when for one alone.
  snapshot(to) {
    const kept = this.kept();
    const doc = kept ? kept.state.doc : schema.nodes.doc.createAndFill();
    const noteCount = this.noteCount(doc);
    // A guest started from another count than the others were sent: the guests no longer hold one
    // count, so the count as it stands goes to every guest, and any later move of it is sent.
    if (JSON.stringify(noteCount) !== this.counted) {
      this.counted = null;
      this.recount();
    }
    if (to !== undefined && !this.joined.has(String(to))) this.joined.set(String(to), { version: this.version, ticket: newId() });
    // The chapter named as the room names it, so a guest's heading calls a numbered one by its number;
    // with this share and the version its history of steps begins at (`base`), by which a guest of
    // this share that holds an older version asks for the steps since (stepsSince).
    return { kind: "chapter", sectionId: this.section?.id ?? null, title: this.section ? sectionTitle(this.section) : "",
      version: this.version, doc: doc.toJSON(), noteCount, share: this.share, base: this.base,
      ...(to !== undefined ? { ticket: this.joined.get(String(to)).ticket } : {}) };
  }

  // A guest's ask for the steps since the version it holds (its link dropped, or a message never went,
  // while steps were on their way): sent to it alone, as one batch it takes in keeping its own edits,
  // when they are steps it was in the share for (the ticket it was sent with its chapter is of a join
  // at that version or before; found by the ticket alone, which only that guest was sent, whatever
  // ids it has joined under since: another guest's id is no way to the steps from that guest's join).
  // Otherwise it is sent the chapter without a history to ask of, to start again from. Answers
  // whether the steps were sent.
  stepsSince(guestId, op) {
    const own = typeof op.ticket === "string" ? [...this.joined.values()].find((join) => join.ticket === op.ticket) : undefined;
    const first = own?.version;
    const from = op.version;
    if (!Number.isInteger(from) || first === undefined || from < first || from < this.base || from > this.version || !this.kept()) {
      if (!this.kept()) return false;
      const chapter = this.snapshot(guestId);
      delete chapter.base;
      this.send(chapter, guestId);
      return false;
    }
    const at = from - this.base;
    this.send({ kind: "steps", version: from, steps: this.steps.slice(at).map((s) => s.toJSON()),
      clientIDs: this.clientIDs.slice(at), asked: true, share: this.share }, guestId);
    return true;
  }

  // A message to `to` (all guests when undefined) not answered in time: the author is told, and
  // once it has `landed` (gone late, after those behind it, or not at all) the guests it was for are
  // sent the chapter, by which those it leaves behind ask for the steps they missed (a message that
  // did not go leaves them short of a version, and every later batch waits on it). Sent before, the
  // late message could reach a guest after the chapter. One such chapter on its way to the same
  // guests at a time, another after it for a late message that landed meanwhile.
  notReached(payload, to, landed = Promise.resolve()) {
    if (this.closed) return;
    this.onNotReaching?.(to);
    landed.then(() => this.catchUp(to));
  }

  catchUp(to) {
    const key = to ?? "";
    if (this.closed || !this.kept()) return;
    if (this.catchingUp.has(key)) return void this.catchingUp.set(key, true);
    this.catchingUp.set(key, false);
    Promise.resolve(this.send(this.snapshot(to), to)).finally(() => {
      const again = this.catchingUp.get(key);
      this.catchingUp.delete(key);
      if (again) this.catchUp(to);
    });
  }

  // The share ended: what it still had on its way, and its chapters to catch up with, are for no one.
  close() {
    this.closed = true;
  }

  // Where the shared chapter's count of footnotes stands now under a chosen "Footnote numbers", for
  // the numbers its sign-marked notes show (noteCountOf): worked out from the book as it stands, the
  // host's unsaved words in another chapter included.
  noteCount(doc = this.kept()?.state.doc) {
    const chosen = activeProfile(this.room.book)?.noteNumbering?.trim();
    if (!doc || (chosen !== "continuous" && chosen !== "per_chapter") || !this.room.otherChaptersNoteNumbers) return null;
    return noteCountOf(this.room.otherChaptersNoteNumbers("Footnote", this.section)?.scheme ?? null, doc);
  }

  // The count sent to every guest when it moved: after an edit of the host's in any chapter (a note
  // or a citation added or taken before the shared one), a guest's batch, another "Footnote
  // numbers" chosen. Once the change is done (a citation's record is taken in after its step).
  recount() {
    if (this.recounting) return;
    this.recounting = true;
    queueMicrotask(() => {
      this.recounting = false;
      if (!this.kept()) return;
      const count = this.noteCount(), text = JSON.stringify(count);
      if (text === this.counted) return;
      this.counted = text;
      this.send({ kind: "noteCount", noteCount: count });
    });
  }

  // An edit of the host's own, told by the room after it was applied. `transactions`: `tr` and
  // those the editor's plugins added to it, whose steps the guests need as much.
  localChange(section, tr, transactions = [tr]) {
    if (tr.docChanged && !tr.getMeta(idsMeta)) this.recount();
    if (section !== this.section || tr.getMeta(remoteMeta) || tr.getMeta(idsMeta)) return;
    const steps = transactions.flatMap((t) => t.steps);
    if (steps.length) this.record(steps, "host");
  }

  // The room made the shared chapter's editor anew as `kept` (null when the chapter left the book
  // or has no text of its own now). The guests' texts no longer follow from the steps they had, so
  // each starts again from the whole chapter, at a version none of their batches was made against.
  chapterReset(section, kept) {
    if (section !== this.section) return;
    // Made anew while a guest's batch was taken (the room moved the chapter's numbers past an
    // earlier chapter's): the guests are started again once the batch's steps went out, or the
    // steps would come after a chapter that holds them already.
    if (this.taking) {
      this.taking.reset = { kept };
      return;
    }
    if (!kept || tooLong(section, kept)) {
      this.onGone?.(!kept ? "The shared chapter is no longer a chapter with text, so sharing it ended."
        : "The shared chapter became too long to share live, so sharing it ended; split it first.");
      return;
    }
    this.base = this.version + 1;
    this.steps = [];
    this.clientIDs = [];
    const snapshot = this.snapshot();
    this.counted = JSON.stringify(snapshot.noteCount);
    this.send(snapshot);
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
  // before the chapter was last made anew, or against the text of a share before this one (the
  // guest's link came back to the share started again before its chapter reached the guest: the
  // versions may match by chance), is refused with the whole chapter, sent to that guest alone (a
  // guest that missed the restart starts again from it).
  // Answers whether the batch was taken.
  guestOp(guestId, op) {
    if (op?.kind === "since") return this.stepsSince(guestId, op);
    if (!op || op.kind !== "steps") return false;
    if (this.room.takesEdits?.() === false) return false;  // the book is being left or read anew: kept by the guest
    const older = Number.isInteger(op.version) && op.version < this.base;
    if ((older || (typeof op.share === "string" && op.share !== this.share)) && this.kept()) {
      this.send(this.snapshot(guestId), guestId);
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
    const leftOut = op.pasted === true ? leaveOutCopies(tr, kept.state.doc, () => this.room.heldOutside(this.section).blocks) : null;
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
    // Under "As written" a batch of the guest's undo or redo alone gives back the notes it brings
    // as they stood when they were taken, as the host's own undo does: the guest's history holds
    // every number its Remove or cut changed, and no number of the host's was made for them. A
    // note the host added meanwhile took one of those numbers: then they are numbered on as a paste's.
    const kinds = pastedKinds(kept.state.doc, tr.doc);
    const asTaken = op.history === true && chosen !== "continuous" && chosen !== "per_chapter" && inOrderNumbers(tr.doc, kinds);
    if (kinds.size && !asTaken) this.room.placePastedNotes(tr, kept.state.doc, [], kinds, this.section);
    tr.setMeta(remoteMeta, true).setMeta("addToHistory", false);
    // The guest is told what its paste lost, in the words the host's own paste says it in: before
    // the batch's steps, so the guest has it once its batch is confirmed and says it with its own.
    if (leftOut?.cards) this.send({ kind: "leftOut", calls: leftOut.calls, cards: leftOut.cards }, guestId);
    const was = kept.state.doc;
    const taking = this.taking = { reset: null };
    try {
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
    } finally {
      this.taking = null;
    }
    if (taking.reset) this.chapterReset(this.section, taking.reset.kept);
    this.recount();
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
    this.asking = false;  // whether the steps since this editor's version were asked of the host
    this.count = null;  // where the chapter's count of footnotes stands, as the host last sent it
    // What pastes left out, by this editor's rules and the host's word, held with the batch their
    // steps go in and said once it is confirmed: the batch on its way (kept when it is sent again,
    // rebased) and the steps not yet sent. `pasteIn` is the one the last paste's steps are in.
    this.leftOut = { sent: null, unsent: null, pasteIn: null };
    // A paste goes through the room's rules for note calls and cards, as the host's does: the
    // chapter is what the guest holds of the book. What it left out is said with what the host left out.
    const rules = notePasteRules({ say: (words, calls, cards) => this.tellLeftOut(calls, cards) });
    this.view = new EditorView(place, {
      state: this.startingState(chapter),
      attributes: { class: "chapter-text", "aria-label": "Shared chapter text", spellcheck: "false" },
      ...rules.props,
      dispatchTransaction: (tr) => {
        rules.placeNotes(tr);
        this.view.updateState(this.view.state.apply(tr));
        if (tr.docChanged) this.onChange(this.view.state.doc);
        // What a paste left out, told just after it, goes with its steps: unsent until they are sent.
        if (["paste", "drop"].includes(tr.getMeta("uiEvent"))) this.leftOut.pasteIn = this.heldFor("unsent");
        this.flushSteps();
      },
    });
  }

  startingState(chapter) {
    // Under a chosen "Footnote numbers" a sign-marked note shows the number the host shows it with.
    const count = noteCountRead(chapter.noteCount);
    const base = chapterState(schema.nodeFromJSON(chapter.doc), null, undefined, undefined, () => this.count);
    this.count = count;
    const share = typeof chapter.share === "string" ? chapter.share : null;
    // The ticket of this guest's join, sent with its own chapter; one for all guests leaves it held.
    this.ticket = typeof chapter.ticket === "string" ? chapter.ticket : share !== null && share === this.share ? this.ticket : null;
    this.share = share;
    return EditorState.create({ doc: base.doc,
      plugins: [...base.plugins, collab({ version: chapter.version, clientID: this.clientID })] });
  }

  get version() {
    return getVersion(this.view.state);
  }

  // The whole chapter from the host as a new starting point, when it is not the version this
  // editor is at already. Edits of this guest's own the host had not confirmed cannot follow it:
  // the guest is told so. Answers whether the text was replaced. At the version this editor is at
  // the chapter's count of footnotes is still taken (one sent while this guest's link was down). A
  // chapter of this editor's share at a later version of the same history it asks the steps since
  // its own version for, and keeps its text and its own edits meanwhile; one older than the text
  // held is set aside.
  restart(chapter) {
    if (!chapter || chapter.kind !== "chapter" || !Number.isInteger(chapter.version)) return false;
    // A share started again begins at version 0 again: its chapter is a new text whatever its version.
    // (A host or a guest of before shares were told apart sends or holds none: the same share.)
    const same = typeof chapter.share !== "string" || this.share === null || chapter.share === this.share;
    if (this.share !== null && chapter.share === this.share) {
      // One older than the text held was overtaken (it waited on a send that did not answer in time).
      if (chapter.version < this.version) return false;
      if (chapter.version > this.version && Number.isInteger(chapter.base) && chapter.base <= this.version) {
        this.receive({ kind: "noteCount", noteCount: chapter.noteCount });
        this.askSince();
        return false;
      }
    }
    if (same && chapter.version === this.version) {
      this.receive({ kind: "noteCount", noteCount: chapter.noteCount });
      // Joined again as a new guest at the version this editor is at: what it typed while its link
      // was down follows the host's text, and goes to the host (the batch in flight went with the link).
      this.resend();
      return false;
    }
    let state;
    try {
      state = this.startingState(chapter);
    } catch {
      return false;  // a document this schema cannot read
    }
    const unconfirmed = sendableSteps(this.view.state) !== null;
    this.inflight = null;
    this.asking = false;
    this.leftOut = { sent: null, unsent: null, pasteIn: null };  // the pastes were not kept
    this.view.updateState(state);
    this.onChange(state.doc);
    if (unconfirmed) this.onNotice(kRestartedWords, "bad");
    return true;
  }

  // Whether this editor holds the text of `chapter` from the host, a later one of the same share,
  // or is on its way to it (the steps since asked).
  follows(chapter) {
    const ours = typeof chapter?.share === "string" && chapter.share === this.share;
    return ours ? chapter.version <= this.version || this.asking : chapter?.version === this.version;
  }

  // Asks the host for its steps since this editor's version (again, when the ask may have been lost).
  askSince() {
    this.asking = true;
    this.send({ kind: "since", version: this.version, clientID: this.clientID, ticket: this.ticket });
  }

  // Sends the unconfirmed steps unless a batch against this version is already on its way.
  flushSteps() {
    const sendable = sendableSteps(this.view.state);
    if (!sendable || this.inflight === sendable.version) return;
    this.inflight = sendable.version;
    // A batch made by undo and redo alone is told so, and one holding a paste or a drop and no undo:
    // the host cannot tell the notes an undo brings back from those a paste brings. (The history
    // plugin's meta key, as prosemirror-history names it.)
    const made = sendable.origins.map((tr) => tr.getMeta("appendedTransaction") ?? tr);
    const undone = made.map((tr) => Boolean(tr.getMeta("history$")));
    const told = undone.every(Boolean) ? { history: true }
      : !undone.some(Boolean) && made.some((tr) => ["paste", "drop"].includes(tr.getMeta("uiEvent"))) ? { pasted: true } : {};
    // The batch takes what the pastes of its new steps left out.
    const held = this.leftOut;
    if (held?.unsent) {
      const sent = this.heldFor("sent");
      sent.calls += held.unsent.calls;
      sent.cards += held.unsent.cards;
      if (held.pasteIn === held.unsent) held.pasteIn = sent;
      held.unsent = null;
    }
    this.send({ kind: "steps", version: sendable.version, clientID: this.clientID,
      steps: sendable.steps.map((s) => s.toJSON()), ...told, ...(this.share !== null ? { share: this.share } : {}) });
  }

  // The counts held with the batch on its way ("sent") or with the steps not yet sent ("unsent").
  heldFor(which) {
    this.leftOut ??= { sent: null, unsent: null, pasteIn: null };
    return (this.leftOut[which] ??= { calls: 0, cards: 0 });
  }

  // What a paste left out by this editor's rules (`calls`, `cards`), told just after the paste: held
  // with the batch the paste's steps are in, said with what the host left out once it is confirmed.
  tellLeftOut(calls = 0, cards = 0) {
    const held = this.leftOut?.pasteIn ?? this.heldFor("sent");
    held.calls += calls;
    held.cards += cards;
  }

  // A broadcast of the host: the batch that follows this editor's version is taken in (the
  // guest's own steps in it are confirmed), the whole chapter anew replaces the text, a count of
  // footnotes moved on is shown; the host's word of what it left out of this guest's paste is
  // told; any other is not for this text.
  receive(payload) {
    if (payload?.kind === "chapter") return this.restart(payload);
    if (payload?.kind === "resend") return this.resend(), true;
    if (payload?.kind === "leftOut") {
      const many = (n) => (Number.isInteger(n) && n > 0 ? n : 0);
      if (!many(payload.cards)) return false;
      const held = this.heldFor("sent");  // the host's word on the batch on its way
      held.calls += many(payload.calls);
      held.cards += many(payload.cards);
      return true;
    }
    if (payload?.kind === "noteCount") {
      this.count = noteCountRead(payload.noteCount);
      this.view.updateState(this.view.state);  // the numbers shown again
      return true;
    }
    if (!payload || payload.kind !== "steps" || !Number.isInteger(payload.version)) return false;
    // A batch past this editor's version: one before it never came (a send that did not answer in
    // time); the steps since are asked for, unless they are asked already.
    if (payload.version > this.version) {
      if (!this.asking) this.askSince();
      return false;
    }
    // The answer to an ask may begin before this editor's version (a late batch came first): the
    // steps it holds already are passed over. Any other batch is taken only at this version.
    const skip = this.version - payload.version;
    if (skip > 0 && (!payload.asked || payload.share !== this.share)) return false;
    let steps = readSteps(payload.steps);
    if (!steps || !Array.isArray(payload.clientIDs)) return false;
    if (payload.asked) this.asking = false;
    if (skip >= steps.length) return false;
    steps = steps.slice(skip);
    const clientIDs = payload.clientIDs.slice(skip);
    let tr;
    try {
      tr = receiveTransaction(this.view.state, steps, clientIDs.map(String));
    } catch {
      return false;  // steps that do not fit this text
    }
    // A batch of this guest's confirmed, at whatever version it was last sent: what its pastes left
    // out is said in one notice, as the host's own paste says it (the host's word came before it;
    // this editor's own, told just after its paste, may come after a confirmation sent at once).
    // The next batch, sent as this one is taken in, holds its own.
    const mine = clientIDs.map(String).includes(String(this.clientID));
    const done = mine ? this.leftOut?.sent : null;
    if (done) this.leftOut.sent = null;
    this.view.dispatch(tr);
    if (done) queueMicrotask(() => {
      if (done.calls || done.cards) this.onNotice(leftOutWords(done.calls, done.cards), "info");
    });
    return true;
  }

  // After a reconnection the batch in flight may have been lost with the connection, and so may an
  // ask for the steps since.
  resend() {
    this.inflight = null;
    if (this.asking) this.askSince();
    this.flushSteps();
  }

  // The session ended: what the guest is told of edits it still holds unconfirmed (turned down
  // while the host's book was being left, or cut off with the link: either may be), "" for none.
  ended() {
    return sendableSteps(this.view.state) ? kMayNotHaveWords : "";
  }

  focus() {
    this.view.focus();
  }

  destroy() {
    this.view.destroy();
  }
}
