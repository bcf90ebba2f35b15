// What the web page shows, taken from the printer under its lock in one go: the latest
// documents with their lines, the customer display and the drawer; and that as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpsim/paper_roll.h"
#include "fpsim/printer_model.h"

namespace qx::fpsim {

struct WebDocument {
  PaperDocument document;
  std::vector<PaperLine> lines;
};

struct WebState {
  size_t lineLength = 0;
  std::vector<std::string> display;  // the display's two lines of twenty characters
  bool drawerOpen = false;
  std::vector<WebDocument> documents;
  std::string version;  // changes whenever anything above does
};

// The page shows the latest documents only, so that a poll stays small on a long run.
constexpr size_t kWebDocuments = 100;

WebState TakeWebState(const PrinterModel& aModel, size_t aDocuments = kWebDocuments);
// The state's version alone, for the page's frequent look.
std::string WebVersion(const PrinterModel& aModel);
// {"version":..,"lineLength":..,"display":[..],"drawer":"open"|"closed","documents":[{"number":..,
//  "kind":..,"title":..,"open":..,"lines":[{"text":..,"size":..,"barcode":{"type":..,"value":..,
//  "line":..}}]}]}; the printer's bytes are Latin-1 and go out as UTF-8.
std::string WebStateJson(const WebState& aState);
// A JSON string of Latin-1 text, quoted and escaped.
std::string JsonString(const std::string& aLatin1);

}  // namespace qx::fpsim
