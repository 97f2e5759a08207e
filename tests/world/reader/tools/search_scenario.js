// The page's full-text search, asked the same words with and without their marks.
(() => {
  const input = document.getElementById("reader-query");
  const find = (text) => {
    input.value = text;
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    return [...document.querySelectorAll("#reader-search ol a")].map((link) => link.textContent);
  };
  return JSON.stringify({
    arabic: find("\u0643\u062a\u0628"),
    arabicMarked: find("\u0643\u064e\u062a\u064e\u0628\u064e"),
    hebrew: find("\u05e9\u05dc\u05d5\u05dd"),
    latin: find("CAFE"),
    latinMarked: find("caf\u00e9"),
  });
})()
