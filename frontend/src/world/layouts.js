// Wiki page layouts: which blocks a page of the World reader shows and in what order (its text,
// its facts, a picture, a family tree, a timeline, featured entries, a map…); one layout for the
// front page (it belongs to no entry) and one for any entry's page. A page without a layout shows
// the World's description (the front page) or the entry's text and facts.
import { el, field } from "./dom.js";
import { entryById } from "./entries/entries.js";
import { blockKindWord, kBlockKinds } from "./entries/words.js";
import { newId } from "../room/ids.js";

// What a map, timeline or board block shows: the World's maps, its time lines (or every event)
// and its boards, as [id, words]; other kinds name nothing.
function blockSources(world, kind) {
  if (kind === "map") return (world.maps ?? []).filter((m) => m.id).map((m) => [m.id, m.name || "Untitled map"]);
  if (kind === "timeline") {
    return [["", "Every event"], ...(world.tracks ?? []).filter((t) => t.id).map((t) => [t.id, t.name || "Untitled line"])];
  }
  if (kind === "canvas") {
    return (world.boards ?? []).filter((b) => b.id && !b.id.startsWith("__")).map((b) => [b.id, b.name || "Untitled board"]);
  }
  return null;
}

export function mountLayouts(container, { session }) {
  let chosen = null;  // the entry id of the layout shown; null: every page's
  const draw = (focusId) => {
    const world = session.world;
    const layouts = world.wikiPages ?? [];
    const layout = layouts.find((l) => (l.entryId ?? null) === chosen) ?? null;
    const picker = el("select", { id: "layout-page", "aria-label": "Layout of" },
      el("option", { value: "" }, "The front page"),
      ...(world.entities ?? []).map((e) => el("option", { value: e.id },
        `${e.name}${layouts.some((l) => l.entryId === e.id) ? " (its own layout)" : ""}`)));
    picker.value = chosen ?? "";
    picker.addEventListener("change", () => { chosen = picker.value || null; draw("layout-page"); });
    container.replaceChildren(el("div", { class: "layouts" }, el("h2", {}, "Page layouts"),
      el("p", { class: "hint" }, "What a page of the World reader shows, block by block: the front page, or an entry's page."),
      field("Layout of", picker),
      layout ? blocks(layout) : el("p", { class: "world-empty" }, chosen
        ? `“${entryById(world, chosen)?.name ?? ""}” has no layout: its page shows its text and facts.`
        : "No layout yet: the front page shows the World's description."),
      addBlockForm(layout)));
    if (focusId) document.getElementById(focusId)?.focus();
  };

  const change = (fn) => session.change(fn);

  function blocks(layout) {
    return el("ol", { class: "layout-blocks" }, ...layout.blocks.map((block, i) => {
      const title = el("input", { autocomplete: "off", value: block.title ?? "", "aria-label": `Heading of the ${blockKindWord(block.kind)} block`,
        placeholder: "heading (optional)" });
      title.addEventListener("input", () => change(() => { block.title = title.value; }));
      const move = (by) => {
        const to = i + by;
        if (to < 0 || to >= layout.blocks.length) return;
        change(() => { const b = [...layout.blocks]; [b[i], b[to]] = [b[to], b[i]]; layout.blocks = b; });
        draw(`block-${by < 0 ? "up" : "down"}-${to}`);
      };
      const text = block.kind === "text" || block.kind === "article" ? el("textarea", { rows: "2", "aria-label": "Text of the block" }) : null;
      if (text) {
        text.value = block.text ?? "";
        text.addEventListener("input", () => change(() => { block.text = text.value; }));
      }
      const sources = blockSources(session.world, block.kind);
      let source = null;
      if (sources) {
        source = el("select", { "aria-label": `What the ${blockKindWord(block.kind)} block shows` },
          ...(sources.some(([id]) => id === (block.sourceId ?? "")) ? [] : [el("option", { value: block.sourceId ?? "" }, "Choose…")]),
          ...sources.map(([id, words]) => el("option", { value: id }, words)));
        source.value = block.sourceId ?? "";
        source.addEventListener("change", () => change(() => { block.sourceId = source.value; }));
      }
      return el("li", { class: "layout-block" },
        el("strong", {}, blockKindWord(block.kind)), source, title, text,
        el("span", { class: "block-moves" },
          el("button", { type: "button", class: "small", id: `block-up-${i}`, title: "Earlier on the page", onclick: () => move(-1) }, "↑"),
          el("button", { type: "button", class: "small", id: `block-down-${i}`, title: "Later on the page", onclick: () => move(1) }, "↓"),
          el("button", { type: "button", class: "small", onclick: () => {
            change((w) => {
              layout.blocks = layout.blocks.filter((b) => b !== block);
              if (!layout.blocks.length) w.wikiPages = (w.wikiPages ?? []).filter((l) => l !== layout);
            });
            draw("layout-block-kind");
          } }, "Remove")));
    }));
  }

  function addBlockForm(layout) {
    const kind = el("select", { id: "layout-block-kind", "aria-label": "Kind of block" },
      ...kBlockKinds.map(([k, words]) => el("option", { value: k }, words)));
    const said = el("p", { class: "status bad", role: "status" });
    const form = el("form", { class: "inline-form" }, kind, el("button", { type: "submit" }, "Add the block"), said);
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (layout && layout.blocks.length >= 64) { said.textContent = "A page holds at most 64 blocks."; return; }
      const block = { id: newId(), kind: kind.value };
      const sources = blockSources(session.world, kind.value);
      if (sources?.length) block.sourceId = sources[0][0];
      change((w) => {
        if (layout) layout.blocks = [...layout.blocks, block];
        else w.wikiPages = [...(w.wikiPages ?? []), { entryId: chosen, blocks: [block] }];
      });
      draw("layout-block-kind");
    });
    return form;
  }

  draw();
  return { unmount() {} };
}
