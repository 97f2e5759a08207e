// Building the World screen's nodes. Every text given as a child becomes a text node, and every
// attribute goes through setAttribute: an author's free text never reaches the page as markup.
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "class") node.className = value;
    else if (key.startsWith("on") && typeof value === "function") node.addEventListener(key.slice(2), value);
    else if (key === "value") node.value = String(value);
    else if (key === "checked") node.checked = Boolean(value);
    else node.setAttribute(key, value === true ? "" : String(value));
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false || child === "") continue;
    node.append(typeof child === "string" || typeof child === "number" ? document.createTextNode(String(child)) : child);
  }
  return node;
}

// A labelled field: `<label>Words <input></label>`.
export function field(label, control, hint = "") {
  return el("label", { class: "world-field" }, el("span", { class: "world-field-label" }, label), control,
    hint ? el("span", { class: "hint" }, hint) : null);
}
