// A form over one record, built from its field list (blocks.js): every change hands a new
// record to `onChange`; keys the form does not touch keep their values as they were.
import { fieldLabel, isTechnical, valueWords } from "./labels.js";
import { editRuns, runsText } from "./editor/runs.js";
import { newId } from "./ids.js";

export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (key === "value") node.value = value;
    else node.setAttribute(key, value === true ? "" : value);
  }
  for (const child of children) if (child !== null && child !== undefined && child !== "") node.append(child);
  return node;
}

let serial = 0;
const fieldId = () => `field-${++serial}`;

function newItem(fields) {
  const item = {};
  for (const field of fields) {
    if (field.type === "id") item[field.key] = newId();
    else if (["text", "long"].includes(field.type)) item[field.key] = "";
    else if (["runs", "lines", "list", "grid"].includes(field.type)) item[field.key] = [];
    else if (field.type === "flag") item[field.key] = false;
    else if (field.type === "count") item[field.key] = 0;
  }
  return item;
}

function numberValue(text, integer) {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  const n = Number(trimmed);
  if (!Number.isFinite(n) || (integer && !Number.isInteger(n))) return null;  // not a number: not taken
  return n;
}

// A value the record did not take: the field shows the kept one again in place, the same
// element with its focus, the caret as far from the end as it was.
function putBack(input, text) {
  const after = input.value.length - (input.selectionEnd ?? input.value.length);
  input.value = text;
  if (input.ownerDocument?.activeElement === input && input.setSelectionRange) {
    const at = Math.max(0, text.length - after);
    input.setSelectionRange(at, at);
  }
}

