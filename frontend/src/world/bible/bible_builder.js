// "Build the Bible…": the author chooses how far into the series the Bible reaches and what it is
// made of (the World's entries, systems, events, relations, maps and boards, and the scenes of
// the series' books, as `world_bible_sources` lists them); the entries' pictures come with them
// (`world_read_bible_images`). The Bible is then kept in the World, where its export and the
// companion book take it from. Opened from the World screen and from the shelf's companion step.
import { el } from "../dom.js";
import { errorText } from "../session.js";
import { bibleSources, composeBible, horizonWords, visibleAt } from "./bible_compose.js";
import { sha256Hex } from "./sha256.js";

// A picture as the Bible keeps it: PNG bytes (other pictures drawn into PNG), their digest and
// size, and words that describe it. Null when the picture cannot be shown.
export async function biblePicture(url, alt, branchLabel) {
  const img = await new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image.naturalWidth > 0 && image.naturalHeight > 0 ? image : null);
    image.onerror = () => resolve(null);
    image.src = url;
  });
  if (!img) return null;
  let png = url;
  if (!url.startsWith("data:image/png;base64,")) {
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    canvas.getContext("2d").drawImage(img, 0, 0);
    png = canvas.toDataURL("image/png");
  }
  const pngBase64 = png.slice(png.indexOf(",") + 1);
  const bytes = Uint8Array.from(atob(pngBase64), (c) => c.charCodeAt(0));
  const picture = { pngBase64, sha256: sha256Hex(bytes), width: img.naturalWidth, height: img.naturalHeight, alt };
  if (branchLabel) picture.branchLabel = branchLabel;
  return picture;
}

