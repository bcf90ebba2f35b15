// The paper roll: every line printed, with its print size, grouped into the documents the
// printer printed (a receipt, a non-fiscal document, a report, a copy). The model says where a
// document begins and ends; the terminal draws a separator there and the web page a sheet.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fpsim/bounded_log.h"

namespace qx::fpsim {

struct PaperLine {
  std::string text;       // readable: 7Fh shown as a blank, trailing blanks removed
  int size = 1;           // print size as sent (1-4); above 1 the line prints double height
  uint64_t document = 0;  // the document it belongs to, numbered from 1
  std::string barcodeType;   // a barcode ("QRCODE", "EAN13", ...); text is then its placeholder
  std::string barcodeValue;
  bool endsDocument = false;  // the last line of its document
  uint64_t number = 0;        // its number in the roll, from 0 over the whole run
};

struct PaperDocument {
  uint64_t number = 0;  // from 1 over the whole run
  std::string kind;     // "sale", "non-fiscal", "Z report", ...
  std::string title;    // the printer's number for it once known, e.g. "DOC.N. 0001-0002"
  bool open = true;
  uint64_t firstLine = 0;  // its lines are numbered [firstLine, endLine) in the roll
  uint64_t endLine = 0;
};

class PaperRoll {
 public:
  explicit PaperRoll(size_t aLineCapacity = 200000, size_t aDocumentCapacity = 20000)
      : fLines(aLineCapacity), fDocumentCapacity(aDocumentCapacity) {}

  // A new document; one still open ends first (the printer never interleaves two).
  void Begin(std::string aKind);
  // Ends the open document, naming it when aTitle is given; nothing when none is open.
  void End(const std::string& aTitle = {});
  // A line of the open document; a line printed outside any opens a document of its own.
  void Add(PaperLine aLine);
  // Forgets the lines and the documents that ended; the open one goes on.
  void Clear();

  const BoundedLog<PaperLine>& Lines() const { return fLines; }
  // The latest line, to mark what it shows (a barcode); null when none is kept.
  PaperLine* LastLine() { return fLines.Last(); }
  std::vector<std::string> Texts() const;
  // The documents still kept, oldest first, and one of them by number (null when not kept).
  std::vector<PaperDocument> Documents() const { return {fDocuments.begin(), fDocuments.end()}; }
  const PaperDocument* Document(uint64_t aNumber) const;
  const PaperDocument* LastDocument() const { return fDocuments.empty() ? nullptr : &fDocuments.back(); }
  size_t DocumentCount() const { return fDocuments.size(); }
  // The lines of a document that the roll still keeps.
  std::vector<PaperLine> LinesOf(const PaperDocument& aDocument) const;

 private:
  PaperDocument* OpenDocument();

  BoundedLog<PaperLine> fLines;
  size_t fDocumentCapacity;
  std::deque<PaperDocument> fDocuments;
  uint64_t fLastNumber = 0;
};

}  // namespace qx::fpsim
