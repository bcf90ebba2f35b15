// The device log's account of each exported call, beside the protocol lines: the request's
// essentials when the call begins, and the answer as the program received it when it ends.
// Neither line carries a password, a card number, the RT-server credentials or a raw control
// character.
#pragma once

#include "device/receipt_printer_handler.h"
#include "results/result_records.h"
#include "support/text.h"
#include "support/text_functions.h"

namespace qx {

// "Request PRINTFR: Sale receipt, 2 lines, 1 payment, total 12.50".
String RequestStory(StringView aExport, const kReceiptPrinterHandler& aHandler);

// A text fit for one log line: control characters named ("<CR>", "<LF>", "<x1B>"), the
// request's secrets replaced by "***", and at most a few hundred characters.
String LogSafeText(StringView aText, const kReceiptPrinterHandler& aHandler);

namespace story {

void Field(String& aLine, StringView aName, StringView aValue);
inline void Field(String& aLine, StringView aName, TDateTime aValue) {
  if (aValue != 0) Field(aLine, aName, StringView(DateTimeToText(false, aValue)));
}

}  // namespace story

// "Answer PRINTFR: Error=False, ReceiptNumber=0001-0012, ..., ErrorText=''": the numbers that
// identify what the printer registered, whichever of them the export's answer has.
template <typename Result>
String AnswerStory(StringView aExport, const Result& r, const kReceiptPrinterHandler& aHandler) {
  String line = u"Answer " + String(aExport) + u": Error=" + (r.Error ? u"True" : u"False");
  if constexpr (requires { r.Handle; }) story::Field(line, u"Handle", StringView(IntToStr(r.Handle)));
  if constexpr (requires { r.ReceiptNumber; }) {
    story::Field(line, u"ReceiptNumber", r.ReceiptNumber);
    story::Field(line, u"ReceiptDateTime", r.ReceiptDateTime);
    story::Field(line, u"InvoiceNumber", r.InvoiceNumber);
  }
  if constexpr (requires { r.XReportNumber; }) story::Field(line, u"XReportNumber", r.XReportNumber);
  if constexpr (requires { r.ZReportNumber; }) {
    story::Field(line, u"ZReportNumber", r.ZReportNumber);
    story::Field(line, u"ZReportDateTime", r.ZReportDateTime);
  }
  if constexpr (requires { r.NFReceiptNumber; }) story::Field(line, u"NFReceiptNumber", r.NFReceiptNumber);
  if constexpr (requires { r.EJNumber; }) {
    story::Field(line, u"EJNumber", r.EJNumber);
    story::Field(line, u"EJClosingNumber", r.EJClosingNumber);
  }
  if constexpr (requires { r.PaymentNumber; }) {
    story::Field(line, u"PaymentNumber", r.PaymentNumber);
    if (!r.Error) story::Field(line, u"PaymentAmount", StringView(r.PaymentAmount.ToText()));
  }
  if constexpr (requires { r.FilesCount; }) {
    if (!r.Error) story::Field(line, u"FilesCount", StringView(IntToStr(r.FilesCount)));
  }
  if constexpr (requires { r.StatusCode; }) story::Field(line, u"StatusCode", r.StatusCode);
  if constexpr (requires { r.PaperEnd; }) {
    if (!r.Error) {
      story::Field(line, u"DayOpened", r.DayOpened ? u"True" : u"False");
      story::Field(line, u"FiscalReceiptOpen", r.FiscalReceiptOpen ? u"True" : u"False");
      story::Field(line, u"PaperEnd", r.PaperEnd ? u"True" : u"False");
      story::Field(line, u"CoverOpen", r.CoverOpen ? u"True" : u"False");
    }
  }
  line += u", ErrorText='" + LogSafeText(r.ErrorText, aHandler) + u"'";
  if constexpr (requires { r.MessageText; }) {
    if (!r.MessageText.empty()) line += u", MessageText='" + LogSafeText(r.MessageText, aHandler) + u"'";
  }
  return line;
}

}  // namespace qx
