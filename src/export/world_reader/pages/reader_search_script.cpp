// The reader's search script: a fixed text whose SHA-256 digest the reader's content security
// policy names, so that it is the one script the page runs (besides the model viewer). Under the
// atlas presentation that the preview may add, it also turns the contents into a directory of
// cards with their own filter.
#include "src/export/world_reader/pages/reader_styles.hpp"

namespace sorvel::exporting::world_reader {

// The view points at the static literal below, so it stays valid for the whole run and callers own
// nothing. The script tries the card directory first. Only when that reports full takeover, with a
// filter present and exactly one card for each article, does the plain full-text search stay
// unstarted. An exception in the directory is caught and the search is still tried, so the two
// parts must stay independent. Matching is the same in both: text is decomposed, stripped of
// combining marks and lowercased, and every term must occur, so "Élan Vital" becomes "elan" and
// "vital".
std::string_view reader_search_script() {
  static constexpr std::string_view script =
      R"JS(// Fixed reader enhancement. Only already-projected DOM text enters this index.
(function () {
  "use strict";
  var normalize = function (text) {
    return String(text).normalize("NFKD").replace(/\p{M}/gu, "").toLowerCase();
  };
  var termsOf = function (value) {
    return normalize(String(value).slice(0, 256)).split(/\s+/).filter(function (t) { return t.length > 0; });
  };
  var fill = function (template, count, total) {
    return template.replace("{shown}", String(count)).replace("{total}", String(total));
  };
  var prefix = location.href.indexOf("about:srcdoc") === 0 ? "about:srcdoc" : "";
  var nav = document.querySelector("body > header#contents > nav");
  var remembered = null;
  var remember = function (event) {
    var link = event.target && event.target.closest ? event.target.closest("a") : null;
    if (link) remembered = link;
  };

  // The text of an element with its pieces kept apart, so that words never run together.
  var wordsOf = function (element) {
    var parts = [];
    var walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) parts.push(node.data);
    return parts.join(" ").split(/\s+/).filter(function (w) { return w.length > 0; });
  };
  // Up to 24 words from 6 before the first word holding a term, at most 240 characters.
  var excerptOf = function (words, terms) {
    var hit = -1;
    for (var w = 0; w < words.length && hit < 0; w++) {
      var word = normalize(words[w]);
      for (var t = 0; t < terms.length; t++) if (word.indexOf(terms[t]) !== -1) { hit = w; break; }
    }
    if (hit < 0) return "";
    var start = Math.max(0, hit - 6);
    var end = Math.min(words.length, start + 24);
    var chars = Array.from(words.slice(start, end).join(" "));
    var cut = chars.length > 240;
    var text = chars.slice(0, 240).join("").replace(/\s+$/, "");
    return (start > 0 ? "\u2026 " : "") + text + (cut || end < words.length ? " \u2026" : "");
  };

  // A picture for a card: the header's own data URL picture, or its sprite picture when the
  // symbol holds one picture of a known kind.
  var pictureFor = function (header) {
    var kinds = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+\/=]+$/;
    var images = header.querySelectorAll("img");
    for (var i = 0; i < images.length; i++) {
      var src = images[i].getAttribute("src") || "";
      if (kinds.test(src)) {
        var img = document.createElement("img");
        img.alt = "";
        img.src = src;
        return img;
      }
    }
    var use = header.querySelector("svg.reader-image > use");
    var ref = use ? use.getAttribute("href") || "" : "";
    if (!/^#reader-image-[1-9][0-9]*$/.test(ref)) return null;
    var symbol = document.querySelector("#reader-assets symbol" + ref);
    if (!symbol || symbol.children.length !== 1) return null;
    var inner = symbol.children[0];
    var box = (symbol.getAttribute("viewBox") || "").split(" ");
    if (inner.localName !== "image" || !kinds.test(inner.getAttribute("href") || "") || box.length !== 4) return null;
    if (!/^[1-9][0-9]*$/.test(box[2]) || !/^[1-9][0-9]*$/.test(box[3])) return null;
    var ns = "http://www.w3.org/2000/svg";
    var svg = document.createElementNS(ns, "svg");
    svg.setAttribute("viewBox", "0 0 " + box[2] + " " + box[3]);
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    var drawn = document.createElementNS(ns, "use");
    drawn.setAttribute("href", ref);
    drawn.setAttribute("width", box[2]);
    drawn.setAttribute("height", box[3]);
    svg.appendChild(drawn);
    return svg;
  };

  var span = function (className, child) {
    var element = document.createElement("span");
    element.className = className;
    if (typeof child === "string") element.textContent = child;
    else if (child) element.appendChild(child);
    return element;
  };

  // Directory mode: the contents become cards, optionally with their own filter. Answers whether
  // the directory took over the full-text search.
  var directory = function () {
    var template = document.querySelector('style[data-reader-template="atlas"]');
    if (!template || !nav) return false;
    var cards = [];
    var perArticle = {};
    var links = nav.querySelectorAll("a[href]");
    for (var i = 0; i < links.length; i++) {
      var link = links[i];
      var match = /^(?:about:srcdoc)?#((?:entry|map)-[1-9][0-9]*)$/.exec(link.getAttribute("href") || "");
      if (!match) continue;
      var target = document.getElementById(match[1]);
      var header = target && target.localName === "article" ? target.querySelector(":scope > header") : null;
      var kindNode = header ? header.querySelector(":scope > p:first-child") : null;
      var title = (link.textContent || "").trim();
      var kind = kindNode ? (kindNode.textContent || "").trim() : "";
      while (link.firstChild) link.removeChild(link.firstChild);
      link.appendChild(span("reader-directory__title", title));
      var picture = header ? pictureFor(header) : null;
      if (picture) link.appendChild(span("reader-directory__image", picture));
      if (kind) link.appendChild(span("reader-directory__kind", kind));
      link.classList.add("reader-directory__card");
      link.addEventListener("click", remember);
      if (target && target.localName === "article") perArticle[target.id] = (perArticle[target.id] || 0) + 1;
      cards.push({ link: link, item: link.closest("li") || link, title: normalize(title), kind: kind, article: target && target.localName === "article" ? target : null });
    }
    nav.setAttribute("data-reader-ready", "");
    document.addEventListener("click", function (event) {
      var back = event.target && event.target.closest ? event.target.closest("main > article a") : null;
      if (!back || !/#contents$/.test(back.getAttribute("href") || "") || !remembered || !remembered.isConnected) return;
      event.preventDefault();
      remembered.focus();
    });
    if (!template.hasAttribute("data-filter")) return false;

    var articles = document.querySelectorAll("main > article");
    var reuse = articles.length > 0;
    for (var a = 0; a < articles.length; a++) if (perArticle[articles[a].id] !== 1) reuse = false;
    for (var c = 0; c < cards.length; c++) {
      cards[c].words = reuse && cards[c].article ? wordsOf(cards[c].article) : [];
      cards[c].text = normalize(cards[c].words.join(" "));
      cards[c].excerpt = null;
    }
    var text = function (name) { return template.getAttribute(name) || ""; };
    var controls = document.createElement("div");
    controls.className = "reader-directory__controls";
    var heading = document.createElement("h2");
    heading.id = "reader-directory-title";
    heading.textContent = text("data-title");
    var query = document.createElement("input");
    query.type = "search";
    query.maxLength = 256;
    query.autocomplete = "off";
    if (text("data-filter")) query.setAttribute("aria-label", text("data-filter"));
    else query.setAttribute("aria-labelledby", heading.id);
    var chooser = document.createElement("select");
    chooser.setAttribute("aria-label", text("data-kind"));
    var all = document.createElement("option");
    all.value = "";
    all.textContent = text("data-all");
    chooser.appendChild(all);
    var counts = {};
    for (var k = 0; k < cards.length; k++) if (cards[k].kind) counts[cards[k].kind] = (counts[cards[k].kind] || 0) + 1;
    var language = document.documentElement.lang || undefined;
    var byLocale = function (x, y) {
      try { return x.localeCompare(y, language); } catch (error) { return x.localeCompare(y); }
    };
    Object.keys(counts).sort(byLocale).forEach(function (kind) {
      var option = document.createElement("option");
      option.value = kind;
      option.textContent = kind + " (" + counts[kind] + ")";
      chooser.appendChild(option);
    });
    var resetButton = document.createElement("button");
    resetButton.type = "button";
    resetButton.textContent = text("data-reset");
    var status = document.createElement("p");
    status.setAttribute("role", "status");
    status.setAttribute("aria-live", "polite");
    var moreButton = document.createElement("button");
    moreButton.type = "button";
    moreButton.className = "reader-directory__more";
    moreButton.textContent = text("data-more");
    controls.appendChild(heading);
    controls.appendChild(query);
    controls.appendChild(chooser);
    controls.appendChild(resetButton);
    controls.appendChild(status);
    nav.insertBefore(controls, nav.firstChild);
    nav.appendChild(moreButton);

    var PAGE = 36;
    var found = [];
    var shown = 0;
    var showMore = function (focusFirst) {
      var end = Math.min(found.length, shown + PAGE);
      for (var s = shown; s < end; s++) found[s].item.hidden = false;
      if (focusFirst && end > shown) found[shown].link.focus();
      shown = end;
      moreButton.hidden = shown >= found.length;
      status.textContent = fill(text("data-count"), shown, found.length);
    };
    var apply = function () {
      var terms = termsOf(query.value);
      var kind = chooser.value;
      found = [];
      shown = 0;
      for (var m = 0; m < cards.length; m++) {
        var card = cards[m];
        var haystack = reuse ? card.text : card.title;
        var fits = !kind || card.kind === kind;
        for (var t = 0; t < terms.length && fits; t++) fits = haystack.indexOf(terms[t]) !== -1;
        card.item.hidden = true;
        if (card.excerpt) { card.excerpt.remove(); card.excerpt = null; }
        if (!fits) continue;
        var excerpt = reuse && terms.length > 0 ? excerptOf(card.words, terms) : "";
        if (excerpt) {
          card.excerpt = span("reader-directory__excerpt", excerpt);
          card.link.appendChild(card.excerpt);
        }
        found.push(card);
      }
      showMore(false);
    };
    query.addEventListener("input", apply);
    query.addEventListener("keydown", function (event) {
      if (event.key === "Escape") { event.preventDefault(); query.value = ""; apply(); }
      else if (event.key === "Enter") { event.preventDefault(); if (found.length > 0) found[0].link.focus(); }
    });
    chooser.addEventListener("change", apply);
    resetButton.addEventListener("click", function () { query.value = ""; chooser.value = ""; apply(); query.focus(); });
    moreButton.addEventListener("click", function () { showMore(true); });
    apply();
    return reuse;
  };

  var takenOver = false;
  try {
    takenOver = directory();
  } catch (error) {
    // The contents stay plain links.
  }
  if (takenOver) return;
  try {
    var section = document.getElementById("reader-search");
    if (!section) return;
    if (nav && nav.hasAttribute("data-reader-unified-search")) return;
    var input = section.querySelector("#reader-query");
    var clear = section.querySelector("button[data-clear]");
    var more = section.querySelector("button[data-more]");
    var status = section.querySelector("p[role=status]");
    var list = section.querySelector("ol");
    if (!input || !clear || !more || !status || !list) return;
    var PAGE = 50;
    var index = [];
    var articles = document.querySelectorAll("main > article");
    for (var i = 0; i < articles.length; i++) {
      var article = articles[i];
      var heading = article.querySelector("h1");
      index.push({
        id: article.id,
        title: heading ? heading.textContent : article.id,
        text: normalize(article.textContent || "")
      });
    }
    var matches = [];
    var shown = 0;
    var timer = 0;
    var showMore = function (focusFirst) {
      var start = shown;
      var end = Math.min(matches.length, shown + PAGE);
      var firstNew = null;
      for (var k = start; k < end; k++) {
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.href = prefix + "#" + matches[k].id;
        link.textContent = matches[k].title;
        link.addEventListener("click", remember);
        item.appendChild(link);
        list.appendChild(item);
        if (!firstNew) firstNew = link;
      }
      shown = end;
      more.hidden = shown >= matches.length;
      status.textContent = fill(section.getAttribute("data-results") || "", shown, matches.length);
      if (focusFirst && firstNew) firstNew.focus();
    };
    var reset = function () {
      matches = [];
      shown = 0;
      while (list.firstChild) list.removeChild(list.firstChild);
      more.hidden = true;
      status.textContent = "";
    };
    var search = function (focusFirst) {
      if (timer) { clearTimeout(timer); timer = 0; }
      reset();
      var terms = termsOf(input.value);
      if (terms.length === 0) return;
      for (var j = 0; j < index.length; j++) {
        var entry = index[j];
        var all = true;
        for (var t = 0; t < terms.length && all; t++) all = entry.text.indexOf(terms[t]) !== -1;
        if (all) matches.push(entry);
      }
      if (matches.length === 0) {
        status.textContent = section.getAttribute("data-empty") || "";
        return;
      }
      showMore(focusFirst);
    };
    input.addEventListener("input", function () {
      if (timer) clearTimeout(timer);
      timer = setTimeout(function () { timer = 0; search(false); }, 100);
    });
    input.addEventListener("keydown", function (event) {
      if (event.key === "Enter") { event.preventDefault(); search(true); }
      else if (event.key === "Escape") { input.value = ""; search(false); }
    });
    clear.addEventListener("click", function () { input.value = ""; search(false); input.focus(); });
    more.addEventListener("click", function () { showMore(true); });
    document.addEventListener("visibilitychange", function () {
      if (document.hidden && timer) { clearTimeout(timer); timer = 0; }
    });
    section.hidden = false;
  } catch (error) {
    // The static page stays whole and usable without the search.
  }
})();
)JS";
  // Each call returns a view of the same characters, so a digest taken from one call matches the
  // text written from another. Nothing is filled in per page: the script reads labels and result
  // templates from attributes in the DOM when it runs, which lets one fixed text serve differing
  // worlds and languages.
  return script;
}

}  // namespace sorvel::exporting::world_reader
