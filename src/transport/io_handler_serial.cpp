/*
 * Drives a serial line through a TComPort built from the connection's port name, speed, data bits,
 * stop bits and parity. Reads go through fInput: FillInput refills it from the port only once it
 * is empty, and ReadUpTo and ReadChars take from it until a terminator, a count or a time-out.
 * Each read logs its result as "Read" or "Read Timeout". Connect logs the port settings and opens
 * the port again; Disconnect and ClearBuffers also empty fInput, so bytes of an earlier exchange
 * never reach the next read.
 */
#include "transport/io_handler_serial.h"

#include <algorithm>

#include "platform/clock.h"
#include "support/error.h"

namespace qx {

namespace {

// Gives Connect's banner line for the port's parity; a value outside the switch falls back to
// "Parity=none".
const char16_t* ParityText(TParity aParity) {
  switch (aParity) {
    case ptNone: return u"Parity=none";
    case ptOdd: return u"Parity=odd";
    case ptEven: return u"Parity=even";
    case ptMark: return u"Parity=mark";
    case ptSpace: return u"Parity=space";
  }
  return u"Parity=none";
}

// Gives the banner line for the stop bits, falling back to "StopBits=1" for a value outside the
// switch.
const char16_t* StopBitsText(TStopBits aStopBits) {
  switch (aStopBits) {
    case sbOne: return u"StopBits=1";
    case sbOneHalf: return u"StopBits=1.5";
    case sbTwo: return u"StopBits=2";
  }
  return u"StopBits=1";
}

}  // namespace

kIOHandler_Serial::kIOHandler_Serial(const kConnection& aConnection, StringView aDirectory, StringView aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName) {
  const String& name = aConnection.SerialPort();
  // A name starting with '/' is a device path: the port number stays 0 and the path is set once
  // the port object exists.
  const bool isPath = !name.empty() && name[0] == u'/';
  // The number is read from up to three characters after the first three, e.g. "COM12" gives "12"
  // and port 12; the start is capped at the name's size so a short name gives an empty view
  // instead of an out-of-range start.
  const uint32_t number =
      isPath ? 0 : static_cast<uint32_t>(StrToInt(StringView(name).substr(std::min<size_t>(3, name.size()), 3)));

  TParity parity = ptNone;
  // Only None, Even and Odd are accepted; any other parity raises before a port object is made.
  switch (aConnection.Parity()) {
    case qxParity::None: parity = ptNone; break;
    case qxParity::Even: parity = ptEven; break;
    case qxParity::Odd: parity = ptOdd; break;
    default: throw Error(u"Parity invalid");
  }
  TStopBits stopBits = sbOne;
  // Only 1 or 2 stop bits are accepted; 3, for example, raises "Stop Bits 3 invalid".
  switch (aConnection.StopBits()) {
    case 1: stopBits = sbOne; break;
    case 2: stopBits = sbTwo; break;
    default: throw Error(u"Stop Bits " + IntToStr(aConnection.StopBits()) + u" invalid");
  }
  fComPort = std::make_unique<TComPort>(number, static_cast<uint32_t>(aConnection.Speed()),
                                        static_cast<uint8_t>(aConnection.DataBits()), stopBits, parity);
  if (isPath) fComPort->SetDevicePath(name);
}

kIOHandler_Serial::~kIOHandler_Serial() { fComPort.reset(); }

bool kIOHandler_Serial::GetConnected() { return fComPort->ComIsOpen(); }

// The banner lines read the settings back from the port object, not from the connection.
bool kIOHandler_Serial::Connect() {
  kIOHandler::Connect();
  Debug(let_info, u"Serial Driver Version: " + TComPort::DriverVersion());
  Debug(let_info, u"SerialPort=" + fComPort->PortName());
  Debug(let_info, u"Speed=" + IntToStr(fComPort->BaudRate()));
  Debug(let_info, ParityText(fComPort->Parity()));
  Debug(let_info, u"DataBits=" + IntToStr(fComPort->DataBits()));
  Debug(let_info, StopBitsText(fComPort->StopBits()));
  // Bytes left over from an earlier session are dropped before the port opens.
  fInput.Clear();
  // Connecting again (OPEN with the handle of an open device) reopens the port; opening it a
  // second time would collide with the device's own hold on it.
  if (fComPort->ComIsOpen()) fComPort->Close();
  fComPort->Open();
  return fComPort->ComIsOpen();
}

// Always reports true, whatever Close did.
bool kIOHandler_Serial::Disconnect() {
  fInput.Clear();
  fComPort->Close();
  return true;
}

// Empties both the handler's buffer and the port's own, since a read takes from fInput first.
void kIOHandler_Serial::ClearBuffers() {
  fInput.Clear();
  fComPort->ClearBuffers();
}

// The text is logged before it is sent and converted by WireBytes; the result is always true.
bool kIOHandler_Serial::Write(StringView aMessage) {
  WriteLog(let_info, u"Write", aMessage);
  fComPort->WriteText(WireBytes(aMessage));
  return true;
}

// Returns at once while buffered bytes remain, so the port is only read once fInput is drained;
// otherwise waits up to kByteWaitMs for one chunk. Error flags are logged as a number only when
// aLogErrors is set.
bool kIOHandler_Serial::FillInput(bool aLogErrors) {
  if (!fInput.Empty()) return true;
  char chunk[kInputChunk];
  uint32_t errorFlags = 0;
  const int32_t n = fComPort->ReadPending(chunk, kInputChunk, kByteWaitMs, errorFlags);
  if (aLogErrors && errorFlags != 0) WriteLog(let_error, u"Read Error", IntToStr(errorFlags));
  if (n > 0) fInput.Append(chunk, static_cast<size_t>(n));
  return !fInput.Empty();
}

// Two limits apply: in a pass where nothing arrived, the read ends once fReadTimeout has passed
// since the start; while bytes keep arriving it goes on until fReadTimeout times
// kReadUpToTimeoutFactor has passed or kReadUpToMaxChars have been taken without a terminator.
String kIOHandler_Serial::ReadUpTo(const ByteList& aChars) {
  LogWaitingFor(aChars);
  const InputBuffer::Terminators terminators(aChars);
  String result;
  const int64_t start = platform::MonotonicMs();
  const int64_t hardLimit = static_cast<int64_t>(fReadTimeout) * kReadUpToTimeoutFactor;
  bool complete = false;
  bool timedOut = false;
  while (!complete && !timedOut) {
    const bool arrived = FillInput(true);
    const int64_t elapsed = platform::MonotonicMs() - start;
    if (arrived) {
      // The allowance shrinks as result grows, so the total never exceeds kReadUpToMaxChars.
      complete = fInput.TakeUpTo(terminators, kReadUpToMaxChars - result.size(), result);
      // A peer that neither pauses nor ends its reply.
      if (!complete && (elapsed > hardLimit || result.size() >= kReadUpToMaxChars)) timedOut = true;
    } else if (elapsed > fReadTimeout) {
      timedOut = true;
    }
  }
  // A timed-out read still returns the partial text it gathered.
  if (timedOut)
    WriteLog(let_error, u"Read Timeout", result);
  else
    WriteLog(let_info, u"Read", result);
  return result;
}

String kIOHandler_Serial::ReadChars(int32_t aCharsNum) {
  String result;
  // A count of zero or less logs an empty "Read" without touching the port.
  if (aCharsNum <= 0) {
    WriteLog(let_info, u"Read", result);
    return result;
  }
  const int64_t start = platform::MonotonicMs();
  bool timedOut = false;
  for (;;) {
    // ReadChars does not log read errors.
    if (FillInput(false)) fInput.TakeChars(static_cast<size_t>(aCharsNum) - result.size(), result);
    // The time-out is measured from the start of the call, not from the last byte received.
    timedOut = platform::MonotonicMs() - start > fReadTimeout;
    if (timedOut || result.size() == static_cast<size_t>(aCharsNum)) break;
  }
  if (timedOut)
    WriteLog(let_error, u"Read Timeout", result);
  else
    WriteLog(let_info, u"Read", result);
  return result;
}

// Always raises; the serial line has no notion of the end of its input.
String kIOHandler_Serial::ReadAll() { throw Error(u"ReadAll Unsupported"); }

String kIOHandler_Serial::DecodeError(int32_t) { return String(); }

// Counts bytes still held in fInput as well as those pending in the port.
bool kIOHandler_Serial::InputBufferContainsData() { return !fInput.Empty() || fComPort->GetBytesPending() > 0; }

void kIOHandler_Serial::SetParameter(StringView, StringView) {}

}  // namespace qx
