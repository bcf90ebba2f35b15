/*
 * Builds the snapshot the web page shows and serializes it to JSON. TakeWebState copies the
 * display, drawer and latest documents out of the model and stamps them with WebVersion, whose
 * cheaper string lets a poller tell whether anything changed. WebStateJson writes that snapshot by
 * plain concatenation, passing every text field through JsonString.
 */
#include "fpsim/web_state.h"

#include <algorithm>
#include <functional>

#include "fpsim/panel_view.h"
#include "support/text.h"

namespace qx::fpsim {

WebState TakeWebState(const PrinterModel& aModel, size_t aDocuments) {
  WebState state;
  const PrinterState& s = aModel.State();
  state.lineLength = aModel.LineLength();
  state.drawerOpen = s.drawerOpen;
  // The display string is cut into kDisplayLines slices of kDisplayLineLength; a slice that starts
  // past the end is empty, and the last one with text may be short.
  for (size_t n = 0; n < kDisplayLines; ++n)
    state.display.push_back(n * kDisplayLineLength < s.display.size() ? s.display.substr(n * kDisplayLineLength, kDisplayLineLength)
                                                                     : std::string());
  const PaperRoll& paper = aModel.Paper();
  if (const PaperDocument* last = paper.LastDocument()) {
    // Numbers are taken as consecutive up to the last one: with last number 250 and 100 wanted,
    // 151 to 250 are fetched, and any Document returns null for is skipped. With a count of 0 the
    // loop never runs.
    const uint64_t count = std::min<uint64_t>(aDocuments, paper.DocumentCount());
    for (uint64_t n = last->number + 1 - count; n <= last->number; ++n)
      if (const PaperDocument* document = paper.Document(n)) state.documents.push_back({*document, paper.LinesOf(*document)});
  }
  state.version = WebVersion(aModel);
  return state;
}

std::string WebVersion(const PrinterModel& aModel) {
  // Lines, documents (a title comes with the end), display and drawer.
  const PaperRoll& paper = aModel.Paper();
  const PaperDocument* last = paper.LastDocument();
  // Joins line total, last number, its open flag, document count, drawer and a display hash, e.g.
  // "120-7-o-7-0-…", so an edit to any of these alters the string.
  return std::to_string(paper.Lines().Total()) + "-" + std::to_string(last ? last->number : 0) + "-" +
         (last && last->open ? "o" : "c") + "-" + std::to_string(paper.DocumentCount()) + "-" +
         (aModel.State().drawerOpen ? "1" : "0") + "-" + std::to_string(std::hash<std::string>{}(aModel.State().display));
}

std::string JsonString(const std::string& aLatin1) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // Escaping runs over the UTF-8 bytes, so multibyte bytes of 0x80 and up pass through unchanged.
  for (const char c : ToUtf8(FromLatin1(aLatin1))) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else if (c == '<') {
      out += "\\u003c";  // never "</script>" or markup, should the text reach a page as it is
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string WebStateJson(const WebState& aState) {
  std::string json = "{\"version\":" + JsonString(aState.version) + ",\"lineLength\":" + std::to_string(aState.lineLength) +
                     ",\"display\":[";
  for (size_t i = 0; i < aState.display.size(); ++i) json += (i ? "," : "") + JsonString(aState.display[i]);
  json += std::string("],\"drawer\":\"") + (aState.drawerOpen ? "open" : "closed") + "\",\"documents\":[";
  for (size_t d = 0; d < aState.documents.size(); ++d) {
    const WebDocument& w = aState.documents[d];
    json += (d ? ",{" : "{");
    json += "\"number\":" + std::to_string(w.document.number) + ",\"kind\":" + JsonString(w.document.kind) +
            ",\"title\":" + JsonString(w.document.title) + ",\"open\":" + (w.document.open ? "true" : "false") +
            ",\"lines\":[";
    for (size_t i = 0; i < w.lines.size(); ++i) {
      const PaperLine& line = w.lines[i];
      json += (i ? ",{" : "{");
      json += "\"text\":" + JsonString(line.text) + ",\"size\":" + std::to_string(line.size);
      // The barcode object is written only for lines with a barcode type.
      if (!line.barcodeType.empty())
        json += ",\"barcode\":{\"type\":" + JsonString(line.barcodeType) + ",\"value\":" + JsonString(line.barcodeValue) +
                ",\"line\":" + std::to_string(line.number) + "}";
      json += "}";
    }
    json += "]}";
  }
  return json + "]}";
}

}  // namespace qx::fpsim