// One control for one field; `set(value)` stores the field (undefined removes the key) and
// answers false when the record did not take it; `kept()` is the field's value as kept.
function control(field, value, set, context, kept) {
  const id = fieldId();
  const label = (text = fieldLabel(field)) => el("label", { for: id }, text);
  const row = (...children) => el("div", { class: `field field-${field.type}`, "data-key": field.key }, ...children);
  switch (field.type) {
    case "text": case "opt":
      return row(label(), el("input", { id, value: value ?? "", oninput: (e) => {
        if (set(field.type === "opt" && e.target.value === "" ? undefined : e.target.value) === false) putBack(e.target, kept() ?? "");
      } }));
    case "picture": {
      // The picture as the author knows it: a thumbnail and its file's name, never the
      // identifier the book keeps it under.
      const preview = el("img", { class: "picture-preview", alt: "", hidden: true });
      const name = el("span", { class: "picture-name" });
      const show = (assetId) => {
        const url = context?.pictureUrl?.(assetId);
        preview.hidden = !url;
        if (url) preview.src = url;
        else preview.removeAttribute("src");
        const file = context?.pictureName?.(assetId);
        name.textContent = file ?? (assetId ? "A picture this book does not hold" : "No picture yet");
      };
      preview.addEventListener("error", () => { preview.hidden = true; });
      show(value);
      const choose = context?.choosePicture ? el("button", { type: "button", id, title: "Choose a picture file for this block",
        onclick: async () => {
          const assetId = await context.choosePicture();
          if (assetId && set(assetId) !== false) show(assetId);
        } }, "Choose a picture…") : "";
      return row(el(choose ? "label" : "span", choose ? { for: id } : { class: "label" }, fieldLabel(field)),
        el("div", { class: "picture-field" }, preview, name, choose));
    }
    case "long": case "optlong":
      return row(label(), el("textarea", { id, rows: 3, class: field.mono ? "mono" : null, value: value ?? "",
        oninput: (e) => {
          if (set(field.type === "optlong" && e.target.value === "" ? undefined : e.target.value) === false) putBack(e.target, kept() ?? "");
        } }));
    case "runs": case "optruns": {
      let runs = value;
      return row(label(), el("textarea", { id, rows: 3, value: runsText(runs), oninput: (e) => {
        if (field.type === "optruns" && runs === undefined && e.target.value === "") return;
        const next = editRuns(runs, e.target.value);
        if (set(next) === false) putBack(e.target, runsText(runs));
        else runs = next;
      } }));
    }
    case "lines":
      return row(label(), el("textarea", { id, rows: Math.max(2, Math.min(8, (value || []).length + 1)),
        value: (value || []).join("\n"), title: "One a line",
        oninput: (e) => {
          if (set(e.target.value === "" ? [] : e.target.value.split("\n")) === false) putBack(e.target, (kept() || []).join("\n"));
        } }));
    case "num": case "int":
      return row(label(), el("input", { id, inputmode: field.type === "int" ? "numeric" : "decimal", value: value ?? "",
        oninput: (e) => {
          const n = numberValue(e.target.value, field.type === "int");
          e.target.setAttribute("aria-invalid", n === null ? "true" : "false");
          if (n !== null && set(n) === false) putBack(e.target, String(kept() ?? ""));
        } }));
    case "count":
      return row(label(), el("input", { id, inputmode: "numeric", value: value ?? 0,
        oninput: (e) => {
          const n = numberValue(e.target.value, true);
          const ok = n !== null && n !== undefined && n >= 0;
          e.target.setAttribute("aria-invalid", ok ? "false" : "true");
          if (ok && set(n) === false) putBack(e.target, String(kept() ?? 0));
        } }));
    case "bool": {
      const select = el("select", { id, onchange: (e) => {
        if (set(e.target.value === "" ? undefined : e.target.value === "yes") === false) e.target.value = kept() === true ? "yes" : kept() === false ? "no" : "";
      } },
        el("option", { value: "" }, "—"), el("option", { value: "yes" }, "Yes"), el("option", { value: "no" }, "No"));
      select.value = value === true ? "yes" : value === false ? "no" : "";
      return row(label(), select);
    }
    case "flag":
      return row(el("label", { for: id }, el("input", { id, type: "checkbox", checked: value === true,
        onchange: (e) => { if (set(e.target.checked) === false) e.target.checked = kept() === true; } }), " ", fieldLabel(field)));
    case "choice": {
      const options = [...(field.required ? [] : [""]), ...field.words];
      if (value !== undefined && !options.includes(value)) options.push(value);
      const select = el("select", { id, onchange: (e) => {
        if (set(e.target.value === "" ? undefined : e.target.value) === false) e.target.value = kept() ?? "";
      } },
        ...options.map((w) => el("option", { value: w }, w === "" ? "—" : field.labels?.[w] ?? valueWords(w))));
      select.value = value ?? "";
      return row(label(), select);
    }
    case "list": return listControl(field, value || [], set, context);
    case "grid": return gridControl(field, value || [], set);
    case "plans": case "map": return mapControl(field, value, set, context);
    case "record":
      return el("fieldset", { class: "field field-record", "data-key": field.key }, el("legend", {}, fieldLabel(field)),
        buildForm(field.fields, value ?? field.init ?? {}, (next) =>
          set(field.optional && Object.keys(next).length === 0 ? undefined : next), context));
    case "kept":
      return value === undefined ? null : row(el("span", { class: "label" }, fieldLabel(field)),
        el("code", { class: "kept", title: "Kept as it is" }, JSON.stringify(value)));
    default: return null;  // identifiers are shown by the inspector
  }
}

function listControl(field, items, set, context) {
  const box = el("fieldset", { class: "field field-list", "data-key": field.key }, el("legend", {}, fieldLabel(field)));
  items.forEach((item, index) => {
    const replace = (next) => {
      const all = items.map((x, i) => (i === index ? next : x));
      if (set(all) === false) return false;
      items = all;
    };
    const entry = el("div", { class: "list-item" }, buildForm(field.fields, item, replace, context),
      el("div", { class: "item-actions" },
        el("button", { type: "button", title: "Move this entry up", disabled: index === 0,
          onclick: () => { const next = [...items]; [next[index - 1], next[index]] = [next[index], next[index - 1]]; set(next, true); } }, "↑"),
        el("button", { type: "button", title: "Remove this entry",
          onclick: () => set(items.filter((_, i) => i !== index), true) }, "Remove")));
    box.append(entry);
  });
  box.append(el("button", { type: "button", class: "add", onclick: () => set([...items, newItem(field.fields)], true) },
    `Add to ${fieldLabel(field).toLowerCase()}`));
  return box;
}

