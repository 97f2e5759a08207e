// The voice-note recorder of a World entry: record, pause and carry on, finish; the entry's saved
// takes (drafts), each of which can be attached to the entry as a voice memo or archived. A
// recording is kept alive by asking for its state while it runs; a take always stays among the
// drafts until it is archived, so a crash or a closed window loses at most a few seconds.
import { el } from "../dom.js";
import { errorText } from "../session.js";
import { newId } from "../../room/ids.js";
import { counted } from "../../ui/counted.js";

const clock = (ms) => { const s = Math.round((ms ?? 0) / 1000); return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`; };
const when = (text) => { const d = new Date(text); return Number.isNaN(d.getTime()) ? text : d.toLocaleString(); };

export function voiceRecorder(entry, context, edit) {
  const { session, invoke } = context;
  const said = el("p", { class: "status", role: "status", id: "voice-status" });
  const stateWords = el("p", { id: "voice-state", "aria-live": "polite" }, "Not recording.");
  const meter = el("meter", { id: "voice-level", min: "-60", max: "0", value: "-60", "aria-label": "Input level" });
  const drafts = el("ul", { class: "voice-drafts", id: "voice-drafts", "aria-label": "Saved takes" });
  const record = el("button", { type: "button", id: "voice-record", onclick: () => start() }, "Record a note");
  const pause = el("button", { type: "button", id: "voice-pause", onclick: () => pauseOrResume() }, "Pause");
  const finish = el("button", { type: "button", id: "voice-finish", onclick: () => finishTake() }, "Finish");
  const owner = () => ({ worldFile: session.worldFile, expectedWorldId: session.world.id, entryId: entry.id });
  let take = null;
  let timer = null;
  const tell = (text, kind = "info") => { said.textContent = text; said.className = `status ${kind}`; };

  function show(status) {
    take = status && !status.stopped ? status : null;
    document.body.dataset.voiceState = !take ? "idle" : status.state.paused ? "paused" : "recording";
    pause.disabled = finish.disabled = !take;
    record.disabled = Boolean(take);
    pause.textContent = take?.state.paused ? "Carry on" : "Pause";
    meter.value = take ? Math.max(-60, status.state.peakDb) : -60;
    if (!status) { stateWords.textContent = "Not recording."; return; }
    const at = clock(status.state.seconds * 1000);
    stateWords.textContent = status.problem ? `The recording stopped: ${status.problem}`
      : status.stopped ? `The recording stopped at ${at}; it is among the saved takes.`
      : status.state.paused ? `Paused at ${at}.` : `Recording… ${at}${status.state.heardAnything ? "" : " — no sound yet"}.`;
  }

  async function poll() {
    timer = null;
    if (!take) return;
    try {
      const status = await invoke("world_voice_capture_state", { id: take.id });
      show(status);
      if (status.stopped) await listDrafts();
    } catch (error) {
      show(null);
      tell(errorText(error), "bad");
    }
    if (take) timer = setTimeout(poll, 400);
  }

  async function start() {
    try {
      // The entry must be in the World file before a take can belong to it.
      if (session.unsaved) await session.save();
      show(await invoke("world_voice_capture_start", { ...owner(), deviceId: null }));
      tell("Recording. Speak your note.", "ok");
      timer = setTimeout(poll, 400);
    } catch (error) {
      tell(errorText(error), "bad");
    }
  }
  async function pauseOrResume() {
    if (!take) return;
    try {
      show(await invoke(take.state.paused ? "world_voice_capture_resume" : "world_voice_capture_pause", { id: take.id }));
    } catch (error) {
      tell(errorText(error), "bad");
    }
  }
  async function finishTake() {
    if (!take) return;
    const id = take.id;
    try {
      const summary = await invoke("world_voice_capture_finish", { id });
      show(null);
      tell(`The note is saved as a take of ${clock(summary.durationMs)}.`, "ok");
    } catch (error) {
      tell(errorText(error), "bad");
    }
    await listDrafts();
  }

  async function attach(draft) {
    try {
      const stored = await invoke("world_voice_draft_prepare", { ...owner(), id: draft.id });
      const title = `Voice note, ${when(draft.createdAt)}`;
      edit((e) => { e.voiceMemos = [...(e.voiceMemos ?? []), { id: newId(), title, asset: stored.asset, durationMs: stored.durationMs }]; });
      tell(`“${title}” is attached to this entry.`, "ok");
      context.redraw?.("voice-record");
    } catch (error) {
      tell(errorText(error), "bad");
    }
  }
  async function archive(draft) {
    try {
      await invoke("world_voice_draft_archive", { ...owner(), id: draft.id });
      tell("The take is archived.", "ok");
    } catch (error) {
      tell(errorText(error), "bad");
    }
    await listDrafts();
  }

  async function listDrafts() {
    try {
      const listing = await invoke("world_voice_drafts", owner());
      document.body.dataset.voiceDrafts = String(listing.drafts.length);
      const unreadable = listing.unreadable
        ? [el("li", { class: "hint" }, `${counted(listing.unreadable, "saved take")} could not be read.`)] : [];
      drafts.replaceChildren(...listing.drafts.map((d, i) => el("li", {},
        `Take of ${when(d.createdAt)} · ${clock(d.durationMs)} `,
        el("button", { type: "button", id: `voice-attach-${i}`, onclick: () => attach(d) }, "Attach to this entry"), " ",
        el("button", { type: "button", id: `voice-archive-${i}`, onclick: () => archive(d) }, "Archive"))), ...unreadable);
      if (!listing.drafts.length && !listing.unreadable) drafts.replaceChildren(el("li", { class: "hint" }, "No saved takes."));
    } catch (error) {
      // An entry made since the last save is not in the World file yet, so the back end knows no
      // takes of it: it has none, and they are asked for again once the World is saved. Only a
      // saved World that has lost the entry is worth the back end's words.
      if (session.unsaved || session.saving) {
        drafts.replaceChildren(el("li", { class: "hint" }, "No saved takes."));
        listOnceSaved();
      } else {
        drafts.replaceChildren(el("li", { class: "hint" }, errorText(error)));
      }
    }
  }
  let waiting = null;
  function listOnceSaved() {
    if (waiting) return;
    waiting = session.onState?.(() => {
      if (session.unsaved || session.saving) return;
      waiting?.();
      waiting = null;
      if (drafts.isConnected) listDrafts();
    }) ?? null;
  }

  show(null);
  if (session.worldFile) listDrafts();
  return el("div", { class: "voice-recorder" },
    el("p", {}, record, " ", pause, " ", finish, " ", el("label", { for: "voice-level" }, "Level "), meter),
    stateWords, el("h4", {}, "Saved takes"), drafts, said);
}
