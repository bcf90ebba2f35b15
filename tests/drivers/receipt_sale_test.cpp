// A sale with every line type through PRINTFR against the simulator: the exact frames, the
// answer's numbers and the paper.
#include <gtest/gtest.h>

#include <algorithm>

#include "receipt_fixture.h"

namespace qx {
namespace {

using fpsim::Digits;
using fpsim::PadCut;

// Builds the expected body of a sale frame: a fixed "01", the description through PadCut to width
// 32, the quantity in thousandths through Digits to width 7, the price in cents to width 9, the
// department and a final "1". For example, Item("Pane", 2000, 150, "01") stands for 2 at 1.50.
std::string Item(const std::string& aDescription, int64_t aThousandths, int64_t aCents, const std::string& aDept) {
  return "01" + PadCut(aDescription, 32) + Digits(aThousandths, 7) + Digits(aCents, 9) + aDept + "1";
}
// Body of a deduction frame. It has no quantity field, and a type code comes between the amount
// and the department. Below, "01" is expected for a free line, "02" for a voucher or gift card
// redemption and "00" for a negative collected amount.
std::string Deduction(const std::string& aDescription, int64_t aCents, const std::string& aType,
                      const std::string& aDept) {
  return "01" + PadCut(aDescription, 32) + Digits(aCents, 9) + aType + aDept + "1";
}
// Body of an adjustment frame: the amount in cents, one code character and a fixed "001". The
// expected list pairs '0' with discounts, '1' with subtotal discounts, '5' with markups and '6'
// with subtotal markups.
std::string Adjustment(const std::string& aDescription, int64_t aCents, char aCode) {
  return "01" + PadCut(aDescription, 32) + Digits(aCents, 9) + std::string(1, aCode) + "001";
}
// Body of a payment frame: the amount in cents, then a three-character code. The card uses "201"
// and cash uses "000" in the test below.
std::string Pay(const std::string& aDescription, int64_t aCents, const std::string& aCode) {
  return "01" + PadCut(aDescription, 32) + Digits(aCents, 9) + aCode + "1";
}
// Request XML for a discount or markup. The Percentage element is written only when a percentage
// is given, so amount adjustments carry no Percentage at all.
std::string Adjust(const std::string& aElement, const std::string& aAmount, const std::string& aDescription,
                   const std::string& aPercentage = "") {
  return "<" + aElement + ">" + (aPercentage.empty() ? "" : "<Percentage>" + aPercentage + "</Percentage>") +
         "<Amount>" + aAmount + "</Amount><Description>" + aDescription + "</Description></" + aElement + ">";
}
// Request XML for voucher and gift card lines. Every one is in department 01 with tax code 2200,
// so only the description and price vary.
std::string Voucher(const std::string& aElement, const std::string& aDescription, const std::string& aPrice) {
  return "<" + aElement + "><Description>" + aDescription + "</Description><Department>01</Department>"
         "<TaxCode>2200</TaxCode><Price>" + aPrice + "</Price></" + aElement + ">";
}
// CollectAmount request line. A negative amount such as -5.00 is allowed and is expected to go out
// as a deduction of its magnitude.
std::string Collect(const std::string& aDescription, const std::string& aAmount) {
  return "<CollectAmount><Description>" + aDescription + "</Description><Department>01</Department>"
         "<TaxCode>2200</TaxCode><Amount>" + aAmount + "</Amount></CollectAmount>";
}

// Substring match on any printed line, so a check does not depend on the column or line where the
// simulator puts the text.
bool OnPaper(const std::vector<std::string>& aPaper, const std::string& aText) {
  return std::any_of(aPaper.begin(), aPaper.end(), [&](const std::string& l) { return l.find(aText) != std::string::npos; });
}

class ReceiptSale : public testing::ReceiptFixture {};

TEST_F(ReceiptSale, EveryLineTypeTrailerAndTwoPayments) {
  // Worked total: 3.00 + (2.00 - 2.00) - 0.50 + 7.00 + (10.00 - 2.00) + (5.00 - 1.00) = 21.50, the
  // SubTotal given. Discounts of 2.50 and markups of 1.00 leave 20.00, and the collects of +1.00
  // and -5.00 leave the 16.00 checked later.
  const std::string lines =
      testing::SaleLine("Pane", "2", "1.50", "01") +
      testing::SaleLine("Omaggio", "1", "2.00", "01", "<FreeOfCharge>true</FreeOfCharge>") +
      "<ProductReturn><Description>Vuoto</Description><Quantity>1</Quantity><Department>01</Department>"
      "<TaxCode>2200</TaxCode><Price>0.50</Price><Amount>0.50</Amount></ProductReturn>"
      "<WeightedProductSale><Description>Formaggio</Description><Quantity>0.350</Quantity><UOM>KG</UOM>"
      "<Department>02</Department><TaxCode>1000</TaxCode><Price>20.00</Price><Amount>7.00</Amount>"
      "<Tare>0.010</Tare></WeightedProductSale>" +
      Voucher("VoucherSale", "Buono", "10.00") + Voucher("VoucherRedeem", "Buono usato", "2.00") +
      Voucher("GiftCardSale", "Gift card", "5.00") + Voucher("GiftCardRedeem", "Gift usata", "1.00") +
      "<Text><Description>Offerta</Description></Text><SubTotal><Amount>21.50</Amount></SubTotal>" +
      Adjust("DiscountAmount", "0.50", "Sconto") + Adjust("DiscountPercentage", "0.45", "Sconto 10", "10") +
      Adjust("DiscountAmountOnSubtotal", "1.00", "Sconto sub") +
      Adjust("DiscountPercentageOnSubTotal", "0.55", "Sconto sub 5", "5") + Adjust("MarkupAmount", "0.30", "Magg") +
      Adjust("MarkupPercentage", "0.20", "Magg 1", "1") + Adjust("MarkupAmountOnSubtotal", "0.25", "Servizio") +
      Adjust("MarkupPercentageOnSubTotal", "0.25", "Servizio 1", "1") + Collect("Acconto", "1.00") +
      Collect("Reso acconto", "-5.00");
  // Card 6.00 plus cash 20.00 makes 26.00 against a 16.00 total, and the 10.00 change balances the
  // difference.
  const std::string payments = testing::Payment("CreditCard", "6.00", "<Description>Carta</Description>") +
                               testing::Payment("Cash", "20.00", "<Description>Contanti</Description>") +
                               testing::Payment("Change", "10.00");
  // The second Text has an empty Value. The Image element yields no frame in the expected list.
  const std::string trailer =
      "<TrailerMessages><Text><Value>Grazie</Value><Size>2</Size><Alignment>Center</Alignment></Text>"
      "<Text><Value></Value><Alignment>Left</Alignment></Text><Image><Alignment>Center</Alignment></Image>"
      "</TrailerMessages>";
  const _int_PRINTFR_result r =
      Print(testing::ReceiptXml("Sale", lines, payments, "<CurrencyCode>EUR</CurrencyCode>" + trailer));
  ASSERT_FALSE(r.Error) << ToUtf8(r.ErrorText);

  // The free line goes out as a full sale followed by a deduction of its whole price. The weighted
  // item sends its weight as a text line, then an item at quantity 1 with the 7.00 line amount.
  // "Grazie" at size 2 is centred on 40 columns: (40 - 6) / 2 = 17 leading spaces.
  const std::vector<std::string> expected = {
      "107001",  // the numbers before the receipt
      "107401",  // the open document check
      "108501",
      "1080" + Item("Pane", 2000, 150, "01"),
      "1080" + Item("Omaggio", 1000, 200, "01"),
      "1090" + Deduction("", 200, "01", "01"),  // free of charge: the whole line
      "1081" + Item("Vuoto", 1000, 50, "01"),
      "10780140001" + PadCut(" 0.350 kg x EUR 20.00/kg", 40),
      "1080" + Item("Formaggio", 1000, 700, "02"),
      "1080" + Item("Buono", 1000, 1000, "01"),
      "1090" + Deduction("Buono usato", 200, "02", "01"),
      "1080" + Item("Gift card", 1000, 500, "01"),
      "1090" + Deduction("Gift usata", 100, "02", "01"),
      "10780140001" + PadCut("Offerta", 40),
      "108601000",
      "1083" + Adjustment("Sconto", 50, '0'),
      "1083" + Adjustment("Sconto 10", 45, '0'),
      "1083" + Adjustment("Sconto sub", 100, '1'),
      "1083" + Adjustment("Sconto sub 5", 55, '1'),
      "1083" + Adjustment("Magg", 30, '5'),
      "1083" + Adjustment("Magg 1", 20, '5'),
      "1083" + Adjustment("Servizio", 25, '6'),
      "1083" + Adjustment("Servizio 1", 25, '6'),
      "1080" + Item("Acconto", 1000, 100, "01"),
      "1090" + Deduction("Reso acconto", 500, "00", "01"),  // collected -5.00: its magnitude
      // Trailer lines before the payments; an empty text is the single character 7Fh.
      "1078012010" "2" + PadCut(std::string(17, ' ') + "Grazie", 40),
      "1078012020" "1" + PadCut("\x7F", 40),
      "1084" + Pay("Carta", 600, "201"),
      "1084" + Pay("Contanti", 2000, "000"),  // the change line sends nothing
      "2052",
  };
  // The whole frame list is compared, so any extra, missing or reordered frame fails the test.
  EXPECT_EQ(Sent(), expected);

  // The answer carries the numbers the printer printed.
  EXPECT_EQ(ToUtf8(r.ReceiptNumber), "1");
  // The receipt time is the one the simulator reports for the document.
  EXPECT_EQ(r.ReceiptDateTime, EncodeDateTime({2025, 3, 5, 9, 7, 0, 0}));
  EXPECT_EQ(ToUtf8(r.EJNumber), "0");
  EXPECT_EQ(ToUtf8(r.EJClosingNumber), "1");
  EXPECT_EQ(ToUtf8(r.DeviceSerialNumber), "99MEB012345");
  EXPECT_TRUE(r.ReceiptText.empty());
  // Model reads the simulator's state through the given accessor. Exactly one stored document is
  // expected.
  const auto documents = Model([](const fpsim::PrinterState& s) { return s.documents; });
  ASSERT_EQ(documents.size(), 1u);
  // The stored total must be the 16.00 traced above.
  EXPECT_EQ(documents[0].total, Currency::FromText(u"16"));
  const std::vector<std::string> paper = fSimulator.Paper();
  // The paper writes amounts with a decimal comma ("1,50", "16,00"), while the request uses
  // points.
  for (const char* text : {"Pane", "2 x 1,50", "OMAGGIO", "RESO Vuoto", "0.350 kg x EUR 20.00/kg", "Buono usato",
                           "SUBTOTALE", "Servizio 1", "TOTALE COMPLESSIVO", "16,00", "Carta", "Contanti", "RESTO",
                           "Grazie", "DOC.N. 0001-0001", "RT 99MEB012345"})
    EXPECT_TRUE(OnPaper(paper, text)) << text;
}

// A free line deducts what the printer charged for it: the price as its field carries it, not
// the request's price of more decimals, which would deduct more than the line and be refused.
TEST_F(ReceiptSale, AFreeLineDeductsWhatThePrinterCharged) {
  // Three items at 0.333 each. The price field holds cents, so the item goes out at 33 and the
  // deduction is 3 x 33 = 99 cents. A deduction based on 3 x 0.333 would round to 1.00, which is
  // more than the 0.99 line.
  const _int_PRINTFR_result r = Print(testing::ReceiptXml(
      "Sale",
      testing::SaleLine("Pane", "1", "1.00", "01") +
          testing::SaleLine("Omaggio", "3", "0.333", "01", "<FreeOfCharge>true</FreeOfCharge>"),
      testing::Payment("Cash", "1.00")));
  ASSERT_FALSE(r.Error) << ToUtf8(r.ErrorText);
  const std::vector<std::string> sent = Sent();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "1080" + Item("Omaggio", 3000, 33, "01")), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "1090" + Deduction("", 99, "01", "01")), sent.end());
  // After the free line is cancelled, only the 1.00 of "Pane" remains in the total.
  EXPECT_EQ(Model([](const fpsim::PrinterState& s) { return s.documents.back().total; }), Currency::FromText(u"1"));
}

// A receipt without a total takes the calculated one; the next receipt gets the next number.
TEST_F(ReceiptSale, NumbersFollowEachOther) {
  // The same receipt is printed twice. It has no total element, so the calculated 1.20 is used.
  const std::string receipt =
      testing::ReceiptXml("Sale", testing::SaleLine("Latte", "1", "1.20"), testing::Payment("Cash", "1.20"));
  // The first receipt of the simulator session is number 1.
  EXPECT_EQ(ToUtf8(Print(receipt).ReceiptNumber), "1");
  // The printer gives no receipt text, so there is no picture either.
  const _int_PRINTFR_result second =
      Print(receipt, "<GetReceiptText>true</GetReceiptText><GetReceiptImage>true</GetReceiptImage>");
  EXPECT_FALSE(second.Error);
  EXPECT_EQ(ToUtf8(second.ReceiptNumber), "2");
  EXPECT_TRUE(second.ReceiptText.empty());
  EXPECT_TRUE(second.ReceiptImage.empty());
  // One sale frame and one payment frame, with no further command after closing, even though text
  // and image were requested.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"1070", "1074", "1085", "1080", "1084", "2052"}));
}

}  // namespace
}  // namespace qx
