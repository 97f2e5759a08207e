// Wiki page layouts: which blocks an entry's page shows and in what order (its text, its facts,
// a picture, a family tree, a timeline, featured entries, a map…); one layout for every page
// that has none of its own, and a layout per entry.
import { el, field } from "./dom.js";
import { entryById } from "./entries/entries.js";
import { blockKindWord, kBlockKinds } from "./entries/words.js";
import { newId } from "../room/ids.js";

export function mountLayouts(container, { session }) {
  let chosen = null;  // the entry id of the layout shown; null: every page's
  const draw = (focusId) => {
    const world = session.world;
    const layouts = world.wikiPages ?? [];
    const layout = layouts.find((l) => (l.entryId ?? null) === chosen) ?? null;
    const picker = el("select", { id: "layout-page", "aria-label": "Layout of" },
      el("option", { value: "" }, "Every page without a layout of its own"),
      ...(world.entities ?? []).map((e) => el("option", { value: e.id },
        `${e.name}${layouts.some((l) => l.entryId === e.id) ? " (its own layout)" : ""}`)));
    picker.value = chosen ?? "";
    picker.addEventListener("change", () => { chosen = picker.value || null; draw("layout-page"); });
    container.replaceChildren(el("div", { class: "layouts" }, el("h2", {}, "Page layouts"),
      el("p", { class: "hint" }, "What an entry's page shows, block by block. A layout of its own goes before the one of every page."),
      field("Layout of", picker),
      layout ? blocks(layout) : el("p", { class: "world-empty" }, chosen
        ? `“${entryById(world, chosen)?.name ?? ""}” follows the layout of every page.` : "No layout yet: pages show everything."),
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
      return el("li", { class: "layout-block" },
        el("strong", {}, blockKindWord(block.kind)), title, text,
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