// Named records, each entry's name and its form: a chapter's scene plans (`plans`, each new one
// named for itself) or the type styles of a block's parts (`map`, a new entry takes the name
// typed beside "Add"; absent once empty).
function mapControl(field, value, set, context) {
  let map = value ?? {};
  const box = el("fieldset", { class: "field field-list", "data-key": field.key }, el("legend", {}, fieldLabel(field)));
  for (const name of Object.keys(map)) {
    box.append(el("div", { class: "list-item" }, el("strong", {}, name),
      buildForm(field.fields, map[name], (next) => {
        const all = { ...map, [name]: next };
        if (set(all) === false) return false;
        map = all;
      }, context),
      el("div", { class: "item-actions" }, el("button", { type: "button", title: `Remove “${name}”`, onclick: () => {
        const { [name]: _gone, ...rest } = map;
        set(field.type === "map" && !Object.keys(rest).length ? undefined : rest, true);
      } }, "Remove"))));
  }
  if (field.type === "plans") {
    box.append(el("button", { type: "button", class: "add", onclick: () => set({ ...map, [newId().slice(0, 8)]: {} }, true) },
      `Add to ${fieldLabel(field).toLowerCase()}`));
    return box;
  }
  const listId = fieldId();
  const name = el("input", { "aria-label": `Name of the new entry of ${fieldLabel(field).toLowerCase()}`, list: listId,
    placeholder: field.names?.join(", ") || "Name" });
  const note = el("span", { class: "hint", role: "status" });
  const add = () => {
    const key = name.value.trim();
    if (!key) return (note.textContent = "Type a name first.");
    if (key in map) return (note.textContent = `“${key}” is already there.`);
    set({ ...map, [key]: {} }, true);
  };
  box.append(el("div", { class: "item-actions" }, name,
    el("datalist", { id: listId }, ...(field.names || []).map((n) => el("option", { value: n }))),
    el("button", { type: "button", class: "add", onclick: add }, "Add"), note));
  return box;
}

function gridControl(field, rows, set) {
  const width = Math.max(1, ...rows.map((r) => r.length));
  const table = el("table", { class: "grid" });
  rows.forEach((cells, r) => {
    const tr = el("tr");
    for (let c = 0; c < width; c++) {
      tr.append(el("td", {}, el("input", { "aria-label": `Row ${r + 1}, cell ${c + 1}`, value: cells[c] ?? "",
        oninput: (e) => {
          const next = rows.map((x) => [...x]);
          while (next[r].length <= c) next[r].push("");
          next[r][c] = e.target.value;
          if (set(next) === false) return putBack(e.target, rows[r][c] ?? "");
          rows = next;
        } })));
    }
    tr.append(el("td", {}, el("button", { type: "button", title: "Remove this row",
      onclick: () => set(rows.filter((_, i) => i !== r), true) }, "Remove")));
    table.append(tr);
  });
  return el("fieldset", { class: "field field-grid", "data-key": field.key }, el("legend", {}, fieldLabel(field)), table,
    el("button", { type: "button", onclick: () => set([...rows, Array(width).fill("")], true) }, "Add a row"),
    el("button", { type: "button", onclick: () => set(rows.map((r) => [...r, ""]), true) }, "Add a column"));
}

// The form of one record. Fields that are absent and may stay absent wait under "More fields".
// `onChange(record, redraw)`: redraw is true when the form's own shape changed (an entry added);
// an answer of false turns the change down, and the control shows the kept value again in place.
// `extraTechnical`: nodes shown with the technical fields (an identifier, say).
export function buildForm(fields, record, onChange, context, extraTechnical = []) {
  const form = el("div", { class: "record-form" });
  const more = el("details", { class: "more" }, el("summary", {}, "More fields"));
  const technical = el("details", { class: "more technical" }, el("summary", {}, "Show technical details"));
  let current = record;
  for (const field of fields) {
    const set = (value, redraw = false) => {
      const next = { ...current };
      if (value === undefined) delete next[field.key];
      else next[field.key] = value;
      if (onChange(next, redraw) === false) return false;
      current = next;
      return true;
    };
    const node = control(field, record[field.key], set, context, () => current[field.key]);
    if (!node) continue;
    const optional = ["opt", "optlong", "optruns", "num", "int", "bool", "kept", "choice", "record", "plans", "map"].includes(field.type) && !field.required;
    (isTechnical(field) ? technical : optional && record[field.key] === undefined ? more : form).append(node);
  }
  if (more.children.length > 1) form.append(more);
  technical.append(...extraTechnical);
  if (technical.children.length > 1) form.append(technical);
  return form;
}
