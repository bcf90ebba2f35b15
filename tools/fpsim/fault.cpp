/*
 * Reads fault texts of the form COMMAND:KIND[=ARGS][:COUNT] into Fault records, writes them back
 * as text and describes their effect for a trace, and keeps the FaultPlan that hands each incoming
 * frame the first fault that matches its command. The kKindNames table links kinds and names in
 * both directions, for ParseFault and FaultKindName alike. ParseFault splits the text at colons,
 * checks the command, and splits the kind from its arguments at '='. It then splits those at '/'
 * and fills each kind's fields with defaults and upper bounds. FaultPlan counts down each fault's
 * frames in Take and holds the act-silence state that StartSilence begins and Silenced uses up;
 * Clear resets both.
 */
#include "fpsim/fault.h"

#include "fpsim/field_text.h"
#include "support/error.h"

namespace qx::fpsim {

namespace {

// One row of the table linking a kind to its text in both directions.
struct KindName {
  FaultKind kind;
  const char* name;
};

// ParseFault looks a kind up here by name and FaultKindName by kind, so a kind without a row can
// neither be read nor named.
constexpr KindName kKindNames[] = {
    {FaultKind::Silence, "silence"},         {FaultKind::AckThenSilence, "ack-silence"},
    {FaultKind::Resend, "resend"},           {FaultKind::Busy, "busy"},
    {FaultKind::Error, "error"},             {FaultKind::StrayBytes, "stray"},
    {FaultKind::SplitAnswer, "split"},       {FaultKind::SlowAnswer, "slow"},
    {FaultKind::DropConnection, "drop"},     {FaultKind::WrongChecksum, "bad-checksum"},
    {FaultKind::WrongEcho, "echo"},          {FaultKind::LostAnswer, "lost"},
    {FaultKind::ActThenSilence, "act-silence"}, {FaultKind::ActThenDrop, "act-drop"},
};

// Every parse error goes through here, so each message quotes the whole fault text first.
[[noreturn]] void Bad(std::string_view aFaultText, std::string_view aWhy) {
  throw Error("fault '" + std::string(aFaultText) + "': " + std::string(aWhy));
}

// Refuses text that ParseDigits cannot read and values above aMax; the largest bound used,
// 1000000, fits in int, so the cast keeps the value.
int Number(std::string_view aFaultText, std::string_view aText, int aMax) {
  int64_t value = 0;
  if (!ParseDigits(aText, value) || value > aMax) Bad(aFaultText, "'" + std::string(aText) + "' is not a valid number");
  return static_cast<int>(value);
}

// Two hexadecimal digits per byte, in either case: "1A" gives 1 × 16 + 10 = 26; an empty or
// odd-length text is refused.
std::string HexBytes(std::string_view aFaultText, std::string_view aHex) {
  if (aHex.empty() || aHex.size() % 2 != 0) Bad(aFaultText, "stray bytes are pairs of hexadecimal digits");
  std::string bytes;
  for (size_t i = 0; i < aHex.size(); i += 2) {
    int value = 0;
    for (char c : aHex.substr(i, 2)) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) Bad(aFaultText, "stray bytes are pairs of hexadecimal digits");
      value = value * 16 + digit;
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// Four characters that ParseDigits reads as a number, as in "4201".
bool IsCommand(std::string_view aText) {
  int64_t ignored = 0;
  return aText.size() == 4 && ParseDigits(aText, ignored);
}

}  // namespace

// The nine kinds listed act on the frame and change only what is sent back; Silence,
// AckThenSilence, Resend, Error and DropConnection fall to default.
bool FaultExecutesFrame(FaultKind aKind) {
  switch (aKind) {
    case FaultKind::Busy:
    case FaultKind::StrayBytes:
    case FaultKind::SplitAnswer:
    case FaultKind::SlowAnswer:
    case FaultKind::WrongChecksum:
    case FaultKind::WrongEcho:
    case FaultKind::LostAnswer:
    case FaultKind::ActThenSilence:
    case FaultKind::ActThenDrop:
      return true;
    default:
      return false;
  }
}

// A linear search of the table; "?" for a value with no row.
std::string FaultKindName(FaultKind aKind) {
  for (const KindName& k : kKindNames)
    if (k.kind == aKind) return k.name;
  return "?";
}

// Arguments are written only for the kinds that take them, and an empty command is written as "*".
std::string FaultText(const Fault& aFault) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string args;
  switch (aFault.kind) {
    case FaultKind::Busy:
    case FaultKind::SplitAnswer:
      args = std::to_string(aFault.value) + "/" + std::to_string(aFault.pauseMs);
      break;
    case FaultKind::Error:
      args = std::to_string(aFault.value);
      break;
    case FaultKind::SlowAnswer:
      args = std::to_string(aFault.pauseMs);
      break;
    case FaultKind::StrayBytes:
      // Each byte becomes two upper-case digits, high nibble first: a byte of 26 gives "1A".
      for (unsigned char c : aFault.text) args += {kHex[c >> 4], kHex[c & 15]};
      break;
    case FaultKind::WrongEcho:
      args = aFault.text;
      break;
    case FaultKind::ActThenSilence:
      // A frame count is written as "2/frames"; otherwise the milliseconds are written, even 0,
      // which ParseFault reads back as until cleared.
      args = aFault.value > 0 ? std::to_string(aFault.value) + "/frames" : std::to_string(aFault.pauseMs);
      break;
    default:
      break;
  }
  // Command "1084", Busy, value 3 and pauseMs 50 give "1084:busy=3/50".
  return (aFault.command.empty() ? std::string("*") : aFault.command) + ":" + FaultKindName(aFault.kind) +
         (args.empty() ? "" : "=" + args);
}

// Every enumerator returns inside the switch; the "?" after it covers values outside the
// enumeration.
std::string FaultEffect(const Fault& aFault) {
  switch (aFault.kind) {
    case FaultKind::Silence: return "not executed, nothing sent";
    case FaultKind::AckThenSilence: return "ACK only, not executed";
    case FaultKind::Resend: return "refused with the resend byte, not executed";
    case FaultKind::Busy: return "answered after " + std::to_string(aFault.value) + " busy bytes";
    case FaultKind::Error: return "answered with error " + std::to_string(aFault.value) + ", not executed";
    case FaultKind::StrayBytes: return "stray bytes before the answer";
    case FaultKind::SplitAnswer: return "the answer sent in " + std::to_string(aFault.value) + " pieces";
    case FaultKind::SlowAnswer: return "the answer sent after " + std::to_string(aFault.pauseMs) + " ms";
    case FaultKind::DropConnection: return "the connection dropped, not executed";
    case FaultKind::WrongChecksum: return "the answer's checksum is wrong";
    case FaultKind::WrongEcho: return "the answer echoes " + aFault.text;
    case FaultKind::LostAnswer: return "executed; ACK, the answer is lost";
    case FaultKind::ActThenSilence: return "executed; no answer, then the printer is silent";
    case FaultKind::ActThenDrop: return "executed; no answer, the connection dropped";
  }
  return "?";
}

Fault ParseFault(std::string_view aFaultText) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t colon = aFaultText.find(':', start);
    // Without a further colon the last part runs to the end: "*:busy=3/50:always" splits into "*",
    // "busy=3/50" and "always".
    parts.push_back(aFaultText.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // A single part means no kind was given, as in "4201".
  if (parts.size() < 2 || parts.size() > 3) Bad(aFaultText, "expected COMMAND:KIND[=ARGS][:COUNT]");

  Fault fault;
  // "*" leaves command empty, which Take matches against every command.
  if (parts[0] != "*") {
    if (!IsCommand(parts[0])) Bad(aFaultText, "the command is four digits or *");
    fault.command = std::string(parts[0]);
  }

  std::string_view kind = parts[1];
  std::string_view args;
  // Whatever follows the first '=' is the argument text, e.g. "3/50" for "busy=3/50".
  if (const size_t eq = kind.find('='); eq != std::string_view::npos) {
    args = kind.substr(eq + 1);
    kind = kind.substr(0, eq);
  }
  bool known = false;
  for (const KindName& k : kKindNames) {
    if (kind == k.name) {
      fault.kind = k.kind;
      known = true;
    }
  }
  if (!known) Bad(aFaultText, "unknown fault kind '" + std::string(kind) + "'");

  std::string_view first = args, second;
  // Arguments are split at the first '/' only: "3/50" gives first "3" and second "50".
  if (const size_t slash = args.find('/'); slash != std::string_view::npos) {
    first = args.substr(0, slash);
    second = args.substr(slash + 1);
  }
  switch (fault.kind) {
    case FaultKind::Busy:
      // Empty parts take defaults: "busy" alone means one busy byte, with a 50 ms interval.
      fault.value = first.empty() ? 1 : Number(aFaultText, first, 1000);
      fault.pauseMs = second.empty() ? 50 : Number(aFaultText, second, 600000);
      break;
    case FaultKind::Error:
      if (first.empty()) Bad(aFaultText, "error needs a code, as in error=23");
      fault.value = Number(aFaultText, first, 99);
      break;
    case FaultKind::StrayBytes:
      // With no bytes given, a single FF byte is sent.
      fault.text = first.empty() ? std::string("\xFF") : HexBytes(aFaultText, first);
      break;
    case FaultKind::SplitAnswer:
      fault.value = first.empty() ? 2 : Number(aFaultText, first, 1000);
      fault.pauseMs = second.empty() ? 20 : Number(aFaultText, second, 600000);
      // "split=0" is read as one piece rather than refused.
      if (fault.value < 1) fault.value = 1;
      break;
    case FaultKind::SlowAnswer:
      fault.pauseMs = first.empty() ? 500 : Number(aFaultText, first, 600000);
      break;
    case FaultKind::WrongEcho:
      if (!IsCommand(first)) Bad(aFaultText, "echo needs a four-digit command, as in echo=4201");
      fault.text = std::string(first);
      break;
    case FaultKind::ActThenSilence:
      // "MS" (0 or none: until the faults are cleared) or "N/frames".
      if (second.empty()) {
        // An empty or 0 value leaves pauseMs 0, which with value 0 keeps the silence until Clear.
        fault.pauseMs = first.empty() ? 0 : Number(aFaultText, first, 600000);
      } else {
        if (second != "frames") Bad(aFaultText, "act-silence takes milliseconds or N/frames, as in act-silence=2/frames");
        fault.value = Number(aFaultText, first, 1000000);
        // "0/frames" is refused, since 0 without frames already means until cleared.
        if (fault.value < 1) Bad(aFaultText, "act-silence needs at least one frame (act-silence=0 is until cleared)");
      }
      break;
    default:
      // Kinds handled here take no arguments, so any text after '=' is refused.
      if (!args.empty()) Bad(aFaultText, "this fault takes no arguments");
      break;
  }

  // Without a third part the count stays 1; "always" gives -1, which Take never decreases. A count
  // of 0 is accepted here, but Add then drops the fault.
  if (parts.size() == 3) {
    if (parts[2] == "always")
      fault.count = -1;
    else
      fault.count = Number(aFaultText, parts[2], 1000000);
  }
  return fault;
}

void FaultPlan::Add(const Fault& aFault) {
  // A fault with count 0 could never strike, so it is not kept.
  if (aFault.count != 0) fFaults.push_back(aFault);
}

void FaultPlan::Clear() {
  fFaults.clear();
  // Also ends any act-silence, including one with no limit of its own.
  fSilence = {};
}

void FaultPlan::StartSilence(const Fault& aFault, int64_t aNowMs) {
  fSilence.active = true;
  fSilence.framesLeft = aFault.value;
  // pauseMs 2000 at time 10000 gives untilMs 12000; pauseMs 0 gives -1, no time limit, so with
  // value 0 as well neither limit applies and only Clear ends the silence.
  fSilence.untilMs = aFault.pauseMs > 0 ? aNowMs + aFault.pauseMs : -1;
}

bool FaultPlan::Silenced(int64_t aNowMs) {
  if (!fSilence.active) return false;
  // The time limit is tested first and ends the silence without using a frame; a frame arriving
  // exactly at untilMs is answered.
  if (fSilence.untilMs >= 0 && aNowMs >= fSilence.untilMs) {
    fSilence = {};
    return false;
  }
  // With framesLeft 2 the first frame leaves 1 and the second leaves 0 and ends the silence, both
  // being ignored; the third gets through. With framesLeft 0 no frames are counted.
  if (fSilence.framesLeft > 0 && --fSilence.framesLeft == 0) fSilence.active = false;
  return true;
}

std::optional<Fault> FaultPlan::Take(std::string_view aCommand) {
  for (auto it = fFaults.begin(); it != fFaults.end(); ++it) {
    // An empty command matches any frame; otherwise the command must equal aCommand.
    if (!it->command.empty() && it->command != aCommand) continue;
    Fault fault = *it;
    // The copy is taken before the count drops, so the caller sees the count as it was; at 0 the
    // fault is erased, and the return follows at once, so the erased iterator is never used again.
    // A count of -1 is never decreased.
    if (it->count > 0 && --it->count == 0) fFaults.erase(it);
    return fault;
  }
  return std::nullopt;
}

}  // namespace qx::fpsim
