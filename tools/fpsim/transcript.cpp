/*
 * Turns transcript entries into readable text: hex, control bytes by name, one summary line and a
 * fuller trace. Entries are recorded with their monotonic time into the bounded log, and MarkFault
 * annotates the latest entry.
 */
#include "fpsim/transcript.h"

#include "platform/clock.h"

namespace qx::fpsim {

std::string EntryKindName(EntryKind aKind) {
  switch (aKind) {
    case EntryKind::Frame: return "frame";
    case EntryKind::DriverAck: return "driver ack";
    case EntryKind::Junk: return "junk";
    case EntryKind::Ack: return "ack";
    case EntryKind::Resend: return "resend";
    case EntryKind::Busy: return "busy";
    case EntryKind::Answer: return "answer";
    case EntryKind::Stray: return "stray";
    case EntryKind::Drop: return "drop";
    case EntryKind::Lost: return "lost answer";
  }
  // Reached only for a value outside the enumerators, since every case returns.
  return "?";
}

std::string HexBytes(const std::string& aBytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Each byte becomes two uppercase hex digits, separated by single spaces: bytes 0x02 0x30 give
  // "02 30", and an empty input gives an empty string.
  for (unsigned char c : aBytes) {
    if (!text.empty()) text += ' ';
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  return text;
}

std::string NamedBytes(const std::string& aBytes) {
  static const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                         "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                         "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string text;
  for (unsigned char c : aBytes) {
    // Bytes 0 to 31 are named through kNames, indexed by value, so 2 gives "<STX>". DEL and bytes
    // from 0x80 are also bracketed (0xFF gives "<xFF>"), and every other byte is kept as is.
    if (c < 32)
      text += std::string("<") + kNames[c] + ">";
    else if (c == 0x7F)
      text += "<DEL>";
    else if (c >= 0x80)
      text += "<x" + HexBytes(std::string(1, static_cast<char>(c))) + ">";
    else
      text += static_cast<char>(c);
  }
  return text;
}

std::string DescribeEntry(const TranscriptEntry& aEntry) {
  // The arrow shows the direction. The command and the hex bytes are appended only when they are
  // not empty, so an ack without a command reads "-> ack: 06".
  std::string line = aEntry.direction == Direction::FromDriver ? "<- " : "-> ";
  line += EntryKindName(aEntry.kind);
  if (!aEntry.command.empty()) line += " " + aEntry.command;
  if (!aEntry.bytes.empty()) line += ": " + HexBytes(aEntry.bytes);
  return line;
}

std::vector<std::string> TraceLines(const TranscriptEntry& aEntry) {
  std::vector<std::string> lines = {DescribeEntry(aEntry)};
  if (!aEntry.bytes.empty()) lines.push_back("   text: " + NamedBytes(aEntry.bytes));
  if (!aEntry.fault.empty()) lines.push_back("   ** fault " + aEntry.fault);
  return lines;
}

void Transcript::MarkFault(std::string aFault) {
  // Does nothing when Last gives null.
  if (TranscriptEntry* last = Last()) last->fault = std::move(aFault);
}

void Transcript::Add(Direction aDirection, EntryKind aKind, std::string aBytes, std::string aCommand) {
  // The fault starts empty; the time is read from the monotonic clock when the entry is recorded.
  BoundedLog::Add({aDirection, aKind, std::move(aBytes), std::move(aCommand), platform::MonotonicMs(), {}});
}

}  // namespace qx::fpsim
