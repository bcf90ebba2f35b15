/*
 * Supplies the one HTML page as a raw string literal. It holds styles for the header with the
 * customer display and drawer, for documents as paper sheets, for tall lines and for barcode
 * images, plus a script that polls the server. Every 300 ms the script fetches /version. Only when
 * that text differs from the version of the state last shown does it load /state.json and rebuild
 * the whole roll.
 */
#include "fpsim/web_page.h"

namespace qx::fpsim {

// The pointer refers to a string literal, so it stays valid for the whole program.
const char* PaperPageHtml() {
  // render pads each display line to 20 characters. The drawer state becomes both the text and the
  // class, so "open" selects the amber style. Each document becomes a section at least lineLength
  // characters wide. A line with a barcode is shown as the image /barcodes/<line>.png instead of
  // text, and a line of size above 1 gets the tall class, which doubles its height by scaling its
  // span. The view stays at the end only when a state was shown before and the reader was within
  // 40 pixels of the bottom. Fetch errors are swallowed and the next round is scheduled anyway.
  return R"html(<!DOCTYPE html>
<html lang="it">
<head>
<meta charset="utf-8">
<title>fpsim: the paper</title>
<style>
  body { margin: 0; background: #d8d8d3; font-family: sans-serif; color: #222; }
  header { position: sticky; top: 0; z-index: 1; display: flex; gap: 2em; align-items: center;
           padding: 0.7em 1.5em; background: #3a3f44; color: #eee; }
  header h1 { font-size: 1em; margin: 0; font-weight: normal; }
  #display { font-family: "Liberation Mono", "DejaVu Sans Mono", monospace; font-size: 16px; white-space: pre;
             background: #0d2a14; color: #7dff9b; padding: 0.3em 0.6em; border-radius: 3px; line-height: 1.25; }
  #drawer { font-size: 0.9em; padding: 0.3em 0.7em; border-radius: 3px; background: #555; }
  #drawer.open { background: #b8860b; color: #111; }
  #roll { padding: 1em 0 3em; }
  .document { background: #fff; margin: 1.2em auto; padding: 0.8em 1.2em 1.2em; width: max-content;
              box-shadow: 0 1px 4px rgba(0,0,0,0.3); }
  .document h2 { font-size: 12px; font-weight: bold; margin: 0 0 0.8em; padding-bottom: 0.3em;
                 border-bottom: 1px dashed #999; color: #555; }
  .document.open h2::after { content: " (printing)"; color: #b00; }
  .paper { font-family: "Liberation Mono", "DejaVu Sans Mono", monospace; font-size: 14px; }
  .line { white-space: pre; height: 17px; line-height: 17px; overflow: hidden; }
  .line.tall { height: 34px; }
  .line.tall span { display: inline-block; transform: scaleY(2); transform-origin: 0 0; }
  .barcode { text-align: center; padding: 4px 0; }
  .barcode img { image-rendering: pixelated; }
  #empty { text-align: center; color: #666; margin-top: 3em; }
</style>
</head>
<body>
<header>
  <h1>fpsim</h1>
  <div id="display" title="customer display"></div>
  <div id="drawer">drawer closed</div>
</header>
<main id="roll"><p id="empty">Nothing printed yet.</p></main>
<script>
"use strict";
let shown = null;

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function renderDocument(d, lineLength) {
  const section = element("section", d.open ? "document open" : "document");
  section.id = "document-" + d.number;
  const heading = "Document " + d.number + " \u00b7 " + d.kind + (d.title ? " \u00b7 " + d.title : "");
  section.appendChild(element("h2", "", heading));
  const paper = element("div", "paper");
  paper.style.minWidth = lineLength + "ch";  // a wide barcode widens the sheet
  for (const line of d.lines) {
    if (line.barcode) {
      const box = element("div", "barcode");
      const img = element("img");
      img.src = "/barcodes/" + line.barcode.line + ".png";
      img.alt = line.text.trim();
      img.title = line.barcode.type + " " + line.barcode.value;
      box.appendChild(img);
      paper.appendChild(box);
      continue;
    }
    const row = element("div", line.size > 1 ? "line tall" : "line");
    row.appendChild(element("span", "", line.text));
    paper.appendChild(row);
  }
  section.appendChild(paper);
  return section;
}

function render(state) {
  const display = document.getElementById("display");
  display.textContent = state.display.map(l => l.padEnd(20)).join("\n");
  const drawer = document.getElementById("drawer");
  drawer.textContent = "drawer " + state.drawer;
  drawer.className = state.drawer;
  const roll = document.getElementById("roll");
  // Someone reading the end of the roll keeps seeing its end; the first look starts at the top.
  const atEnd = shown !== null &&
                window.innerHeight + window.scrollY >= document.body.scrollHeight - 40;
  roll.replaceChildren(...state.documents.map(d => renderDocument(d, state.lineLength)));
  if (!state.documents.length) roll.appendChild(element("p", "", "Nothing printed yet.")).id = "empty";
  if (atEnd) window.scrollTo(0, document.body.scrollHeight);
}

async function poll() {
  try {
    const version = await (await fetch("/version", {cache: "no-store"})).text();
    if (version !== shown) {
      const state = await (await fetch("/state.json", {cache: "no-store"})).json();
      render(state);
      shown = state.version;
    }
  } catch (e) {
    // The simulator stopped or is restarting: try again on the next round.
  }
  setTimeout(poll, 300);
}
poll();
</script>
</body>
</html>
)html";
}

}  // namespace qx::fpsim
