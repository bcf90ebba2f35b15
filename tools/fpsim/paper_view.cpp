/*
 * Turns roll lines into terminal lines and remembers the last shown document. When a document ends
 * without a marked line, its separator is drawn once a line of another document arrives.
 */
#include "fpsim/paper_view.h"

namespace qx::fpsim {

std::string SeparatorLine(const PaperDocument& aDocument, size_t aWidth) {
  std::string line = "+--- " + std::to_string(aDocument.number) + " " + aDocument.kind;
  if (!aDocument.title.empty()) line += " " + aDocument.title;
  line += " ";
  if (line.size() < aWidth + 2) line += std::string(aWidth + 2 - line.size(), '-');
  return line;
}

std::vector<std::string> PaperView::Lines(const PaperLine& aLine, const PaperDocument& aDocument, size_t aWidth) {
  std::vector<std::string> lines;
  // fShown and fWidth still hold the previous call's values, so this separator names the previous
  // document.
  if (aLine.document != fShown.number && !fSeparated) lines.push_back(SeparatorLine(fShown, fWidth));
  fShown = aDocument;
  fWidth = aWidth;
  fSeparated = false;
  lines.push_back("| " + aLine.text);
  if (aLine.endsDocument) {
    lines.push_back(SeparatorLine(aDocument, aWidth));
    fSeparated = true;
  }
  return lines;
}

}  // namespace qx::fpsim
