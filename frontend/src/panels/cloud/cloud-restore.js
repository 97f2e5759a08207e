// Restore from the cloud on the shelf: on a computer that has no books yet, the author signs in
// and brings a book of their Sorvel Cloud account here as a new book, which joins its series
// again when it belongs to one. The sign-in code stays in this form only.
import { el, statusLine } from "../../ui/panel-kit.js";
import { restoreCloudBook, serviceChoice } from "./cloud-panel.js";

const kDefaultAddress = "https://api.sorvel.app/";

function refusal(error) {
  try {
    const parsed = JSON.parse(String(error));
    if (parsed && parsed.detail) return parsed.detail;
  } catch { /* a plain sentence */ }
  return String(error);
}

// A button among the shelf's actions opens the form in a dialog over the shelf.
export function mountShelfRestore(actions, { invoke, refreshShelf, openBook }) {
  const { line, say } = statusLine();
  line.id = "shelf-cloud-said";
  line.style.overflowWrap = "anywhere";
  const field = (id, label, attrs = {}) => el("input", { id, autocomplete: "off", "aria-label": label, ...attrs });
  const account = field("shelf-cloud-account", "Account", { autocomplete: "username",
    placeholder: "The e-mail address of your Sorvel account" });
  const token = field("shelf-cloud-token", "Sign-in code", { type: "password",
    placeholder: "The sign-in code from your account page" });
  const address = field("shelf-cloud-address", "Cloud service address", { value: kDefaultAddress });
  const book = field("shelf-cloud-book", "Cloud book to restore", { placeholder: "The cloud book’s code" });
  const restore = el("button", { type: "submit", class: "primary", id: "shelf-cloud-restore" }, "Restore as a new book");
  const open = el("button", { type: "button", id: "shelf-cloud-open-restored", hidden: "" }, "Open the restored book");
  const said = (text, kind) => {
    say(text, kind);
    document.body.dataset.shelfCloudSaid = text;
  };

  const close = el("button", { type: "button", id: "shelf-cloud-close", onclick: () => dialog.close() }, "Close");
  const form = el("form", { class: "cloud-restore-form" },
    el("h2", {}, "Restore a book from the cloud"),
    el("p", {}, "Bring a book of your Sorvel Cloud account to this computer as a new book. A book of a series " +
      "joins its series again, with the series World."),
    el("label", {}, "Account ", account), el("label", {}, "Sign-in code ", token),
    serviceChoice("shelf-cloud", address),
    el("label", {}, "Cloud book ", book),
    el("div", { class: "folder-row" }, restore, open, close), line);
  const dialog = el("dialog", { class: "panel cloud-restore", "aria-label": "Restore a book from the cloud" }, form);
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!account.value.trim() || !token.value) return said("Sign in first: your account and the sign-in code from your account page.", "bad");
    try {
      said("Downloading and checking the cloud book…");
      const { result, words } = await restoreCloudBook(invoke, { backendUrl: address.value.trim(), token: token.value,
        accountId: account.value.trim(), cloudBookId: book.value.trim() });
      said(words, "good");
      await refreshShelf();
      open.hidden = false;
      open.onclick = () => {
        dialog.close();
        openBook(result.path);
      };
      open.focus();
    } catch (error) {
      said(refusal(error), "bad");
    }
  });
  const button = el("button", { type: "button", id: "shelf-cloud-open",
    onclick: () => dialog.showModal() }, "Restore a book from the cloud…");
  actions.append(button);
  document.body.append(dialog);
  return button;
}
