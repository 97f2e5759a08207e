// The reader's search script: a fixed text whose SHA-256 digest the reader's content security
// policy names, so that it is the one script the page runs (besides the model viewer).
#include "src/export/world_reader/pages/reader_styles.hpp"

namespace sorvel::exporting::world_reader {

std::string_view reader_search_script() {
  static constexpr std::string_view script =
      R"JS(// Fixed reader enhancement. Only already-projected DOM text enters this index.
(function () {
  "use strict";
  try {
    var section = document.getElementById("reader-search");
    if (!section) return;
    var nav = document.querySelector("body > header#contents > nav");
    if (nav && nav.hasAttribute("data-reader-unified-search")) return;
    var input = section.querySelector("#reader-query");
    var clear = section.querySelector("button[data-clear]");
    var more = section.querySelector("button[data-more]");
    var status = section.querySelector("p[role=status]");
    var list = section.querySelector("ol");
    if (!input || !clear || !more || !status || !list) return;
    var PAGE = 50;
    var prefix = location.href.indexOf("about:srcdoc") === 0 ? "about:srcdoc" : "";
    var normalize = function (text) {
      return String(text).normalize("NFKD").replace(/[\u0300-\u036f\u1ab0-\u1aff\u1dc0-\u1dff\u20d0-\u20ff\ufe20-\ufe2f]/g, "").toLowerCase();
    };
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
    var fill = function (template, count, total) {
      return template.replace("{shown}", String(count)).replace("{total}", String(total));
    };
    var showMore = function (focusFirst) {
      var start = shown;
      var end = Math.min(matches.length, shown + PAGE);
      var firstNew = null;
      for (var k = start; k < end; k++) {
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.href = prefix + "#" + matches[k].id;
        link.textContent = matches[k].title;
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
      var terms = normalize(input.value.slice(0, 256)).split(/\s+/).filter(function (t) { return t.length > 0; });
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
  return script;
}

}  // namespace sorvel::exporting::world_reader
