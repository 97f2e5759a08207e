// The two forms beside a drawn map that make and dress its studio map: the recipe a studio map is
// made from, and the studio map's own style. Each answers what the author chose, or says what is
// wrong in words.
import { html, labelled, say } from "../draw.js";
import * as recipe from "./studio_recipe.js";
import { studioSheetProblem } from "./drawn_model.js";

function choice(id, label, options, chosen) {
  return labelled(label, html("select", { id }, ...options.map(([value, words]) => {
    const o = html("option", { value }, words);
    if (value === chosen) o.selected = true;
    return o;
  })));
}

// An emptied number field is no number (Number("") would read it as 0).
export const numberIn = (text) => (String(text).trim() === "" ? NaN : Number(text));

// The recipe form; `make(studio)` is given the studio map it makes.
export function recipeForm(mapName, make) {
  const said = html("p", { class: "status", role: "status", id: "studio-recipe-said" });
  const seed = html("input", { type: "text", id: "studio-seed", placeholder: "Left empty, the map's name" });
  const density = html("input", { type: "number", id: "studio-density", min: 0, max: 1, step: 0.1, value: "0.5" });
  const form = html("div", { class: "map-chosen studio-recipe" },
    html("h3", {}, "A studio map from a recipe"),
    choice("studio-kind", "It shows", recipe.kMapKinds, "realm"),
    choice("studio-theme", "Its theme", recipe.kThemes, "vellum"),
    choice("studio-size", "Its size", recipe.kSizes, "medium"),
    choice("studio-water", "Its water", recipe.kWaters, "coast"),
    labelled("How full (0 to 1)", density),
    labelled("Seed (the same word makes the same map)", seed),
    html("button", { type: "button", id: "studio-make", onclick: () => {
      const value = (id) => form.querySelector(`#${id}`).value;
      const asked = { kind: value("studio-kind"), theme: value("studio-theme"), size: value("studio-size"),
        water: value("studio-water"), seed: seed.value || mapName || "", density: numberIn(density.value) };
      const problem = recipe.recipeProblem(asked);
      if (problem) { say(said, problem); said.className = "status bad"; return; }
      make(recipe.studioFromRecipe(asked));
    } }, "Make the studio map"), said);
  return form;
}

// The recipe form for a sheet a studio map can be made on; for any other, the words of why not,
// so that a studio map never leaves the World unsaveable.
export function studioOffer(doc, make) {
  const problem = studioSheetProblem(doc);
  if (problem) return html("p", { class: "hint", id: "studio-recipe-refused" }, problem);
  return recipeForm(doc.name, make);
}

// The style form for the studio map `studio`; `use(style)` is given the custom style chosen, or
// null when the author takes the map's own style away.
export function styleForm(studio, use) {
  const own = studio.customStyle;
  const colours = own?.colors ?? recipe.themePalette(studio.theme);
  const said = html("p", { class: "status", role: "status", id: "studio-style-said" });
  const name = html("input", { type: "text", id: "studio-style-name", value: own?.name ?? "" });
  const swatches = recipe.kPaletteKeys.map(([key, words]) =>
    html("label", { class: "studio-swatch" }, html("input", { type: "color", id: `studio-colour-${key}`, value: colours[key] ?? "#000000" }), ` ${words}`));
  const switches = recipe.kStyleSwitches.map(([key, words]) => {
    const box = html("input", { type: "checkbox", id: `studio-switch-${key}` });
    box.checked = own?.[key] === true;
    return html("label", { class: "check" }, box, ` ${words}`);
  });
  const form = html("div", { class: "map-chosen studio-style" },
    html("h3", {}, own ? `Its own style${own.name ? `: “${own.name}”` : ""}` : "A style of its own"),
    labelled("The style's name", name),
    choice("studio-font", "Lettering", recipe.kFonts, own?.font ?? "newsreader"),
    choice("studio-title-font", "Title", recipe.kFonts, own?.titleFont ?? "cormorant"),
    html("div", { class: "studio-swatches" }, ...swatches), ...switches,
    html("div", { class: "map-row" },
      html("button", { type: "button", id: "studio-style-use", onclick: () => {
        const value = (id) => form.querySelector(`#${id}`).value;
        const made = recipe.customStyle({ name: name.value, font: value("studio-font"), titleFont: value("studio-title-font"),
          colors: Object.fromEntries(recipe.kPaletteKeys.map(([key]) => [key, value(`studio-colour-${key}`)])),
          switches: Object.fromEntries(recipe.kStyleSwitches.map(([key]) => [key, form.querySelector(`#studio-switch-${key}`).checked])) });
        if (made.problem) { say(said, made.problem); said.className = "status bad"; return; }
        use(made.style);
      } }, "Use this style"),
      own ? html("button", { type: "button", id: "studio-style-drop", onclick: () => use(null) }, "The theme's own look") : null),
    said);
  return form;
}
