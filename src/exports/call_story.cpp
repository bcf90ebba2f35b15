/*
 * Builds the one-line stories that the device log keeps for each exported call. Essentials picks,
 * by export name, a few words from the request document the handler holds, and RequestStory puts
 * "Request <name>" before them. LogSafeText replaces every credential that Secrets collects with
 * "***", then NamedControls names control characters and cuts the text. story::Field adds ",
 * name=value" only for a non-empty value, with its controls named the same way.
 */
#include "exports/call_story.h"

#include "documents/rpt_util.h"

namespace qx {

namespace {

// A story line stays a line: a long error text (a processor's, an RT server's) is cut.
constexpr size_t kMaxStoryText = 400;

// Called only for characters below 0x20 and for 0x7F. CR, LF and TAB get names; any other becomes
// two hex digits, so 0x1B gives "<x1B>" and 0x7F gives "<x7F>".
String ControlName(char16_t aChar) {
  switch (aChar) {
    case u'\r': return u"<CR>";
    case u'\n': return u"<LF>";
    case u'\t': return u"<TAB>";
    default: {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      return String(u"<x") + kHex[(aChar >> 4) & 0xF] + kHex[aChar & 0xF] + u">";
    }
  }
}

// The 8 reserved beyond the cap make room for a last control name or the "..." that can carry the
// text a little past kMaxStoryText.
String NamedControls(StringView aText) {
  String text;
  text.reserve(std::min(aText.size(), kMaxStoryText) + 8);
  for (const char16_t c : aText) {
    // The cap is checked before each character is added, so "..." appears only when characters
    // remain. A text of exactly 400 plain characters keeps no mark, while a "<TAB>" added at 399
    // brings the text to 404.
    if (text.size() >= kMaxStoryText) {
      text += u"...";
      break;
    }
    if (c < 0x20 || c == 0x7F)
      text += ControlName(c);
    else
      text += c;
  }
  return text;
}

// Every value of the request that is a credential.
StringList Secrets(const kReceiptPrinterHandler& aHandler) {
  StringList secrets;
  // Empty values are skipped, so only credentials that are set are masked.
  const auto add = [&](const String& aValue) {
    if (!aValue.empty()) secrets.push_back(aValue);
  };
  add(aHandler.fConnection->Password());
  add(aHandler.fConnection->User());
  for (const char16_t* name : {u"LocalPassword", u"RTServerPassword", u"RTServerUser"}) add(aHandler.GetParameter(name));
  return secrets;
}

// An amount as a person writes it: 4.00, 12.50.
String AmountText(Currency aAmount) {
  // Pads to two decimals by counting the digits after the dot: "4" becomes "4.00" and "12.5"
  // becomes "12.50". A text with two decimals already is left as it is.
  String text = aAmount.ToText();
  const size_t dot = text.find(u'.');
  if (dot == String::npos) return text + u".00";
  if (text.size() - dot == 2) text += u'0';
  return text;
}

String Plural(size_t aCount, StringView aWord) {
  // Adds "s" for every count but 1: 0 gives "0 lines", 1 gives "1 line".
  return IntToStr(static_cast<int64_t>(aCount)) + u" " + String(aWord) + (aCount == 1 ? u"" : u"s");
}

String ReferenceText(const kReceiptReference& aReference) {
  String text = Capitalized(krptUtil::ToText(aReference.fReceiptType)) + u" receipt " + aReference.fReceiptNumber;
  // A zero date time means none is known, so the " of <date>" part is left out.
  if (aReference.fReceiptDateTime != 0) text += u" of " + DateTimeToText(false, aReference.fReceiptDateTime);
  return text;
}

String ConnectionText(const kConnection& aConnection) {
  switch (aConnection.ConnectionType()) {
    case qxConnectionType::Serial:
      return u"serial " + aConnection.SerialPort() + u" at " + IntToStr(aConnection.Speed());
    case qxConnectionType::TCP: return u"tcp " + aConnection.Address() + u":" + IntToStr(aConnection.Port());
    case qxConnectionType::HTTP: return u"http " + aConnection.Address() + u":" + IntToStr(aConnection.Port());
    case qxConnectionType::OPOS: return u"opos " + aConnection.DeviceName();
    case qxConnectionType::DLL: return u"dll " + aConnection.LibraryName();
    case qxConnectionType::Com: return u"com";
    case qxConnectionType::Spool: return u"spool " + aConnection.PrinterName();
    default: return u"";
  }
}

// What the export's request document says, in a few words; empty when it has none.
String Essentials(StringView aExport, const kReceiptPrinterHandler& h) {
  // Each branch needs both its export name and the handler's document for it. When the document is
  // absent the result is empty, and RequestStory then writes the bare "Request <name>".
  if (aExport == u"PRINTFR" && h.fReceipt) {
    const kReceipt& r = *h.fReceipt;
    String text = Capitalized(krptUtil::ToText(r.fReceiptType)) + u" receipt, " + Plural(r.fLines.Count(), u"line") + u", " +
                  Plural(r.fPayments.Count(), u"payment") + u", total " + AmountText(r.GetCalculatedAmount());
    if (r.fOriginalReceipt.ReceiptNumber.size() > 0)
      text += u", of receipt " + r.fOriginalReceipt.ReceiptNumber;
    return text;
  }
  if (aExport == u"PRINTNFR" && h.fNFReceipt)
    return Plural(h.fNFReceipt->fHeaderLines.Count() + h.fNFReceipt->fLines.Count() + h.fNFReceipt->fFooterLines.Count(),
                  u"line");
  if ((aExport == u"REPRINTFR" || aExport == u"GETLOTTERYRCPTSTATUS") && h.fReceiptReference)
    return ReferenceText(*h.fReceiptReference);
  if (aExport == u"DISPLAY" && h.fCustomerDisplay) return Plural(h.fCustomerDisplay->fLines.Count(), u"line");
  if (aExport == u"EJREPORT" && h.fEJReport) {
    const kEJReport& e = *h.fEJReport;
    return Capitalized(krptUtil::ToText(e.fReportType)) + u" to " + krptUtil::ToText(e.fDestination) + u", " +
           DateTimeToText(false, e.fStartDate) + u" to " + DateTimeToText(false, e.fEndDate) + u", numbers " +
           IntToStr(e.fStartNumber) + u" to " + IntToStr(e.fEndNumber);
  }
  if (aExport == u"GETEJFILES" && h.fEJFilesRequest) {
    const kEJFilesRequest& e = *h.fEJFilesRequest;
    return krptUtil::ToText(e.fReqType) + u" files, " + DateTimeToText(false, e.fStartDate) + u" to " +
           DateTimeToText(false, e.fEndDate);
  }
  if (aExport == u"SETVATTABLE" && h.fVATTable) return Plural(h.fVATTable->Count(), u"rate");
  if (aExport == u"SETDEPTTABLE" && h.fDeptTable) {
    String text = Plural(h.fDeptTable->Count(), u"department");
    if (h.fEATable) text += u", " + Plural(h.fEATable->Count(), u"activity");
    return text;
  }
  if (aExport == u"PAY" && h.fPaymentReceipt)
    return u"amount " + AmountText(h.fPaymentReceipt->fAmount) +
           (h.fPaymentReceipt->fCurrency.empty() ? String() : u" " + h.fPaymentReceipt->fCurrency);
  if (aExport == u"SET" && h.ParameterExists(u"TrainingMode")) return u"TrainingMode=" + h.GetParameter(u"TrainingMode");
  if (aExport == u"SETDATETIME") return u"DateTime=" + h.GetParameter(u"DateTime");
  // OPEN without a handle has no device yet, so its story is where it connects.
  if (aExport == u"OPEN" && h.fDeviceHandle == 0) return ConnectionText(*h.fConnection);
  return String();
}

}  // namespace

namespace story {

void Field(String& aLine, StringView aName, StringView aValue) {
  if (!aValue.empty()) aLine += u", " + String(aName) + u"=" + NamedControls(aValue);
}

}  // namespace story

String LogSafeText(StringView aText, const kReceiptPrinterHandler& aHandler) {
  String text(aText);
  // Secrets are masked before controls are named and before the cut. Naming first could split a
  // secret that holds a control character so it no longer matches, and a secret that crosses the
  // cut is masked whole.
  for (const String& secret : Secrets(aHandler)) text = ReplaceAll(text, secret, u"***");
  return NamedControls(text);
}

String RequestStory(StringView aExport, const kReceiptPrinterHandler& aHandler) {
  String line = u"Request " + String(aExport);
  const String essentials = Essentials(aExport, aHandler);
  // The essentials can quote request text, so they are masked and cut like the answer's texts.
  if (!essentials.empty()) line += u": " + LogSafeText(essentials, aHandler);
  return line;
}

}  // namespace qx
