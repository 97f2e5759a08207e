// A reader's walk through the atlas directory: the cards, the kind filter, the pages of cards,
// searches with and without excerpts, the keys, and the way back from an article.
(() => {
  const out = {};
  const nav = document.querySelector("body > header#contents > nav");
  const cards = [...nav.querySelectorAll("a.reader-directory__card")];
  const part = (card, name) => card.querySelector(".reader-directory__" + name);
  const visible = () => cards.filter((card) => !card.closest("li").hidden);
  const titles = () => visible().map((card) => part(card, "title").textContent);
  out.ready = nav.hasAttribute("data-reader-ready");
  out.cards = cards.map((card) => ({
    title: part(card, "title") && part(card, "title").textContent,
    kind: part(card, "kind") && part(card, "kind").textContent,
    image: !!(part(card, "image") && part(card, "image").querySelector("img[src^='data:image/'], svg > use[href^='#reader-image-']")),
  }));
  out.searchShown = !document.getElementById("reader-search").hidden;
  const controls = nav.querySelector(".reader-directory__controls");
  if (!controls) return JSON.stringify(out);
  const query = controls.querySelector("input[type=search]");
  const kind = controls.querySelector("select");
  const reset = [...controls.querySelectorAll("button")].find((b) => b.textContent === "Start again");
  const status = controls.querySelector("p[role=status]");
  const more = nav.querySelector("button.reader-directory__more");
  const state = () => ({
    status: status.textContent, titles: titles(), more: !more.hidden,
    excerpts: visible().map((card) => (part(card, "excerpt") ? part(card, "excerpt").textContent : null)),
  });
  const type = (text) => {
    query.value = text;
    query.dispatchEvent(new Event("input", { bubbles: true }));
    return state();
  };
  const press = (key) => query.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  out.heading = controls.querySelector("h2").textContent;
  out.kinds = [...kind.options].map((option) => option.textContent);
  out.start = state();
  more.click();
  out.afterMore = state();
  out.moreFocusedCard = cards.indexOf(document.activeElement);
  kind.value = "Character";
  kind.dispatchEvent(new Event("change", { bubbles: true }));
  out.character = state();
  reset.click();
  out.reset = state();
  out.lantern = type("LANTERN");
  out.beacon = type("beacon");
  out.crown = type("crown");
  out.shore = type("  shore  long ");
  press("Enter");
  out.enterFocused = titles().length > 0 && document.activeElement === visible()[0];
  press("Escape");
  out.escaped = { query: query.value, status: status.textContent };
  const chosen = cards[2];
  chosen.click();
  const back = document.querySelector(chosen.getAttribute("href") + " a[href='#contents']");
  back.focus();
  back.click();
  out.returnedTo = cards.indexOf(document.activeElement);
  return JSON.stringify(out);
})()
