// The paper in documents: where the model begins and ends each one, the print sizes and the
// barcodes it keeps, and the separators the program prints between documents.
#include <gtest/gtest.h>

#include "fpsim/paper_view.h"
#include "model_fixture.h"

namespace qx::fpsim {
namespace {

using testing::ItemData;
using testing::PaymentData;

PaperLine Line(const std::string& aText, uint64_t aDocument = 0, bool aEnds = false) {
  PaperLine line;
  line.text = aText;
  line.document = aDocument;
  line.endsDocument = aEnds;
  return line;
}

class PaperDocumentsTest : public testing::ModelTest {
 protected:
  PaperRoll Roll() {
    return fSimulator.WithModel([](PrinterModel& m) { return m.Paper(); });
  }
  // Each document as "kind title" with its number of lines; open ones marked.
  std::vector<std::string> Summary() {
    std::vector<std::string> out;
    const PaperRoll roll = Roll();
    for (const PaperDocument& d : roll.Documents())
      out.push_back(std::to_string(d.number) + " " + d.kind + (d.title.empty() ? "" : " " + d.title) +
                    (d.open ? " (open)" : ""));
    return out;
  }
};

TEST_F(PaperDocumentsTest, EachPrintedDocumentIsOneDocumentOfThePaper) {
  WholeSale();
  Data("1063", "01");
  Data("1064", "012Ciao");
  Data("1065", "01");
  Data("1085", "01");
  Data("1080", ItemData("Pane", 1000, 100));
  Data("1088", "01");  // cancelled while open
  Data("1047", "01");  // a copy of the sale
  Data("2001", "01");
  Data("3001", "01");
  EXPECT_EQ(Summary(), (std::vector<std::string>{"1 sale DOC.N. 0001-0001", "2 non-fiscal N. 0001",
                                                 "3 sale ANNULLATO", "4 copy DOC.N. 0001-0001", "5 X report",
                                                 "6 Z report Z N. 0001"}));

  // Every line belongs to its document, in order; each document's last line says it ends it.
  const PaperRoll roll = Roll();
  size_t lines = 0;
  for (const PaperDocument& d : roll.Documents()) {
    const std::vector<PaperLine> own = roll.LinesOf(d);
    ASSERT_FALSE(own.empty()) << d.kind;
    for (size_t i = 0; i < own.size(); ++i) {
      EXPECT_EQ(own[i].document, d.number);
      EXPECT_EQ(own[i].endsDocument, i + 1 == own.size()) << d.kind << " line " << i;
    }
    lines += own.size();
  }
  EXPECT_EQ(lines, fSimulator.Paper().size());
  EXPECT_NE(roll.LinesOf(*roll.Document(1)).back().text.find("RT 99MEB012345"), std::string::npos);
}

TEST_F(PaperDocumentsTest, ADocumentStaysOpenUntilThePrinterEndsIt) {
  Data("1085", "01");
  Data("1080", ItemData("Pane", 1000, 100));
  EXPECT_EQ(Summary(), std::vector<std::string>{"1 sale (open)"});
  Data("1084", PaymentData("Contanti", 100, "000"));
  EXPECT_EQ(Summary(), std::vector<std::string>{"1 sale DOC.N. 0001-0001"});
}

TEST_F(PaperDocumentsTest, PrintSizesAndBarcodesAreKept) {
  Data("1063", "01");
  Data("1064", "012Tall line");
  Data("1064", "014Tallest");
  Data("1064", "011Plain");
  Data("1075", std::string(13, '0') + "92" + "https://example.com/q");
  Data("1065", "01");
  Data("1078", "01101" "0" "2" "INTESTAZIONE");  // a header line of size 2, kept for the next sale
  Data("1085", "01");
  Data("1080", ItemData("Pane", 1000, 100));
  Data("1078", "01201" "0" "3" "Grazie");  // a trailer line of size 3
  Data("1084", PaymentData("Contanti", 100, "000"));

  auto find = [&](const std::string& aText) {
    for (const PaperLine& l : Roll().Lines().All())
      if (l.text.find(aText) != std::string::npos) return l;
    ADD_FAILURE() << aText;
    return PaperLine{};
  };
  EXPECT_EQ(find("Tall line").size, 2);
  EXPECT_EQ(find("Tallest").size, 4);
  EXPECT_EQ(find("Plain").size, 1);
  EXPECT_EQ(find("INTESTAZIONE").size, 2);
  EXPECT_EQ(find("Grazie").size, 3);
  EXPECT_EQ(find("DOC.N.").size, 1);
  const PaperLine qr = find("[QRCODE https://example.com/q]");
  EXPECT_EQ(qr.barcodeType, "QRCODE");
  EXPECT_EQ(qr.barcodeValue, "https://example.com/q");
}

TEST_F(PaperDocumentsTest, ClearingThePaperKeepsTheOpenDocumentGoing) {
  WholeSale();
  Data("1063", "01");
  Data("1064", "011Before");
  fSimulator.ClearPaper();
  Data("1064", "011After");
  Data("1065", "01");
  const PaperRoll roll = Roll();
  ASSERT_EQ(roll.DocumentCount(), 1u);
  const std::vector<PaperLine> lines = roll.LinesOf(roll.Documents()[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "After");
  EXPECT_TRUE(lines[1].endsDocument);
}

// A roll of bounded size forgets its oldest documents and lines, not the numbering.
TEST(PaperRoll, ForgetsTheOldestButKeepsTheNumbers) {
  PaperRoll roll(5, 2);
  for (int d = 0; d < 3; ++d) {
    roll.Begin("print");
    for (int l = 0; l < 3; ++l) roll.Add(Line("line " + std::to_string(d) + std::to_string(l)));
    roll.End();
  }
  EXPECT_EQ(roll.Document(1), nullptr);
  ASSERT_NE(roll.Document(2), nullptr);
  EXPECT_EQ(roll.LinesOf(*roll.Document(2)).size(), 2u);  // its first line is gone
  EXPECT_EQ(roll.LinesOf(*roll.Document(3)).size(), 3u);
  EXPECT_EQ(roll.Document(4), nullptr);
  // A line outside any document makes one of its own.
  roll.Add(Line("loose"));
  EXPECT_EQ(roll.LastDocument()->number, 4u);
  EXPECT_TRUE(roll.LastDocument()->open);
}

// The terminal: a separator under each document where it ends, or before the next one's first
// line when it ended without a line (or its end was not seen).
TEST(PaperView, SeparatesDocumentsWhereTheyEnd) {
  PaperDocument sale{1, "sale", "DOC.N. 0001-0001", false, 0, 2};
  PaperDocument loose{2, "print", "", true, 2, 3};
  PaperDocument next{3, "non-fiscal", "", true, 3, 4};
  PaperView view;
  std::vector<std::string> out;
  auto show = [&](const PaperLine& aLine, const PaperDocument& aDocument) {
    for (const std::string& l : view.Lines(aLine, aDocument, 20)) out.push_back(l);
  };
  show(Line("TOTALE", 1), sale);
  show(Line("RT 99MEB012345", 1, true), sale);
  show(Line("loose line", 2), loose);
  show(Line("DOCUMENTO GESTIONALE", 3), next);
  EXPECT_EQ(out, (std::vector<std::string>{"| TOTALE", "| RT 99MEB012345", "+--- 1 sale DOC.N. 0001-0001 ",
                                           "| loose line", "+--- 2 print ---------",
                                           "| DOCUMENTO GESTIONALE"}));
  EXPECT_EQ(out[4].size(), 22u);  // a short separator is as wide as "| " and a full line
}

// The program prints the separators between the documents on its terminal paper.
TEST_F(PaperDocumentsTest, TheProgramSeparatesDocumentsOnItsPaper) {
  // Through the listener as main uses it: the same view over the same lines.
  PaperView view;
  std::vector<std::string> out;
  fSimulator.SetPaperListener([&](const PaperLine& aLine) {
    PaperDocument document;
    document.number = aLine.document;
    fSimulator.WithModel([&](PrinterModel& m) {
      if (const PaperDocument* kept = m.Paper().Document(aLine.document)) document = *kept;
    });
    for (const std::string& l : view.Lines(aLine, document, 40)) out.push_back(l);
  });
  WholeSale();
  Data("1063", "01");
  Data("1065", "01");
  std::vector<std::string> separators;
  for (const std::string& l : out)
    if (l.rfind("+---", 0) == 0) separators.push_back(l.substr(0, l.find(" -")));
  EXPECT_EQ(separators, (std::vector<std::string>{"+--- 1 sale DOC.N. 0001-0001", "+--- 2 non-fiscal N. 0001"}));
}

}  // namespace
}  // namespace qx::fpsim