// `owner`: whose World this is, for its books' scenes ({ kind: "book", projectPath } or
// { kind: "series", seriesId }); `save(world)` keeps the World with its new Bible; `onBuilt(bible)`.
export function openBibleBuilder({ invoke, worldFile, world, branchLabel = null, owner = null, save, onBuilt = () => {} }) {
  const dialog = el("dialog", { class: "panel bible-builder", "aria-label": "Build the Bible" });
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite", id: "bible-build-said" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; document.body.dataset.bibleSaid = text; };
  const horizon = el("select", { id: "bible-horizon", "aria-label": "The Bible reaches" });
  const label = el("input", { id: "bible-horizon-label", autocomplete: "off", "aria-label": "Its horizon, in words" });
  const list = el("div", { class: "bible-source-list", role: "group", "aria-label": "What the Bible is made of" });
  const issues = el("ul", { class: "hint bible-source-issues" });
  const build = el("button", { type: "button", class: "primary", id: "bible-build" }, "Build the Bible");
  let offered = [];
  const chosen = new Set();
  let labelTouched = false;

  const horizonValue = () => (horizon.value ? Number(horizon.value) : null);
  label.addEventListener("input", () => { labelTouched = true; });

  function drawList() {
    const at = horizonValue();
    const groups = new Map();
    offered.forEach((source, i) => {
      if (!groups.has(source.group)) groups.set(source.group, []);
      groups.get(source.group).push([source, i]);
    });
    list.replaceChildren(...[...groups].map(([group, rows]) => el("fieldset", {}, el("legend", {}, group),
      ...rows.map(([source, i]) => {
        const box = el("input", { type: "checkbox", id: `bible-source-${i}`, checked: chosen.has(source.key) });
        box.disabled = !visibleAt(source, at);
        box.addEventListener("change", () => { if (box.checked) chosen.add(source.key); else chosen.delete(source.key); });
        return el("label", { class: "bible-source" }, box, ` ${source.title}`,
          box.disabled ? el("span", { class: "hint" }, ` (from Book ${source.firstVisibleIn})`) : null);
      }))));
    if (!offered.length) list.replaceChildren(el("p", { class: "hint" }, "The World holds nothing to make a Bible of yet."));
  }

  horizon.addEventListener("change", () => {
    if (!labelTouched) label.value = horizonWords(horizonValue());
    drawList();
  });

  async function load() {
    let books = [];
    if (owner) {
      try {
        const found = await invoke("world_bible_sources", { owner, worldFile, worldId: world.id, branchLabel });
        books = found.books ?? [];
        issues.replaceChildren(...(found.issues ?? []).map((i) => el("li", {}, `${i.title || "A book"}: ${i.message}`)));
      } catch (error) {
        issues.replaceChildren(el("li", {}, `The books' scenes cannot be offered: ${errorText(error)}`));
      }
    }
    offered = bibleSources(world, books);
    for (const s of offered) chosen.add(s.key);
    const last = Math.max(1, ...books.map((b) => b.position ?? 1));
    horizon.replaceChildren(el("option", { value: "" }, "Every book"),
      ...Array.from({ length: last }, (_, i) => el("option", { value: String(i + 1) }, `Up to Book ${i + 1}`)));
    const kept = world.bible?.composition?.horizon;
    horizon.value = Number.isInteger(kept) && kept >= 1 && kept <= last ? String(kept) : "";
    label.value = world.bible?.horizonLabel || horizonWords(horizonValue());
    drawList();
    say(`${offered.length} things of the World and its books can go into the Bible. Choose, then build it.`);
    document.body.dataset.bibleBuilder = "ready";
    horizon.focus();
  }

  build.addEventListener("click", async () => {
    const words = label.value.trim();
    if (!words) { say("Say in words how far the Bible reaches (for example “After Book 2”).", "bad"); return label.focus(); }
    build.disabled = true;
    try {
      const at = horizonValue();
      const names = [...new Set(offered.filter((s) => s.kind === "entry" && chosen.has(s.key) && visibleAt(s, at))
        .map((s) => (world.entities ?? []).find((e) => e.id === s.id)?.image).filter(Boolean))];
      const pictures = new Map();
      if (names.length) {
        say("Reading the entries' pictures…");
        const urls = await invoke("world_read_bible_images", { worldFile, worldId: world.id, names, expectedLabel: branchLabel });
        for (const name of names) {
          const entry = (world.entities ?? []).find((e) => e.image === name);
          const picture = urls[name] ? await biblePicture(urls[name], `The picture of ${entry?.name || name}`, branchLabel) : null;
          if (picture) pictures.set(name, picture);
        }
      }
      const bible = composeBible(world, offered, chosen, { horizon: at, horizonLabel: words, pictures, previous: world.bible });
      say("Keeping the Bible in the World…");
      await save({ ...world, bible });
      world.bible = bible;
      const shown = bible.sections.filter((s) => s.illustration).length;
      say(`The Bible is built: ${bible.sections.length} ${bible.sections.length === 1 ? "section" : "sections"}, ` +
        `${shown} ${shown === 1 ? "picture" : "pictures"}, reaching “${words}”.`, "ok");
      document.body.dataset.bibleBuilder = "built";
      dialog.close();
      onBuilt(bible);
    } catch (error) {
      say(errorText(error), "bad");
    } finally {
      build.disabled = false;
    }
  });

  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, "Build the Bible"),
    el("p", { class: "hint" }, "The Bible is what readers and collaborators may know of the series. Choose how far it reaches; what " +
      "comes later in the series is left out."),
    el("div", { class: "inline-form" }, el("label", {}, "It reaches ", horizon), el("label", {}, "In words ", label)),
    list, issues, el("div", { class: "review-actions" }, build,
      el("button", { type: "button", id: "bible-build-cancel", onclick: () => dialog.close() }, "Cancel")), line));
  const opener = document.activeElement;
  dialog.addEventListener("close", () => {
    dialog.remove();
    if (opener?.isConnected) opener.focus?.();
    if (document.body.dataset.bibleBuilder !== "built") document.body.dataset.bibleBuilder = "closed";
  });
  document.body.append(dialog);
  dialog.showModal();
  document.body.dataset.bibleBuilder = "loading";
  return load();
}
