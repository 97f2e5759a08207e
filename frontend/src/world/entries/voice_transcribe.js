// Voice memos turned into text on this computer: "Transcribe" on a memo runs the local speech
// engine as a job (polled every second, which also keeps it alive; cancel stops it), and the
// text comes back for review before it is kept on the memo. Beside it, the local speech setup:
// the switch for local AI work, the speech pack and the optional language model, each with its
// download, progress and removal in words.
import { el } from "../dom.js";
import { errorText } from "../session.js";

const kLanguages = [["auto", "Detect the language"], ["en", "English"], ["de", "German"], ["fr", "French"],
  ["es", "Spanish"], ["it", "Italian"], ["pt", "Portuguese"], ["nl", "Dutch"], ["da", "Danish"], ["sv", "Swedish"],
  ["no", "Norwegian"], ["fi", "Finnish"], ["is", "Icelandic"], ["cs", "Czech"], ["pl", "Polish"], ["ro", "Romanian"],
  ["ja", "Japanese"], ["zh", "Chinese"], ["ko", "Korean"], ["ar", "Arabic"], ["hi", "Hindi"], ["bn", "Bengali"],
  ["uk", "Ukrainian"], ["ru", "Russian"], ["tr", "Turkish"], ["el", "Greek"], ["he", "Hebrew"], ["vi", "Vietnamese"],
  ["id", "Indonesian"], ["th", "Thai"]];

