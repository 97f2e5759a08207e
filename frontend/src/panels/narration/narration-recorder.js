// Recording a chapter in the narration panel: choose the microphone, test it, record with a level
// meter, pause and carry on, take back the last piece, throw the take away, or keep it as the
// chosen chapter's take. The state is polled while a take exists and told in words.
import { el, statusLine } from "../../ui/panel-kit.js";
import { refusalWords } from "../../ui/refusal-words.js";

const clock = (seconds) => {
  const s = Math.floor(seconds ?? 0);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
};
// dB full scale as the meter shows it, with a real minus sign.
const level = (db) => (db <= -120 ? "silence" : `${Math.round(db)} dB`.replace("-", "\u2212"));

// Level channels of microphone tests, numbered from a random start so two windows never share one.
let lastMeterChannel = Math.floor(Math.random() * 1e9);

// `chosen()`: the chapter a kept take goes to; `kept(record)`: the narration record after keeping.
export function narrationRecorder({ invoke, projectPath, chosen, chosenTitle, kept }) {
  const { line, say, step } = statusLine();
  const devices = el("select", { id: "narration-microphone", "aria-label": "Microphone" });
  const meter = el("meter", { id: "narration-level", min: "-60", max: "0", low: "-30", high: "-6", optimum: "-18",
    value: "-60", "aria-label": "Input level" });
  const levelWords = el("span", { id: "narration-level-words" }, "silence");
  const stateWords = el("p", { id: "narration-record-state", "aria-live": "polite" }, "Not recording.");
  const button = (id, label, action) => el("button", { type: "button", id, onclick: action }, label);
  const record = button("narration-record", "Record", () => start());
  const pause = button("narration-record-pause", "Pause", () => pauseOrResume());
  const redo = button("narration-record-redo", "Take back the last piece", () => takeBack());
  const cancel = button("narration-record-cancel", "Throw the take away", () => throwAway());
  const keep = button("narration-record-keep", "Keep for this chapter", () => keepTake());
  const test = button("narration-mic-test", "Test the microphone", () => testMicrophone());
  let timer = null;
  let state = null;

  function show(next) {
    state = next;
    const active = Boolean(state);
    document.body.dataset.narrationRecording = !active ? "none" : state.paused ? "paused" : "recording";
    pause.disabled = redo.disabled = cancel.disabled = keep.disabled = !active;
    record.disabled = false;
    pause.textContent = state?.paused ? "Carry on" : "Pause";
    if (!active) {
      stateWords.textContent = "Not recording.";
      meter.value = -60;
      levelWords.textContent = "silence";
      return;
    }
    meter.value = Math.max(-60, state.peakDb);
    levelWords.textContent = level(state.peakDb);
    const pieces = state.segments === 1 ? "1 piece" : `${state.segments} pieces`;
    stateWords.textContent = state.error ? refusalWords(state.error, "The take stopped")
      : state.limitReached ? `The take reached its longest length at ${clock(state.seconds)}. Keep it or throw it away.`
      : state.paused ? `Paused at ${clock(state.seconds)} (${pieces}).`
      : `Recording… ${clock(state.seconds)}${state.heardAnything ? "" : " — no sound yet"}.`;
    document.body.dataset.narrationSeconds = String(Math.floor(state.seconds));
  }

  async function poll() {
    try {
      show(await invoke("narration_record_state"));
    } catch (error) {
      say(refusalWords(error), "bad");
    }
    if (state) timer = setTimeout(poll, 250);
    else timer = null;
  }
  const watch = () => { if (!timer) poll(); };

  async function listDevices() {
    const listed = await step("Looking for microphones…", () => invoke("narration_input_devices"));
    if (!listed) return;
    devices.replaceChildren(...(listed.length ? listed : [{ id: "", label: "No microphone found" }]).map((d) =>
      el("option", { value: d.id, selected: d.isDefault }, d.isDefault ? `${d.label} (the system's choice)` : d.label)));
  }

  // The chapter a take is for is the one chosen when its recording began: the chapter list keeps
  // the keyboard while recording, and an arrow key there would otherwise file the take elsewhere.
  let recordingFor = null;
  async function start() {
    const ok = await step("Opening the microphone…", () =>
      invoke("narration_record_start", { deviceId: devices.value || null }).then(() => true));
    if (!ok) return;
    recordingFor = { index: chosen(), title: chosenTitle() };
    say(`Recording for “${recordingFor.title}”. Pause whenever you like.`, "ok");
    watch();
  }
  async function pauseOrResume() {
    if (!state) return;
    const command = state.paused ? "narration_record_resume" : "narration_record_pause";
    await step(state.paused ? "Carrying on…" : "Pausing…", () => invoke(command));
    watch();
  }
  async function takeBack() {
    const kept = await step("Taking back the last piece…", () => invoke("narration_record_redo"));
    if (kept === undefined) return;
    say(`The last piece is gone; ${clock(kept)} kept. Carry on when you are ready.`, "ok");
    watch();
  }
  async function throwAway() {
    await step("Throwing the take away…", () => invoke("narration_record_cancel"));
    recordingFor = null;
    show(null);
    say("The take was thrown away.", "ok");
  }
  async function keepTake() {
    const taking = recordingFor ?? { index: chosen(), title: chosenTitle() };
    const saved = await step("Saving the take and measuring it…", () =>
      invoke("narration_record_finish", { projectPath, scriptIndex: taking.index }));
    const after = await invoke("narration_record_state").catch(() => null);
    show(after);
    if (!saved) return;
    recordingFor = null;
    kept(saved, taking.index);
    say(`The take is kept for “${taking.title}”.`, "ok");
  }
  // The test sends its level to a channel of its own while it listens; the meter follows it.
  async function testMicrophone() {
    const channel = String(++lastMeterChannel);
    const unlisten = await window.__SORVEL__?.listen?.(`channel:${channel}`, (event) => {
      const db = Number(event.payload);
      meter.value = Math.max(-60, db);
      levelWords.textContent = level(db);
    });
    const clip = await step("Listening for three seconds… speak now.", () =>
      invoke("narration_microphone_test", { deviceId: devices.value || null, meter: `__CHANNEL__:${channel}` }));
    unlisten?.();
    if (!state) { meter.value = -60; levelWords.textContent = "silence"; }
    if (clip) say("The microphone hears you.", "ok");
  }

  const box = el("section", { class: "narration-recorder", "aria-label": "Record this chapter" },
    el("h3", {}, "Record this chapter"),
    el("p", {}, el("label", { for: "narration-microphone" }, "Microphone: "), devices, " ", test),
    el("p", {}, record, " ", pause, " ", redo, " ", cancel, " ", keep),
    el("p", {}, el("label", { for: "narration-level" }, "Level: "), meter, " ", levelWords),
    stateWords, line);
  show(null);
  listDevices().then(() => invoke("narration_record_state").then((s) => { show(s); if (s) watch(); }).catch(() => {}));
  return box;
}
