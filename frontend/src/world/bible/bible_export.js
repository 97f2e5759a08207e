// "Export the bible…": the series bible as the author last saved it, written as a Markdown file
// of their choice with its pictures beside it in "bible-assets".
import { el } from "../dom.js";
import { errorText } from "../session.js";
import { bibleMarkdown } from "./bible_markdown.js";

const folderOf = (path) => path.replace(/[/\\][^/\\]*$/, "");
const kHorizonLine = "Written as of";

export function bibleExportRow({ session, invoke, projectPath }) {
  const said = el("p", { class: "status", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { said.textContent = text; said.className = `status ${kind}`; };
  const button = el("button", { type: "button", id: "bible-export" }, "Export the bible…");
  button.addEventListener("click", async () => {
    const bible = session.world.bible;
    if (!bible?.sections?.length) return say("The bible has no sections to export yet.", "bad");
    button.disabled = true;
    try {
      // The export writes the bible the World file holds: what is on screen is saved first.
      if (session.unsaved) {
        say("Saving the World…");
        await session.save();
      }
      const name = (session.world.name || "World").trim().replace(/[/\\:]/g, "-");
      const start = projectPath ? `${projectPath}/exports` : folderOf(session.worldFile);
      const path = await invoke("plugin:dialog|save", { options: { title: "Export the bible",
        defaultPath: `${start}/${name} bible.md`, filters: [{ name: "Markdown", extensions: ["md"] }] } });
      if (!path) return say("");
      say("Exporting the bible…");
      await invoke("world_export_bible", { worldFile: session.worldFile, expected: session.world.bible, path,
        title: bibleTitle(session), horizonLine: kHorizonLine });
      say(`The bible was exported to ${path}, its pictures beside it in “bible-assets”.`, "good");
    } catch (error) {
      say(errorText(error), "bad");
    } finally {
      button.disabled = false;
    }
  });
  // The Markdown view: the text the export will write, shown in place and kept up to date.
  const view = el("pre", { class: "bible-markdown", id: "bible-markdown", hidden: true, tabindex: "0",
    "aria-label": "The bible as Markdown" });
  const toggle = el("button", { type: "button", id: "bible-markdown-toggle", "aria-expanded": "false" }, "Show as Markdown");
  const refresh = () => { view.textContent = bibleMarkdown(session.world.bible ?? {}, bibleTitle(session), kHorizonLine); };
  toggle.addEventListener("click", () => {
    view.hidden = !view.hidden;
    toggle.textContent = view.hidden ? "Show as Markdown" : "Hide the Markdown";
    toggle.setAttribute("aria-expanded", String(!view.hidden));
    if (!view.hidden) refresh();
  });
  const row = el("div", { class: "bible-export" }, button, toggle, said, view);
  row.refresh = () => { if (!view.hidden) refresh(); };
  return row;
}

const bibleTitle = (session) => session.world.name || "Series bible";
