// The book's review team: the advance readers who get review copies, each with an address, a
// note and where they are (invited, sent, reviewed…). The whole team is saved in one piece; a
// team changed elsewhere since it was read is reloaded rather than overwritten.
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Review team";
export const menu = "Book";
export const key = "KeyR";  // Ctrl+Alt+R

const kStates = [["invited", "Invited"], ["sent", "Copy sent"], ["downloaded", "Downloaded"], ["reviewed", "Reviewed"],
  ["accepted", "Accepted"], ["declined", "Declined"]];

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const list = el("ul", { class: "arc-team" });
  let team = null;

  const row = (member) => {
    const name = el("input", { value: member.name, "aria-label": "Name", placeholder: "Name", autocomplete: "off" });
    const email = el("input", { value: member.email, "aria-label": "E-mail address", placeholder: "E-mail address", type: "email" });
    const note = el("input", { value: member.note ?? "", "aria-label": "Note", placeholder: "Note" });
    const state = el("select", { "aria-label": "Where this reader is" },
      ...kStates.map(([key, words]) => el("option", { value: key, selected: key === (member.state ?? "invited") }, words)));
    const item = el("li", { class: "arc-member" }, name, email, state, note,
      el("button", { type: "button", onclick: () => item.remove() }, "Remove"));
    item.read = () => ({ ...member, name: name.value, email: email.value, state: state.value,
      note: note.value === "" && member.note === undefined ? undefined : note.value });
    return item;
  };

  function draw(next) {
    team = next;
    list.replaceChildren(...team.members.map(row));
    document.body.dataset.arcMembers = String(team.members.length);
  }

  async function load() {
    const loaded = await step("Reading the review team…", () => invoke("arc_team_get", { projectPath }));
    if (loaded) draw(loaded);
  }

  async function save() {
    const members = [...list.children].map((item) => item.read());
    const saved = await step("Saving the review team…", () =>
      invoke("arc_team_set", { projectPath, members, expectedGeneration: team.generation }));
    if (!saved) return;
    const dropped = members.length - saved.members.length;
    draw(saved);
    say(dropped ? `Saved. ${dropped} reader${dropped === 1 ? "" : "s"} without an address ${dropped === 1 ? "was" : "were"} left out.`
      : "The review team is saved.", "ok");
  }

  const add = el("button", { type: "button", onclick: () => {
    const item = row({ id: "", name: "", email: "" });
    list.append(item);
    item.querySelector("input").focus();
  } }, "Add a reader");
  container.append(el("h3", {}, "Review team"), list,
    el("div", { class: "arc-actions" }, add, el("button", { type: "button", id: "arc-save", onclick: () => save() }, "Save"),
      el("button", { type: "button", onclick: () => load() }, "Reload")), line);
  await load();
  add.focus();
}
