// A chapter shared live. The host's room is the authority: its edits, and every guest's edits it
// accepts, are numbered steps of one history, and each batch goes to every guest with the
// version it applies to. A guest's editor keeps its own edits unconfirmed until the host's
// broadcast brings them back, rebasing them over the edits of others that came first; a batch
// sent against an older version is dropped by the host and sent again once the guest has caught up.
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { Step } from "prosemirror-transform";
import { collab, getVersion, receiveTransaction, sendableSteps } from "prosemirror-collab";
import { chapterState } from "./editor.js";
import { schema } from "./schema.js";

const remoteMeta = "sorvelLiveShareRemote";

// The steps of a broadcast or an operation, read against the schema; null when any is unreadable.
function readSteps(list) {
  if (!Array.isArray(list)) return null;
  try {
    return list.map((json) => Step.fromJSON(schema, json));
  } catch {
    return null;
  }
}

// The host's side: one section of the open room, its history of steps, and the payloads that
// go out through `send(payload, to)` (to one guest, or to all when `to` is undefined).
export class LiveHub {
  constructor(room, section, send) {
    this.room = room;
    this.section = section;
    this.send = send;
    this.steps = [];
    this.clientIDs = [];
    this.onVersion = null;  // told the new version after each accepted batch
    this.roomClosing = null;  // awaited when the room closes or reads the book anew
  }

  get version() {
    return this.steps.length;
  }

  // The room's editor state of the shared section (kept up to date by the room as it is edited).
  kept() {
    return this.room.states.get(this.section);
  }

  // The whole shared chapter as a guest starts from it.
  snapshot() {
    const kept = this.kept();
    const doc = kept ? kept.state.doc : schema.nodes.doc.createAndFill();
    return { kind: "chapter", sectionId: this.section?.id ?? null, title: this.section?.title ?? "",
      version: this.version, doc: doc.toJSON() };
  }

  // An edit of the host's own, told by the room after it was applied.
  localChange(section, tr) {
    if (section !== this.section || !tr.docChanged || tr.getMeta(remoteMeta)) return;
    this.record(tr.steps, "host");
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

  // A guest's operation: a batch made against the current version is applied and passed on;
  // one made against an older version is dropped (the guest sends it again, rebased).
  // Answers whether the batch was taken.
  guestOp(guestId, op) {
    if (!op || op.kind !== "steps" || op.version !== this.version) return false;
    const steps = readSteps(op.steps);
    const kept = this.kept();
    if (!steps || !steps.length || !kept) return false;
    const tr = kept.state.tr;
    try {
      for (const step of steps) if (tr.maybeStep(step).failed) return false;
    } catch {
      return false;  // a step that reaches outside the chapter
    }
    tr.setMeta(remoteMeta, true).setMeta("addToHistory", false);
    const shown = this.room.current === this.section && this.room.view;
    if (shown) {
      this.room.view.dispatch(tr);
    } else {
      // The host has another chapter open: the edit stays in the shared chapter, written into
      // the book at once, since saving writes only the open chapter's editor.
      kept.state = kept.state.apply(tr);
      this.room.flush(this.section);
      this.room.changed();
    }
    this.record(steps, String(op.clientID ?? guestId));
    return true;
  }
}

// The guest's side: an editor over the host's chapter in `place`. `send(op)` hands a batch of
// the guest's own steps to the session; `onChange(doc)` is told every change of the text.
export class SharedChapter {
  constructor(place, chapter, clientID, { send, onChange = () => {} }) {
    this.send = send;
    this.onChange = onChange;
    this.clientID = clientID;
    this.inflight = null;  // the version a batch was last sent against
    const base = chapterState(schema.nodeFromJSON(chapter.doc));
    const state = EditorState.create({ doc: base.doc,
      plugins: [...base.plugins, collab({ version: chapter.version, clientID })] });
    this.view = new EditorView(place, {
      state,
      attributes: { class: "chapter-text", "aria-label": "Shared chapter text", spellcheck: "false" },
      dispatchTransaction: (tr) => {
        this.view.updateState(this.view.state.apply(tr));
        if (tr.docChanged) this.onChange(this.view.state.doc);
        this.flushSteps();
      },
    });
  }

  get version() {
    return getVersion(this.view.state);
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
  // guest's own steps in it are confirmed); any other is not for this text.
  receive(payload) {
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

  focus() {
    this.view.focus();
  }

  destroy() {
    this.view.destroy();
  }
}
