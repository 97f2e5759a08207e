// Narration: the book's chapters as the narrator reads them, each with its take, a check of the
// take against the audiobook retailer's rules in words, mastering, and the mastered MP3's place;
// and the whole book's audiobook package for the narrator.
import { audiobookPackage } from "../export/audiobook-package.js";
import { el, statusLine } from "../../ui/panel-kit.js";
import { checkVerdict } from "./narration-words.js";
import { narrationRecorder } from "./narration-recorder.js";
import { pronunciationList } from "./pronunciation-list.js";
import { fileName, placeWords } from "../../ui/refusal-words.js";

export const title = "Narration";
export const menu = "Book";
export const key = "KeyN";  // Ctrl+Alt+N

const kAudioFilter = { name: "Audio", extensions: ["wav", "mp3", "m4a", "aac", "flac"] };

// What each rule checks, in an author's words.
const kRuleNames = {
  rms: "Loudness (RMS)",
  peak: "Loudest peak",
  noise_floor: "Background noise",
  noise_after_levelling: "Noise once levelled up",
  sample_rate: "Sample rate",
  duration: "Length",
  head_room_tone: "Room tone before the speech",
  tail_room_tone: "Room tone after the speech",
  clipping: "Clipping",
};

const minutes = (m) => (m < 1 ? "under a minute" : `about ${Math.round(m)} min`);

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const list = el("ol", { class: "narration-scripts", "aria-label": "Chapters to narrate" });
  const report = el("div", { class: "narration-report", "aria-live": "polite" });
  const pathField = el("input", { id: "narration-take-path", type: "text", size: "40",
    "aria-label": "Path of the take to import", placeholder: "for example /home/me/Music/chapter-1.wav" });
  let scripts = [];
  let record = { takes: [] };
  let chosen = 0;

  const takeOf = (index) => record.takes.find((t) => t.scriptIndex === index);

  function draw() {
    document.body.dataset.narrationTakes = String(record.takes.length);
    document.body.dataset.narrationMastered = String(record.takes.filter((t) => t.state === "mastered").length);
    if (!scripts.length) return list.replaceChildren(el("li", {}, "This book has no chapter to narrate yet."));
    list.replaceChildren(...scripts.map((script) => {
      const take = takeOf(script.index);
      const state = !take ? "No take yet"
        : take.state === "mastered" ? `Mastered: ${fileName(take.masteredPath)}`
        : `Take: ${fileName(take.sourcePath)}`;
      const pick = el("input", { type: "radio", name: "narration-script", id: `narration-script-${script.index}`,
        value: String(script.index), onchange: () => { chosen = script.index; report.replaceChildren(); } });
      pick.checked = script.index === chosen;
      return el("li", { class: "narration-script" },
        el("label", { for: pick.id }, pick, ` ${script.title || "Untitled"} (${minutes(script.estMinutes)}) — `,
          el("span", { class: "narration-state" }, state)));
    }));
  }

  async function reload() {
    const [listed, stored] = await Promise.all([
      step("Reading the chapters…", () => invoke("narration_scripts", { projectPath })),
      step("Reading the takes…", () => invoke("narration_get", { projectPath })),
    ]);
    if (listed) scripts = listed;
    if (stored) record = stored;
    draw();
  }

  async function importTake(path) {
    if (!path) return say("Choose a take to import first.", "bad");
    const saved = await step("Measuring the take…", () =>
      invoke("narration_import", { projectPath, scriptIndex: chosen, sourcePath: path }));
    if (!saved) return;
    record = saved;
    draw();
    say("The take is imported and measured.", "ok");
    await check();
  }

  async function chooseTake() {
    const path = await invoke("plugin:dialog|open", { options: { title: "Choose a take", filters: [kAudioFilter] } })
      .catch(() => null);
    if (path) await importTake(path);
  }

  async function check() {
    const take = takeOf(chosen);
    if (!take) return say("This chapter has no take yet: import one first.", "bad");
    const result = await step("Checking the take…", () => invoke("narration_check", { projectPath, takeId: take.id }));
    if (!result) return;
    const failed = result.checks.filter((c) => !c.passed);
    // A take already mastered is not put right by mastering it again.
    const mastered = take.state === "mastered";
    const fixable = mastered ? 0 : failed.filter((c) => c.fixableByMastering).length;
    const why = masterTooQuiet(take, result);
    document.body.dataset.narrationFailed = String(failed.length);
    const verdict = checkVerdict({ failed: failed.length, fixable, mastered, tooShort: why.length > 0 });
    report.replaceChildren(
      el("p", { id: "narration-verdict" }, verdict),
      el("ul", { class: "narration-checks" }, ...result.checks.map((c) => el("li", { class: c.passed ? "ok" : "bad" },
        `${c.passed ? "✓" : "✗"} ${kRuleNames[c.rule] ?? c.rule}: ${c.measured} (needs ${c.required})` +
        (!c.passed && c.fixableByMastering && take.state !== "mastered" ? " — mastering fixes this" : "")))),
      ...why);
  }

  // A master is levelled to its target before its room tone is added; in a take of a few seconds,
  // the two seconds of near silence at its ends bring the whole file below the loudness rule.
  function masterTooQuiet(take, result) {
    const rms = result.checks.find((c) => c.rule === "rms");
    const seconds = result.measurement?.durationSecs ?? 0;
    if (take.state !== "mastered" || !rms || rms.passed || (result.measurement?.rmsDb ?? 0) > -23 || seconds > 60) return [];
    // The length as the list of checks shows it, so the two never disagree.
    const length = result.checks.find((c) => c.rule === "duration")?.measured ?? `${seconds.toFixed(1)} s`;
    return [el("p", { id: "narration-why", class: "hint" }, `This take is short (${length}): the speech was ` +
      "levelled to the target, but the room tone added before and after it, two seconds of near silence, brings the " +
      "loudness of the whole file below the rule. A longer take, or this one recorded with the next passage, meets it.")];
  }

  async function master() {
    const take = takeOf(chosen);
    if (!take) return say("This chapter has no take yet: import one first.", "bad");
    const saved = await step("Mastering the take and writing the MP3…", () =>
      invoke("narration_master", { projectPath, takeId: take.id }));
    if (!saved) return;
    record = saved;
    draw();
    say(`Mastered. The MP3 is ${placeWords(takeOf(chosen)?.masteredPath)}.`, "ok");
    await check();
  }

  const recorder = narrationRecorder({ invoke, projectPath, chosen: () => chosen,
    chosenTitle: () => scripts.find((s) => s.index === chosen)?.title || "Untitled",
    kept: async (saved, index) => { record = saved; chosen = index ?? chosen; draw(); await check(); } });
  container.append(el("h2", {}, "Narration"),
    el("p", { class: "hint" }, "Choose a chapter, import its take, check it against the audiobook retailer's rules, " +
      "then master it: the MP3 goes into the book's exports folder, under narration."),
    list,
    recorder,
    el("p", {}, el("button", { type: "button", id: "narration-choose", onclick: () => chooseTake() }, "Import a take…")),
    el("form", { class: "narration-path", onsubmit: (e) => { e.preventDefault(); importTake(pathField.value.trim()); } },
      el("label", { for: "narration-take-path" }, "Or type where the take's file is: "), pathField,
      el("button", { type: "submit", id: "narration-import" }, "Import")),
    el("p", {},
      el("button", { type: "button", id: "narration-check", onclick: () => check() }, "Check"), " ",
      el("button", { type: "button", id: "narration-master", onclick: () => master() }, "Master and write the MP3")),
    report, line,
    pronunciationList({ invoke, projectPath }),
    el("h3", {}, "The whole audiobook"),
    audiobookPackage({ invoke, projectPath, save: context.save, id: "narration-audiobook" }));
  await reload();
  container.querySelector("input[name=narration-script]")?.focus();
}
