/*
 * Carries the same byte stream as the serial handler over a TcpClient that holds host, port and
 * connect time-out. Connect never raises: it keeps the failure's text and whether it was a
 * time-out, and ConnectErrorText builds its message from them later. Writes are refused once the
 * client reports a lost reason. Every read first passes fReadTimeout to the client, then takes
 * bytes from the client's input buffer, logging "Read" or "Read Timeout"; errors raised while
 * reading are caught and logged, so the caller always gets a string back.
 */
#include "transport/io_handler_tcp.h"

#include <algorithm>

#include "platform/clock.h"

namespace qx {

// Only the low 16 bits of the port are kept, e.g. 65536 + 9100 gives 9100.
kIOHandler_TCP::kIOHandler_TCP(const kConnection& aConnection, StringView aDirectory, StringView aFileName)
    : kIOHandler(&aConnection, aDirectory, aFileName),
      fTCPClient(std::make_unique<TcpClient>(aConnection.Address(), static_cast<uint16_t>(aConnection.Port() & 0xFFFF),
                                             fConnectTimeout)) {}

kIOHandler_TCP::~kIOHandler_TCP() { fTCPClient.reset(); }

// Any exception from the client reads as not connected, so Connect and Disconnect can call this
// without guarding it.
bool kIOHandler_TCP::GetConnected() {
  try {
    return fTCPClient->Connected();
  } catch (...) {
    return false;
  }
}

bool kIOHandler_TCP::Connect() {
  kIOHandler::Connect();
  Debug(let_info, u"Host=" + fTCPClient->Host());
  Debug(let_info, u"Port=" + IntToStr(fTCPClient->Port()));
  // Both fields are reset on each attempt, so ConnectErrorText reflects only the latest Connect.
  fConnectFailure.clear();
  fConnectTimedOut = false;
  try {
    // An existing connection is kept; a Connect that returns without raising but leaves no
    // connection counts as a time-out.
    if (!GetConnected()) fTCPClient->Connect();
    const bool connected = GetConnected();
    if (!connected) {
      fConnectFailure = u"Connect Timeout";
      fConnectTimedOut = true;
      WriteLog(let_error, u"Connect Timeout", u"");
    }
    return connected;
  } catch (const Error& e) {
    fConnectFailure = e.Message();
  } catch (const std::exception& e) {
    fConnectFailure = FromUtf8(e.what());
  } catch (...) {
    fConnectFailure = u"Unknown error";
  }
  WriteLog(let_error, u"Connect Error", fConnectFailure);
  return false;
}

// Empty when the latest Connect succeeded; for host h and port 9100 a refused connection gives
// "Connect Error: h:9100: <text>".
String kIOHandler_TCP::ConnectErrorText() const {
  if (fConnectFailure.empty()) return String();
  if (fConnectTimedOut) return u"Connect Timeout: " + LinkName();
  return u"Connect Error: " + LinkName() + u": " + fConnectFailure;
}

bool kIOHandler_TCP::LinkDropped() { return fTCPClient->LinkDropped(); }

String kIOHandler_TCP::LinkName() const { return fTCPClient->Host() + u":" + IntToStr(fTCPClient->Port()); }

bool kIOHandler_TCP::Disconnect() {
  fTCPClient->Disconnect();
  // True when the client no longer reports a connection.
  return !GetConnected();
}

void kIOHandler_TCP::ClearBuffers() { fTCPClient->ClearInput(); }

void kIOHandler_TCP::RefuseWriteOnLostLink() const {
  // Nothing goes out, and the log shows no write, once the connection is known to be gone.
  if (!fTCPClient->LostReason().empty()) throw Error(u"Connection lost: " + fTCPClient->LostReason());
}

bool kIOHandler_TCP::Write(StringView aMessage) {
  // The check comes before the log line, so a refused write leaves no "Write" entry.
  RefuseWriteOnLostLink();
  WriteLog(let_info, u"Write", aMessage);
  fTCPClient->SetReadTimeout(fReadTimeout);
  fTCPClient->Write(WireBytes(aMessage));
  return true;
}

String kIOHandler_TCP::ReadUpTo(const ByteList& aChars) {
  fTCPClient->SetReadTimeout(fReadTimeout);
  LogWaitingFor(aChars);
  const InputBuffer::Terminators terminators(aChars);
  String result;
  const int64_t start = platform::MonotonicMs();
  try {
    for (;;) {
      // Once fReadTimeout has passed, each pass takes one byte at most, so the first byte taken
      // after the deadline ends the read.
      fTCPClient->WaitForInput();
      // The buffered bytes are taken as a run, as fast as one at a time with the clock read
      // after each; once the read time-out has passed, the next byte ends the read.
      const bool late = platform::MonotonicMs() - start > fReadTimeout;
      const bool complete =
          fTCPClient->Input().TakeUpTo(terminators, late ? 1 : kReadUpToMaxChars - result.size(), result);
      // A time-out wins over completion in the log, and kReadUpToMaxChars bytes without a
      // terminator also count as a time-out.
      const bool timedOut = late || (!complete && result.size() >= kReadUpToMaxChars);
      if (complete || timedOut) {
        if (timedOut)
          WriteLog(let_error, u"Read Timeout", result);
        else
          WriteLog(let_info, u"Read", result);
        break;
      }
    }
  } catch (const Error& e) {
    // The partial text gathered so far is still returned.
    WriteLog(let_error, u"ReadUpTo Unexpected error", e.Message());
  }
  return result;
}

String kIOHandler_TCP::ReadChars(int32_t aCharsNum) {
  fTCPClient->SetReadTimeout(fReadTimeout);
  String result;
  try {
    if (aCharsNum > 0) {
      // With a read time-out of 1000 ms and a factor of 2, the client may wait up to 2000 ms for
      // all the bytes.
      const int64_t deadline = platform::MonotonicMs() + static_cast<int64_t>(fReadTimeout) * kReadCharsTimeoutFactor;
      result = FromLatin1(fTCPClient->ReadBytes(static_cast<size_t>(aCharsNum), deadline));
    }
    // A count of zero or less gives max 0, so the empty result is logged as "Read".
    if (result.size() < static_cast<size_t>(std::max(aCharsNum, 0)))
      WriteLog(let_error, u"Read Timeout", result);
    else
      WriteLog(let_info, u"Read", result);
  } catch (const Error& e) {
    WriteLog(let_error, u"ReadChars Unexpected error", e.Message());
    // Unlike ReadUpTo, a failed ReadChars returns nothing of what it had read.
    result.clear();
  }
  return result;
}

String kIOHandler_TCP::ReadAll() {
  fTCPClient->SetReadTimeout(fReadTimeout);
  String result;
  const int64_t start = platform::MonotonicMs();
  try {
    for (;;) {
      fTCPClient->WaitForInput();
      const bool late = platform::MonotonicMs() - start > fReadTimeout;
      // Takes the whole buffer on each pass until the read time-out has passed; after that one
      // byte more ends the read as a time-out.
      fTCPClient->Input().TakeChars(late ? 1 : fTCPClient->InputSize(), result);
      if (late) {
        WriteLog(let_error, u"Read Timeout", result);
        break;
      }
    }
  } catch (const TcpReadError& e) {
    // The peer closing the connection is the normal end of ReadAll and is logged as a plain
    // "Read".
    if (e.ErrorKind() == TcpReadError::peer_closed)
      WriteLog(let_info, u"Read", result);
    else
      WriteLog(let_error, u"ReadAll Unexpected error", e.Message());
  } catch (const Error& e) {
    WriteLog(let_error, u"ReadAll Unexpected error", e.Message());
  }
  return result;
}

String kIOHandler_TCP::DecodeError(int32_t) { return String(); }

bool kIOHandler_TCP::InputBufferContainsData() { return fTCPClient->InputSize() > 0; }

void kIOHandler_TCP::SetParameter(StringView, StringView) {}

bool kIOHandler_TCP::WriteBytes(const std::vector<uint8_t>& aBytes) {
  RefuseWriteOnLostLink();
  // The bytes bypass WireBytes: they are logged as Latin-1 characters and sent as they are.
  const std::string bytes(aBytes.begin(), aBytes.end());
  WriteLog(let_info, u"Write", FromLatin1(bytes));
  fTCPClient->SetReadTimeout(fReadTimeout);
  fTCPClient->Write(bytes);
  return true;
}

std::vector<uint8_t> kIOHandler_TCP::ReadBytes(int32_t aCount) {
  fTCPClient->SetReadTimeout(fReadTimeout);
  // The client's read time-out is set even when nothing is read.
  if (aCount <= 0) return {};
  const int64_t deadline = platform::MonotonicMs() + static_cast<int64_t>(fReadTimeout) * kReadCharsTimeoutFactor;
  // Uses the same deadline as ReadChars, but nothing is caught or logged here, so a read failure
  // reaches the caller.
  const std::string bytes = fTCPClient->ReadBytes(static_cast<size_t>(aCount), deadline);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace qx
