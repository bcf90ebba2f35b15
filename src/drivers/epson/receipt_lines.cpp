// The lines of a fiscal document: items, returns, vouchers, gift cards, deposits, discounts and
// markups, text and subtotal.
#include "drivers/epson/fiscal_printer_epsfpnat.h"
#include "support/text_functions.h"

namespace qx {

namespace {

// The adjustment codes and labels of SendAdjustment's kinds.
struct AdjustmentKind {
  // The code sent in the "1083" data right after the amount field.
  const char16_t* code;
  // When set, the description takes the VAT suffix of fLastTaxCode; subtotal kinds go out with
  // their plain description.
  bool onLastItem;
};
// Indexed by SendAdjustment's kind: 0 and 1 are discounts on the last item (code "0"), 2 and 3
// discounts on the subtotal ("1"), 4 and 5 markups on the last item ("5"), 6 and 7 markups on the
// subtotal ("6"). An amount kind and its percentage kind send the same code.
constexpr AdjustmentKind kAdjustments[] = {
    {u"0", true}, {u"0", true}, {u"1", false}, {u"1", false},
    {u"5", true}, {u"5", true}, {u"6", false}, {u"6", false},
};

}  // namespace

// Gives the description back unchanged unless the RT server is active. Otherwise it pads the
// description to fLineLength - 13 and adds a blank and a suffix of the VAT code's first two
// characters: "A1%" for a positive rate, "*A1" for a zero rate. An unknown tax code leaves the
// suffix empty but still pads.
String kFiscalPrinter_EPSFPNAT::AddVatSuffix(StringView aDescription, StringView aTaxCode) {
  if (!fRTServerActive) return String(aDescription);
  String suffix;
  if (const kVat* vat = FindVat(aTaxCode)) {
    const String code = vat->fCode.substr(0, 2);
    suffix = vat->fRate > Currency() ? code + u"%" : u"*" + code;
  }
  return PadText(aDescription, fLineLength - 13) + u" " + suffix;
}

bool kFiscalPrinter_EPSFPNAT::SendItem(StringView aCommand, StringView aDescription, StringView aDepartment,
                                       StringView aLabel, bool aFreeOfCharge, StringView aTaxCode, Currency aPrice,
                                       Currency aQuantity) {
  // The fields are "01", the description padded to fLineLength - 8, the quantity with 3 decimals
  // in 7 places, the price with 2 decimals in 9 places, the department and "1". All are formed
  // before anything is sent.
  const String data = u"01" + PadText(AddVatSuffix(aDescription, aTaxCode), fLineLength - 8) +
                      FitField(aQuantity, 7, 3, u"Quantity") + FitField(aPrice, 9, 2, u"Price") +
                      String(aDepartment) + u"1";
  // A line the printer refused or did not answer gets no deduction.
  if (!ExecuteCommand(aCommand, data, aLabel)) return false;
  if (!aFreeOfCharge) return true;
  // The deduction is what the printer charged for the line: its quantity and price as the fields
  // carried them. With the request's values, a price of more decimals (3 x 0.333) deducted more
  // than the line (1.00 of 0.99), and the printer refused the receipt.
  const Currency charged = Currency::FromText(aQuantity.ToFixed(3)) * Currency::FromText(aPrice.ToFixed(2));
  // A type-1 deduction equal to the charged amount, with an empty description, brings the line's
  // net to zero.
  return SendDeduction(1, u"", u"Free Of Charge Sale", aTaxCode, aDepartment, charged);
}

bool kFiscalPrinter_EPSFPNAT::SendSaleItem(StringView aDescription, StringView aDepartment, StringView aLabel,
                                           bool aFreeOfCharge, StringView aTaxCode, Currency aPrice,
                                           Currency aQuantity) {
  // Code "1080" prints a sale line; SendReturnItem sends the same fields as "1081".
  return SendItem(u"1080", aDescription, aDepartment, aLabel, aFreeOfCharge, aTaxCode, aPrice, aQuantity);
}

bool kFiscalPrinter_EPSFPNAT::SendReturnItem(StringView aDescription, StringView aDepartment, StringView aLabel,
                                             bool aFreeOfCharge, StringView aTaxCode, Currency aPrice,
                                             Currency aQuantity) {
  return SendItem(u"1081", aDescription, aDepartment, aLabel, aFreeOfCharge, aTaxCode, aPrice, aQuantity);
}

bool kFiscalPrinter_EPSFPNAT::SendDeduction(int32_t aType, StringView aDescription, StringView aLabel,
                                            StringView aTaxCode, StringView aDepartment, Currency aAmount) {
  // NumberField gives the type as two digits. The callers use 0 for a deposit given back, 1 for
  // free of charge and 2 for a voucher or gift card redeemed.
  const String data = u"01" + PadText(AddVatSuffix(aDescription, aTaxCode), fLineLength - 8) +
                      FitField(aAmount, 9, 2, u"Amount") + NumberField(aType) + String(aDepartment) + u"1";
  return ExecuteCommand(u"1090", data, aLabel);
}

bool kFiscalPrinter_EPSFPNAT::SendAdjustment(int32_t aKind, StringView aDescription, StringView aLabel,
                                             Currency aAmount) {
  // Only the low three bits choose the entry, so any kind stays inside the eight entries: 9 takes
  // entry 1.
  const AdjustmentKind& kind = kAdjustments[aKind & 7];
  // fLastTaxCode is set by sales, voucher and gift card lines and deposits. A return leaves it as
  // the earlier line set it.
  const String description = kind.onLastItem ? AddVatSuffix(aDescription, fLastTaxCode) : String(aDescription);
  // Unlike item lines, the description is padded to a fixed 32 characters, and "00" stands where
  // an item carries its department.
  const String data =
      u"01" + PadText(description, 32) + FitField(aAmount, 9, 2, u"Amount") + kind.code + u"00" + u"1";
  return ExecuteCommand(u"1083", data, aLabel);
}

bool kFiscalPrinter_EPSFPNAT::ProductSale(kReceipt&, kReceiptLineProductSale& aLine) {
  // Kept so that a following adjustment on the last item prints this line's VAT suffix.
  fLastTaxCode = aLine.fTaxCode;
  return SendSaleItem(aLine.Description(), aLine.fDepartment, u"ProductSale", aLine.fFreeOfCharge, aLine.fTaxCode,
                      aLine.fPrice, aLine.fQuantity);
}

bool kFiscalPrinter_EPSFPNAT::ProductReturn(kReceipt&, kReceiptLineProductReturn& aLine) {
  return SendReturnItem(aLine.Description(), aLine.fDepartment, u"ProductReturn", aLine.fFreeOfCharge,
                        aLine.fTaxCode, aLine.fPrice, aLine.fQuantity);
}

bool kFiscalPrinter_EPSFPNAT::VoucherSale(kReceipt&, kReceiptLineVoucherSale& aLine) {
  fLastTaxCode = aLine.fTaxCode;
  // A voucher is sold as one unit at its price.
  return SendSaleItem(aLine.Description(), aLine.fDepartment, u"VoucherSale[Sale]", aLine.fFreeOfCharge,
                      aLine.fTaxCode, aLine.fPrice, Currency::FromInt(1));
}

bool kFiscalPrinter_EPSFPNAT::GiftCardSale(kReceipt&, kReceiptLineGiftCardSale& aLine) {
  fLastTaxCode = aLine.fTaxCode;
  return SendSaleItem(aLine.Description(), aLine.fDepartment, u"GiftCardSale[Sale]", aLine.fFreeOfCharge,
                      aLine.fTaxCode, aLine.fPrice, Currency::FromInt(1));
}

bool kFiscalPrinter_EPSFPNAT::VoucherRedeem(kReceipt&, kReceiptLineVoucherRedeem& aLine) {
  fLastTaxCode = aLine.fTaxCode;
  // Redeeming takes the price off as a type-2 deduction.
  return SendDeduction(2, aLine.Description(), u"VoucherRedeem", aLine.fTaxCode, aLine.fDepartment, aLine.fPrice);
}

bool kFiscalPrinter_EPSFPNAT::GiftCardRedeem(kReceipt&, kReceiptLineGiftCardRedeem& aLine) {
  fLastTaxCode = aLine.fTaxCode;
  return SendDeduction(2, aLine.Description(), u"GiftCardRedeem", aLine.fTaxCode, aLine.fDepartment, aLine.fPrice);
}

bool kFiscalPrinter_EPSFPNAT::CollectAmount(kReceipt&, kReceiptLineCollectAmount& aLine) {
  fLastTaxCode = aLine.fTaxCode;
  // Only a positive amount is a sale. Zero or less goes to the deduction: -5.00 becomes a
  // deduction of 5.00, and zero a deduction of 0.00.
  if (aLine.fAmount > Currency())
    return SendSaleItem(aLine.Description(), aLine.fDepartment, u"CollectAmount[Sale]", false, aLine.fTaxCode,
                        aLine.fAmount, Currency::FromInt(1));
  // A deposit given back: the printer takes its magnitude.
  return SendDeduction(0, aLine.Description(), u"CollectAmount[Redeem]", aLine.fTaxCode, aLine.fDepartment,
                       -aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::Text(kReceipt&, kReceiptLineText& aLine) {
  // Code "1078" with the fixed fields "0140001" and the description padded to the full line
  // length.
  return ExecuteCommand(u"1078", u"0140001" + PadText(aLine.Description(), fLineLength), u"Text");
}

bool kFiscalPrinter_EPSFPNAT::SubTotal(kReceipt&, kReceiptLineSubtotal&) {
  // The subtotal carries only fixed fields: no amount is sent, and the printer works it out.
  return ExecuteCommand(u"1086", u"01000", u"SubTotal");
}

bool kFiscalPrinter_EPSFPNAT::DiscountAmount(kReceipt&, kReceiptLineDiscountAmount& aLine) {
  // Kind 0, a discount on the last item.
  return SendAdjustment(0, aLine.Description(), u"DiscountAmount", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::DiscountPercentage(kReceipt&, kReceiptLineDiscountPercentage& aLine) {
  // A percentage goes in the same 9-place, 2-decimal amount field as an amount does.
  return SendAdjustment(1, aLine.Description(), u"DiscountPercentage", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::DiscountAmountOnSubtotal(kReceipt&, kReceiptLineDiscountAmountOnSubTotal& aLine) {
  // Kinds 2 and 3 apply to the subtotal, so their descriptions get no VAT suffix.
  return SendAdjustment(2, aLine.Description(), u"DiscountAmount", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::DiscountPercentageOnSubTotal(kReceipt&,
                                                           kReceiptLineDiscountPercentageOnSubTotal& aLine) {
  return SendAdjustment(3, aLine.Description(), u"DiscountAmount", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::MarkupAmount(kReceipt&, kReceiptLineMarkupAmount& aLine) {
  // Kind 4, a markup on the last item with code "5".
  return SendAdjustment(4, aLine.Description(), u"MarkupAmount", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::MarkupPercentage(kReceipt&, kReceiptLineMarkupPercentage& aLine) {
  return SendAdjustment(5, aLine.Description(), u"MarkupPercentage", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::MarkupAmountOnSubtotal(kReceipt&, kReceiptLineMarkupAmountOnSubTotal& aLine) {
  // Kind 6, a markup on the subtotal with code "6".
  return SendAdjustment(6, aLine.Description(), u"MarkupAmountSubtotal", aLine.fAmount);
}

bool kFiscalPrinter_EPSFPNAT::MarkupPercentageOnSubTotal(kReceipt&, kReceiptLineMarkupPercentageOnSubTotal& aLine) {
  return SendAdjustment(7, aLine.Description(), u"MarkupPercentageSubTotal", aLine.fAmount);
}

}  // namespace qx
