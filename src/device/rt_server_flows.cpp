// The device's work with the RT server: the till login, the signing of a receipt and its answer,
// the till's X report and daily closing, and the report text the printer prints for them.
#include "device/fiscal_printer_device.h"
#include "device/operation_frame.h"
#include "documents/nf_receipt.h"
#include "rtserver/rt_server_epson.h"
#include "support/error.h"
#include "support/locale_number.h"
#include "support/text_functions.h"

namespace qx {

namespace {

// The error text of a signing answer when the server gave the receipt no document number;
// RTServerReceiptResult sets it together with Error.
constexpr char16_t kNotSigned[] = u"Errore nella generazione del documento commerciale.";
// The message text when the receipt was signed but the printer then reported an error; the answer
// keeps Error false and carries the printer's message as its error text.
constexpr char16_t kSignedNotPrinted[] =
    u"La transazione di vendita \u00e8 stata registrata correttamente ma non \u00e8 stato possibile stamparla.";

// aText with every occurrence of aSecret shown as asterisks of the same length.
String WithoutSecret(const String& aText, const String& aSecret) {
  // An empty secret leaves the text as it is; otherwise, for example, "login abc refused" with
  // secret "abc" becomes "login *** refused".
  return aSecret.empty() ? aText : ReplaceAll(aText, aSecret, String(aSecret.size(), u'*'));
}

}  // namespace

void kFiscalPrinterDevice::CreateRTServer(kReceiptPrinterHandler& aHandler) {
  const String driver = aHandler.GetParameter(u"RTServerDriver");
  // An empty RTServerDriver parameter passes an empty library name; a value such as "rtlib"
  // becomes "rtlib.dll".
  fRTServer = std::make_unique<kRTServer_Epson>(driver.empty() ? String() : driver + u".dll");
}

void kFiscalPrinterDevice::OpenRTServerTill(kReceiptPrinterHandler& aHandler) {
  // Every server flow calls this before its own server call, so an open till skips the login and
  // its log line.
  if (fRTServer->TillOpened()) return;
  Log(let_info, u"RTServer:OpenTill");
  const String host = aHandler.GetParameter(u"RTServerHost");
  // A port that is no number becomes 0 and is still passed to the login.
  const int32_t port = StrToIntDef(aHandler.GetParameter(u"RTServerPort"), 0);
  const String user = aHandler.GetParameter(u"RTServerUser");
  const String password = aHandler.GetParameter(u"RTServerPassword");
  const String till = aHandler.GetParameter(u"RTServerTillSerial");
  // The login as a technician needs it, the password only as asterisks: the log is no place
  // for it.
  Log(let_info, u"RTServer till login: host " + host + u", port " + IntToStr(port) + u", user " + user +
                    u", password " + String(password.size(), u'*') + u", till " + till);
  // The till goes before the password and user here, unlike the order they are read in. A failed
  // login is only logged: the caller's next server call then fails and decides the answer.
  if (!fRTServer->OpenTill(host, port, till, password, user)) LogRTServerFailure(u"OpenTill", password);
}

void kFiscalPrinterDevice::LogRTServerFailure(StringView aCall, const String& aSecret) const {
  // The server library's last message may contain the password, so it is masked before it reaches
  // the log.
  Log(let_error, u"RTServer:" + String(aCall) + u" failed: " + WithoutSecret(fRTServer->LastErrorMessage(), aSecret));
}

bool kFiscalPrinterDevice::SignRTServerReceipt(kReceiptPrinterHandler& aHandler, const kReceipt& aReceipt) {
  OpenRTServerTill(aHandler);
  // The receipt's XML must be built on the server object before SignReceipt, which signs what was
  // built last.
  fRTServer->BuildXMLReceipt(aReceipt);
  Log(let_info, u"RTServer:SignReceipt");
  if (fRTServer->SignReceipt()) {
    fRTServerReceiptInfo = fRTServer->ReceiptInfo();
    return true;
  }
  // The library may repeat the till's password in any of its messages, not only the login's.
  LogRTServerFailure(u"SignReceipt", aHandler.GetParameter(u"RTServerPassword"));
  // A zero document number marks the failed signing for RTServerReceiptResult, which answers it
  // with kNotSigned.
  fRTServerReceiptInfo.fRTnDoc = 0;
  return false;
}

void kFiscalPrinterDevice::RTServerReceiptResult(_int_PRINTFR_result& aResult) const {
  const kRTServerReceiptInfo& info = fRTServerReceiptInfo;
  // The receipt's date is the computer's clock, not a date from the server.
  aResult.ReceiptDateTime = Now();
  aResult.ReceiptNumber = IntToStr(info.fRTnDoc);
  aResult.EJNumber = u"0";
  aResult.EJClosingNumber = IntToStr(info.fRTzRep);
  aResult.DeviceSerialNumber = info.fRTTillId;
  aResult.ServerSerialNumber = info.fRTServerSerialNumber;
  aResult.Error = false;
  aResult.ErrorText.clear();
  if (info.fRTnDoc == 0) {
    aResult.Error = true;
    aResult.ErrorText = kNotSigned;
  } else if (fIOHandler->ErrorFound()) {
    aResult.ErrorText = fIOHandler->ErrorMessage();
    aResult.MessageText = kSignedNotPrinted;
  }
}

bool kFiscalPrinterDevice::PrintRTServerReport(StringView aKind) {
  // The report text is rebuilt from empty on each call, so fCounters.Text holds exactly the rows
  // printed this time; the Z answer reads it afterwards. The function returns true whatever the
  // printing calls return.
  fCounters.Text.clear();
  kNFReceipt document;
  document.fLayout = u"DocumentLayout";
  const StringList& headers = fRTServerReceiptInfo.fHeaders;
  const auto addHeader = [&document](const String& aText, int32_t aSize) {
    auto line = std::make_unique<kReceiptMessageTextLine>(nullptr, &document);
    line->fValue = aText;
    line->fSize = aSize;
    line->fSection = rs_lead;
    document.fHeaderLines.Add(std::move(line));
  };
  // The signed receipt's headers lead the document, the first at size 2 and the rest at size 1,
  // followed by one empty header line.
  for (size_t i = 0; i < headers.size(); ++i) addHeader(headers[i], i == 0 ? 2 : 1);
  addHeader(String(), 1);
  BeginNoFiscalReceipt(document);

  const kRTServerTillReportInfo& till = fRTServerTillReportInfo;
  const bool closing = aKind == u"Z";
  const auto row = [this](const String& aText, qxReceiptMessageLineAlignment aAlignment, bool aBold) {
    kReceiptMessageTextLine line;
    line.fValue = aText;
    line.fSize = 1;
    line.fAlignment = aAlignment;
    if (aBold) line.fEffects.Include(le_bold);
    PrintNoFiscalMessageTextLine(nullptr, line);
    // Each row is prefixed with CR LF, so the text starts with a line break and has no trailing
    // one.
    fCounters.Text += u"\r\n" + aText;
  };
  // An amount at the right margin, its label filling the rest of the line.
  const auto amount = [this, &row](const String& aLabel, Currency aValue) {
    const String value = FormatLocaleNumber(aValue, 2, false);
    // With fLineLength 42 and an 8-character value, the label gets 34 characters. A value as wide
    // as the line or wider gives room 0.
    const int32_t room = fLineLength > static_cast<int32_t>(value.size())
                             ? fLineLength - static_cast<int32_t>(value.size()) : 0;
    row(PadText(aLabel, room) + value, la_left, false);
  };
  const auto blank = [&row] { row(String(), la_left, false); };

  row(String(aKind) + u"-REPORT", la_center, true);
  // Only the Z report prints the closing's date and number, taken from the till report.
  if (closing) {
    blank();
    row(u"Data Chiusura:    " + PrintedDateTime(till.fzRepDateTime, false), la_left, false);
    row(u"Numero Chiusura:  " + IntToStr(till.fzRepNumber), la_left, false);
  }
  blank();
  row(u"Server:           " + till.fServerSerialNumber, la_left, false);
  row(u"Cassa:            " + till.fTillSerialNumber, la_left, false);
  blank();
  row(u"Documenti Emessi: " + IntToStr(till.fnRecNumber), la_left, false);
  blank();
  row(u"EURO", la_right, false);
  amount(u"Totale Giorno", till.fDailyAmount);
  blank();
  amount(u"Totale Vendite", till.fSalesAmount);
  amount(u"Totale Resi", till.fRefundsAmount);
  amount(u"Totale Annulli", till.fVoidsAmount);
  blank();
  row(PrintedDateTime(Now(), true), la_center, false);
  blank();
  EndNoFiscalReceipt(document);
  return true;
}

// A till report of the RT server: the till login when needed, aCall ("XReport" or "CloseTill"),
// the till totals kept and printed as the aKind report, then aFill with them. The till report
// decides the answer, without the server's reason; a failure of the printed text is only in
// the log.
template <typename Result, typename Fill>
Result kFiscalPrinterDevice::RTServerTillReport(kReceiptPrinterHandler& aHandler, StringView aLabel,
                                                StringView aCall, bool (kRTServer_Epson::*aReport)(),
                                                StringView aKind, Fill&& aFill) {
  bool done = false;
  Result r = RunOperation<Result>(aLabel, [&](Result& aResult) {
    OpenRTServerTill(aHandler);
    Log(let_info, u"RTServer:" + String(aCall));
    // Calls the member passed in, XReport or CloseTill, on the server object.
    done = ((*fRTServer).*aReport)();
    if (!done) {
      LogRTServerFailure(aCall, aHandler.GetParameter(u"RTServerPassword"));
      return;
    }
    // The till totals must be stored before printing, because PrintRTServerReport reads them from
    // fRTServerTillReportInfo; the print result is not checked.
    fRTServerTillReportInfo = fRTServer->TillReportInfo();
    PrintRTServerReport(aKind);
    aFill(aResult, fRTServerTillReportInfo);
  });
  // Error depends only on the server call, so a report that failed to print still answers as done.
  r.Error = !done;
  r.ErrorText.clear();
  return r;
}

_int_PRINTXR_result kFiscalPrinterDevice::RTServerXReport(kReceiptPrinterHandler& aHandler) {
  return RTServerTillReport<_int_PRINTXR_result>(
      aHandler, u"PrintXReport", u"XReport", &kRTServer_Epson::XReport, u"X",
      [](_int_PRINTXR_result& x, const kRTServerTillReportInfo& till) {
        // The X report always answers number "1" and the computer's time; only the closing number
        // comes from the server.
        x.XReportNumber = u"1";
        x.XReportDateTime = Now();
        x.EJNumber = u"0";
        x.EJClosingNumber = IntToStr(till.fzRepNumber);
        x.DeviceSerialNumber = till.fTillSerialNumber;
        x.ServerSerialNumber = till.fServerSerialNumber;
      });
}

_int_PRINTZR_result kFiscalPrinterDevice::RTServerZReport(kReceiptPrinterHandler& aHandler) {
  return RTServerTillReport<_int_PRINTZR_result>(
      aHandler, u"PrintZReport", u"CloseTill", &kRTServer_Epson::CloseTill, u"Z",
      [this](_int_PRINTZR_result& z, const kRTServerTillReportInfo& till) {
        z.ZReportNumber = IntToStr(till.fzRepNumber);
        z.ZReportDateTime = till.fzRepDateTime;
        z.EJNumber = u"0";
        z.EJClosingNumber = IntToStr(till.fzRepNumber);
        z.DeviceSerialNumber = till.fTillSerialNumber;
        z.ServerSerialNumber = till.fServerSerialNumber;
        // Only the day total, refunds, voids and receipt count come from the till report; sales
        // and the grand totals are not filled here.
        z.DayTotalAmount = till.fDailyAmount;
        z.DayRefundsAmount = till.fRefundsAmount;
        z.DayVoidsAmount = till.fVoidsAmount;
        z.DayReceiptsNumber = till.fnRecNumber;
        z.Text = fCounters.Text;
      });
}

}  // namespace qx