const clock = (ms) => {
  const tenths = Math.floor((ms ?? 0) / 100), s = Math.floor(tenths / 10);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}.${tenths % 10}`;
};
const megabytes = (n) => `${Math.round(n / 1048576)} MB`;

// Follows one speech job until it ends; `onState` sees every state.
function followJob(invoke, id, onState) {
  return new Promise((resolve, reject) => {
    const poll = async () => {
      try {
        const state = await invoke("world_speech_job_state", { id });
        onState(state);
        if (state.phase === "running") setTimeout(poll, 1000);
        else resolve(state);
      } catch (e) { reject(e); }
    };
    poll();
  });
}

// The names of the World's entries prime the engine: at most 640 characters of them.
function namesHint(world) {
  let hint = "";
  for (const e of world?.entities ?? []) {
    const name = (e.name ?? "").replace(/\u0000/g, "").trim();
    if (!name) continue;
    const next = hint ? `${hint}, ${name}` : name;
    if ([...next].length > 640) break;
    hint = next;
  }
  return hint;
}

// The "Transcribe" row of one memo, and the review of its text.
export function memoTranscriber(memo, entry, context, edit, index) {
  const { session, invoke } = context;
  const language = el("select", { id: `memo-language-${index}`, "aria-label": "Spoken language" },
    ...kLanguages.map(([code, words]) => el("option", { value: code }, words)));
  const said = el("p", { class: "status", role: "status", id: `memo-transcribe-status-${index}` });
  const review = el("div", { class: "memo-review", id: `memo-review-${index}` });
  const cancel = el("button", { type: "button", class: "small", id: `memo-cancel-${index}`, hidden: true }, "Stop");
  const start = el("button", { type: "button", class: "small", id: `memo-transcribe-${index}` }, "Transcribe");
  let job = null;
  const say = (text, kind = "info") => { said.className = `status ${kind}`; said.textContent = text; };
  // Where the memo's transcription stands, for the window's tests.
  const mark = (state) => { document.body.dataset.memoTranscription = state; };
  cancel.addEventListener("click", async () => {
    if (!job) return;
    say("Stopping the transcription…");
    await invoke("world_speech_job_cancel", { id: job }).catch(() => null);
  });
  start.addEventListener("click", async () => {
    if (!session.worldFile) return say("Save this World before transcribing its voice memos.", "bad");
    review.replaceChildren();
    start.disabled = true;
    try {
      job = await invoke("world_voice_transcribe", { worldFile: session.worldFile, expectedWorldId: session.world.id,
        entryId: entry.id, asset: memo.asset, language: language.value, vocabulary: namesHint(session.world) });
      cancel.hidden = false;
      mark("running");
      say("Preparing the transcription…");
      const end = await followJob(invoke, job, (s) => {
        if (s.phase !== "running") return;
        if (s.cancelling) say("Stopping the transcription…");
        else say(s.progress > 0 ? `Transcribing on this computer: ${s.progress}% done.` : "Reading the speech pack and the recording…");
      });
      if (end.phase === "ready") {
        const transcript = await invoke("world_speech_job_result", { id: job });
        showReview(transcript);
      } else if (end.phase === "cancelled") {
        mark("stopped");
        say("The transcription was stopped. The memo is unchanged.");
      } else {
        mark("failed");
        say(end.problem ?? "The transcription did not finish.", "bad");
      }
    } catch (e) {
      mark("failed");
      say(errorText(e), "bad");
    } finally {
      job = null;
      cancel.hidden = true;
      start.disabled = false;
    }
  });
  function showReview(transcript) {
    const segments = transcript.segments ?? [];
    if (!segments.length) {
      mark("empty");
      say("Nothing was heard in this memo.", "info");
      return;
    }
    mark("review");
    say("Read the text below, then keep it on the memo or discard it.", "ok");
    const keep = el("button", { type: "button", id: `memo-keep-${index}` }, "Keep this transcript");
    const discard = el("button", { type: "button", class: "small", id: `memo-discard-${index}` }, "Discard");
    keep.addEventListener("click", () => {
      edit(() => { memo.transcript = segments; });
      review.replaceChildren();
      mark("kept");
      say("The transcript is on the memo. Save the World to keep it.", "ok");
    });
    discard.addEventListener("click", () => { review.replaceChildren(); say("The transcript was discarded."); });
    review.replaceChildren(el("ol", { class: "memo-segments" },
      ...segments.map((s) => el("li", {}, el("span", { class: "hint" }, `${clock(s.startMs)}–${clock(s.endMs)} `), s.text))),
    el("div", { class: "actions" }, keep, discard));
  }
  return el("div", { class: "memo-transcriber" }, language, start, cancel, said, review);
}

// The switch for local AI work, the speech pack and the optional language model.
export function localSpeechPanel(context) {
  const { invoke } = context;
  const box = el("div", { class: "local-speech", id: "local-speech" });
  const said = el("p", { class: "status", role: "status", id: "local-speech-status" });
  const say = (text, kind = "info") => { said.className = `status ${kind}`; said.textContent = text; };
  const enabled = el("input", { type: "checkbox", id: "local-ai-enabled" });
  const packLine = el("p", { id: "speech-pack-line" }, "Looking for the speech pack…");
  const packButton = el("button", { type: "button", class: "small", id: "speech-pack-install" }, "Download the speech pack");
  const modelLine = el("p", { id: "language-model-line" }, "Looking for the language model…");
  const modelDownload = el("button", { type: "button", class: "small", id: "language-model-download" }, "Download the language model");
  const modelDelete = el("button", { type: "button", class: "small", id: "language-model-delete" }, "Remove the language model");

  async function refresh() {
    const settings = await invoke("get_app_settings", {}).catch(() => null);
    enabled.checked = Boolean(settings?.aiEnabled);
    const pack = await invoke("world_speech_pack_status", {}).catch(() => null);
    packLine.textContent = !pack ? "The speech pack's state could not be read."
      : pack.ready ? "The speech pack is installed: voice memos can be transcribed on this computer."
        : `The speech pack is not installed (${megabytes(pack.bytes)} to download once).`;
    packButton.hidden = Boolean(pack?.ready);
    showModel(await invoke("ai_model_status", {}).catch(() => null));
  }
  function showModel(status) {
    modelLine.textContent = !status ? "The language model's state could not be read."
      : status.present ? `The language model is on this computer (${megabytes(status.bytes)}).`
        : status.partialBytes ? `Part of the language model is here (${megabytes(status.partialBytes)}); the download resumes from there.`
          : "The optional language model is not on this computer.";
    modelDownload.hidden = Boolean(status?.present);
    modelDelete.hidden = !status || (!status.present && !status.partialBytes);
  }
  enabled.addEventListener("change", async () => {
    document.body.dataset.localAi = "saving";
    const settings = await invoke("get_app_settings", {}).catch(() => null);
    if (!settings) { enabled.checked = !enabled.checked; return say("The settings could not be read, so nothing changed.", "bad"); }
    try {
      await invoke("save_app_settings", { settings: { ...settings, aiEnabled: enabled.checked } });
      say(enabled.checked ? "Local AI work is on for this computer." : "Local AI work is off: nothing is downloaded or transcribed.", "ok");
      document.body.dataset.localAi = enabled.checked ? "on" : "off";
    } catch (e) { say(errorText(e), "bad"); enabled.checked = !enabled.checked; }
  });
  packButton.addEventListener("click", async () => {
    packButton.disabled = true;
    try {
      const id = await invoke("world_speech_pack_install", {});
      const end = await followJob(invoke, id, (s) => { if (s.phase === "running") say(`Downloading the speech pack: ${s.progress}% done.`); });
      if (end.phase === "ready") say("The speech pack is installed.", "ok");
      else if (end.phase === "cancelled") say("The download was stopped. Nothing was installed.");
      else say(end.problem ?? "The speech pack was not installed.", "bad");
    } catch (e) { say(errorText(e), "bad"); } finally { packButton.disabled = false; refresh(); }
  });
  modelDownload.addEventListener("click", async () => {
    modelDownload.disabled = true;
    say("Starting the language model's download…");
    const stop = globalThis.sorvel?.listen?.("ai-model-download-progress", (e) => {
      const p = e.payload ?? {};
      say(p.totalBytes ? `Downloading the language model: ${megabytes(p.downloadedBytes)} of ${megabytes(p.totalBytes)}.`
        : `Downloading the language model: ${megabytes(p.downloadedBytes)} so far.`);
    });
    try { showModel(await invoke("ai_model_download", {})); say("The language model is on this computer.", "ok"); }
    catch (e) { say(errorText(e), "bad"); refresh(); }
    finally { modelDownload.disabled = false; Promise.resolve(stop).then((f) => typeof f === "function" && f()); }
  });
  modelDelete.addEventListener("click", async () => {
    try { showModel(await invoke("ai_model_delete", {})); say("The language model was removed."); }
    catch (e) { say(errorText(e), "bad"); }
  });
  box.append(el("label", { class: "check" }, enabled, " Let Sorvel transcribe and run AI work on this computer"),
    packLine, packButton, modelLine, el("div", { class: "actions" }, modelDownload, modelDelete), said);
  refresh();
  return box;
}
