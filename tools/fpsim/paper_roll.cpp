/*
 * Keeps a bounded log of printed lines and a deque of documents, each covering the half-open range
 * [firstLine, endLine) of roll line numbers. Begin ends any open document before numbering a new
 * one, so only the newest document can be open. Add stamps each line with that document's number
 * and its roll number, opening a "print" document when none is open. Documents beyond capacity
 * drop from the front.
 */
#include "fpsim/paper_roll.h"

namespace qx::fpsim {

PaperDocument* PaperRoll::OpenDocument() {
  // Only the back can be open, because Begin always ends the previous document first.
  if (fDocuments.empty() || !fDocuments.back().open) return nullptr;
  return &fDocuments.back();
}

void PaperRoll::Begin(std::string aKind) {
  End();
  PaperDocument document;
  document.number = ++fLastNumber;
  document.kind = std::move(aKind);
  document.firstLine = document.endLine = fLines.Total();
  fDocuments.push_back(std::move(document));
  if (fDocuments.size() > fDocumentCapacity) fDocuments.pop_front();
}

void PaperRoll::End(const std::string& aTitle) {
  PaperDocument* document = OpenDocument();
  if (document == nullptr) return;
  document->open = false;
  if (!aTitle.empty()) document->title = aTitle;
  // An empty document gets no endsDocument mark, and neither does a line of another document.
  if (document->endLine > document->firstLine)
    if (PaperLine* last = fLines.Last(); last != nullptr && last->document == document->number) last->endsDocument = true;
}

void PaperRoll::Add(PaperLine aLine) {
  if (OpenDocument() == nullptr) Begin("print");
  PaperDocument& document = fDocuments.back();
  aLine.document = document.number;
  aLine.endsDocument = false;
  // Total before the Add is the new line's 0-based roll number.
  aLine.number = fLines.Total();
  fLines.Add(std::move(aLine));
  document.endLine = fLines.Total();
}

void PaperRoll::Clear() {
  fLines.Clear();
  while (!fDocuments.empty() && !fDocuments.front().open) fDocuments.pop_front();
  // The open document restarts at the current count, so it claims none of the cleared lines.
  if (PaperDocument* document = OpenDocument()) document->firstLine = document->endLine = fLines.Total();
}

std::vector<std::string> PaperRoll::Texts() const {
  std::vector<std::string> texts;
  for (const PaperLine& line : fLines.All()) texts.push_back(line.text);
  return texts;
}

const PaperDocument* PaperRoll::Document(uint64_t aNumber) const {
  if (fDocuments.empty() || aNumber < fDocuments.front().number || aNumber > fDocuments.back().number) return nullptr;
  // Numbers are consecutive, since each Begin adds one and only the front is popped: with front 5,
  // number 7 is at index 2.
  return &fDocuments[static_cast<size_t>(aNumber - fDocuments.front().number)];
}

std::vector<PaperLine> PaperRoll::LinesOf(const PaperDocument& aDocument) const {
  std::vector<PaperLine> lines;
  // At gives null for lines the bounded log has dropped; those are skipped.
  for (uint64_t n = aDocument.firstLine; n < aDocument.endLine; ++n)
    if (const PaperLine* line = fLines.At(n)) lines.push_back(*line);
  return lines;
}

}  // namespace qx::fpsim
