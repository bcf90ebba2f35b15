// The paper as the program prints it on the terminal: "| " before each line, and a separator
// line under each document where the printer ends it (or where the next one begins, for a
// document that ended without a line of its own).
#pragma once

#include <string>
#include <vector>

#include "fpsim/paper_roll.h"

namespace qx::fpsim {

// "+--- 3 sale DOC.N. 0001-0002 ------": the document's number, kind and title, aWidth + 2 wide
// (as wide as "| " and a full line); never starts with "| ", which marks the paper's lines.
std::string SeparatorLine(const PaperDocument& aDocument, size_t aWidth);

class PaperView {
 public:
  // The terminal lines for a paper line; aDocument is its document as the roll has it, aWidth
  // the printer's line length.
  std::vector<std::string> Lines(const PaperLine& aLine, const PaperDocument& aDocument, size_t aWidth);

 private:
  PaperDocument fShown;    // the document of the last line shown
  bool fSeparated = true;  // its separator is shown
  size_t fWidth = 0;
};

}  // namespace qx::fpsim
