// The World's systems (a magic, a law, an economy): each with its rules, and a rule's limit (a
// measure and the most it may reach).
import { el, field } from "./dom.js";
import { newId } from "../room/ids.js";
import { askYesNo } from "../ui/ask.js";

export function mountSystems(container, { session, status }) {
  const draw = (focusId) => {
    const systems = session.world.systems ?? [];
    container.replaceChildren(el("div", { class: "systems" },
      el("h2", {}, "Systems"),
      el("p", { class: "hint" }, "The rules the World keeps: how its magic works, what its laws allow, what things cost."),
      ...systems.map((system, i) => systemCard(system, i)),
      newSystemForm()));
    if (focusId) document.getElementById(focusId)?.focus();
  };

  function systemCard(system, i) {
    const name = el("input", { id: `system-name-${i}`, autocomplete: "off", value: system.name, "aria-label": "Name of the system" });
    name.addEventListener("input", () => session.change(() => { system.name = name.value; }));
    const rules = (system.rules ?? []).map((rule, r) => ruleRow(system, rule, i, r));
    const ruleName = el("input", { id: `rule-new-${i}`, autocomplete: "off", "aria-label": "Name of the rule", placeholder: "Name of the rule" });
    const statement = el("input", { autocomplete: "off", "aria-label": "What the rule says", placeholder: "What the rule says" });
    const said = el("p", { class: "status bad", role: "status" });
    const form = el("form", { class: "inline-form" }, ruleName, statement, el("button", { type: "submit" }, "Add the rule"));
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (!ruleName.value.trim()) { said.textContent = "Name the rule first."; return ruleName.focus(); }
      session.change(() => { system.rules = [...(system.rules ?? []), { id: newId(), name: ruleName.value.trim(), statement: statement.value.trim() }]; });
      draw(`rule-new-${i}`);
    });
    return el("section", { class: "system", "aria-label": system.name || "A system" },
      el("div", { class: "system-head" }, field("System", name),
        el("button", { type: "button", class: "small", onclick: async () => {
          if (!(await askYesNo({ title: "Remove a system", message: `Remove the system “${system.name}” and its rules?`,
            kind: "warning", okLabel: "Remove", cancelLabel: "Keep it" }))) return;
          session.change((w) => { w.systems = (w.systems ?? []).filter((s) => s !== system); });
          draw();
        } }, "Remove the system")),
      rules.length ? el("ul", { class: "rules" }, ...rules) : el("p", { class: "hint" }, "No rules yet."), form, said);
  }

  function ruleRow(system, rule, i, r) {
    const name = el("input", { autocomplete: "off", value: rule.name, "aria-label": "Name of the rule" });
    name.addEventListener("input", () => session.change(() => { rule.name = name.value; }));
    const statement = el("textarea", { rows: "2", "aria-label": `What “${rule.name}” says` });
    statement.value = rule.statement ?? "";
    statement.addEventListener("input", () => session.change(() => { rule.statement = statement.value; }));
    const metric = el("input", { autocomplete: "off", value: rule.limit?.metric ?? "", "aria-label": "Limited measure", placeholder: "a measure (casts a day, coins…)" });
    const max = el("input", { type: "number", step: "any", value: rule.limit ? String(rule.limit.max) : "", "aria-label": "At most" });
    const said = el("span", { class: "status bad", role: "status" });
    const setLimit = () => {
      const m = metric.value.trim(), v = max.value.trim();
      if (!m && !v) { said.textContent = ""; session.change(() => { delete rule.limit; }); return; }
      const n = Number(v);
      if (!m || v === "" || !Number.isFinite(n)) { said.textContent = "A limit needs a measure and a number."; return; }
      said.textContent = "";
      session.change(() => { rule.limit = { metric: m, max: n }; });
    };
    metric.addEventListener("input", setLimit);
    max.addEventListener("input", setLimit);
    return el("li", { class: "rule", id: `rule-${i}-${r}` }, el("div", { class: "rule-head" }, name,
      el("button", { type: "button", class: "small", onclick: () => {
        session.change(() => { system.rules = system.rules.filter((x) => x !== rule); });
        draw(`rule-new-${i}`);
      } }, "Remove")), statement,
      el("div", { class: "limit" }, el("span", {}, "Limit:"), metric, el("span", {}, "at most"), max, said));
  }

  function newSystemForm() {
    const name = el("input", { id: "system-new", autocomplete: "off", "aria-label": "Name of a new system", placeholder: "The Tide Magic, The Guild Law…" });
    const form = el("form", { class: "inline-form" }, name, el("button", { type: "submit", class: "primary" }, "Add the system"));
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (!name.value.trim()) return name.focus();
      session.change((w) => { w.systems = [...(w.systems ?? []), { id: newId(), name: name.value.trim(), rules: [] }]; });
      status(`The system “${name.value.trim()}” is in the World.`, "ok");
      draw(`rule-new-${(session.world.systems.length - 1)}`);
    });
    return form;
  }

  draw();
  return { unmount() {} };
}
