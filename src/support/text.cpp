/*
 * Implements the text helpers over UTF-16 strings: UTF-8 decoding and encoding through two small
 * code-point appenders, one-byte-per-character Latin-1 and Windows-1252 mapping with a 32-entry
 * table for bytes 80h-9Fh, ASCII-only case functions, trimming, line splitting and joining,
 * replacing, integer parsing and formatting, and padding. The functions keep no state. Trim builds
 * on TrimLeft and TrimRight, and StrToInt and StrToIntDef build on TryStrToInt, which narrows
 * TryStrToInt64. The conversions never fail: bad input becomes U+FFFD or '?', and StrToInt raises.
 */
#include "support/text.h"

#include <limits>

#include "support/error.h"

namespace qx {

namespace {

// Windows-1252 bytes 80h-9Fh; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one code point as 1 to 4 UTF-8 bytes, with the lead byte's high bits giving the length;
// in this file callers pass values up to 10FFFFh only. Example: E9h is below 800h, so it takes two
// bytes: C0h|(E9h>>6)=C3h and 80h|29h=A9h.
void AppendUtf8(std::string& aOut, uint32_t aCode) {
  if (aCode < 0x80) {
    aOut += static_cast<char>(aCode);
  } else if (aCode < 0x800) {
    aOut += static_cast<char>(0xC0 | (aCode >> 6));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else if (aCode < 0x10000) {
    aOut += static_cast<char>(0xE0 | (aCode >> 12));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else {
    aOut += static_cast<char>(0xF0 | (aCode >> 18));
    aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  }
}

// From 10000h up, 10000h is subtracted and the rest is split into a surrogate pair. Example:
// 1F600h leaves F600h; its top ten bits, 3Dh, give D83Dh and its low ten bits, 200h, give DE00h.
void AppendUtf16(String& aOut, uint32_t aCode) {
  if (aCode < 0x10000) {
    aOut += static_cast<char16_t>(aCode);
  } else {
    aCode -= 0x10000;
    aOut += static_cast<char16_t>(0xD800 + (aCode >> 10));
    aOut += static_cast<char16_t>(0xDC00 + (aCode & 0x3FF));
  }
}

// ASCII only: other letters pass unchanged, so the case helpers never change a string's length.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

}  // namespace

// A lead byte's high bits choose the sequence length, the payload mask and the smallest code point
// that length may hold. Any failure emits one U+FFFD and advances by a single byte only, so each
// following continuation byte is judged, and replaced, on its own. Failures are a stray
// continuation byte, a bad lead byte, a sequence cut off by the end, an overlong form, a
// surrogate, or a value above 10FFFFh.
String FromUtf8(std::string_view aText) {
  String out;
  out.reserve(aText.size());
  size_t i = 0;
  const size_t n = aText.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(aText[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t code = 0;
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      len = 2, code = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, code = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, code = b0 & 0x07, min = 0x10000;
    }
    // The whole sequence must fit before any aText[i + k] is read.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(aText[i + k]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
      } else {
        code = (code << 6) | (b & 0x3F);
      }
    }
    // Example: C0 80 gathers 0, which is below the two-byte minimum 80h, so C0 becomes U+FFFD; 80
    // then fails as a lead byte and gives a second one.
    if (ok && (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (!ok) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    AppendUtf16(out, code);
    i += len;
  }
  return out;
}

std::string ToUtf8(StringView aText) {
  std::string out;
  out.reserve(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    uint32_t c = aText[i];
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 10000h + (3Dh
    // << 10) + 200h = 1F600h, written as four bytes. A surrogate without its partner is written as
    // U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 &&
        aText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (aText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

String FromLatin1(std::string_view aBytes) {
  String out(aBytes.size(), u'\0');
  for (size_t i = 0; i < aBytes.size(); ++i) out[i] = static_cast<unsigned char>(aBytes[i]);
  return out;
}

std::string ToLatin1(StringView aText) {
  std::string out(aText.size(), '\0');
  for (size_t i = 0; i < aText.size(); ++i)
    out[i] = aText[i] <= 0xFF ? static_cast<char>(aText[i]) : '?';
  return out;
}

// One byte per character, so the output length always equals the input's. ASCII and A0h-FFh pass
// as themselves. Anything else is searched in the table, where the index plus 80h is the byte; a
// character not listed stays '?'.
std::string ToCp1252(StringView aText) {
  std::string out(aText.size(), '\0');
  for (size_t i = 0; i < aText.size(); ++i) {
    const char16_t c = aText[i];
    char b = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      b = static_cast<char>(c);
    } else {
      for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] != 0 && kCp1252High[k] == c) {
          b = static_cast<char>(0x80 + k);
          break;
        }
      }
    }
    out[i] = b;
  }
  return out;
}

// Bytes 80h-9Fh go through the table, and the slots marked 0 come back as the code unit of the
// same value, so each byte yields exactly one character.
String FromCp1252(std::string_view aBytes) {
  String out(aBytes.size(), u'\0');
  for (size_t i = 0; i < aBytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(aBytes[i]);
    if (b >= 0x80 && b < 0xA0) {
      out[i] = kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    } else {
      out[i] = b;
    }
  }
  return out;
}

String UpperCase(StringView aText) {
  String out(aText);
  for (auto& c : out) c = AsciiUpper(c);
  return out;
}

String LowerCase(StringView aText) {
  String out(aText);
  for (auto& c : out) c = AsciiLower(c);
  return out;
}

String Capitalized(StringView aText) {
  String text(aText);
  if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
  return text;
}

// Compares lengths first, then code unit by code unit with only ASCII case folded.
bool SameText(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsText(StringView aPrefix, StringView aText) {
  return aText.size() >= aPrefix.size() && SameText(aPrefix, aText.substr(0, aPrefix.size()));
}

// Any code unit up to U+0020 counts as blank, so CR, LF, tab and other control characters are
// trimmed too.
String TrimLeft(StringView aText) {
  size_t b = 0;
  while (b < aText.size() && aText[b] <= u' ') ++b;
  return String(aText.substr(b));
}

String TrimRight(StringView aText) {
  size_t e = aText.size();
  while (e > 0 && aText[e - 1] <= u' ') --e;
  return String(aText.substr(0, e));
}

String Trim(StringView aText) { return TrimLeft(TrimRight(aText)); }

// An empty aFrom returns the text unchanged; otherwise find would hit at pos each time and pos
// would never advance. Matches are taken left to right without overlap: "aaa" with "aa" replaced
// by "b" gives "ba".
String ReplaceAll(StringView aText, StringView aFrom, StringView aTo) {
  if (aFrom.empty()) return String(aText);
  String out;
  out.reserve(aText.size());
  size_t pos = 0;
  for (;;) {
    const size_t hit = aText.find(aFrom, pos);
    if (hit == StringView::npos) break;
    out.append(aText.substr(pos, hit - pos));
    out.append(aTo);
    pos = hit + aFrom.size();
  }
  out.append(aText.substr(pos));
  return out;
}

String JoinLines(const StringList& aLines) {
  size_t size = 0;
  // Each line plus its CR LF, so the reserve is exact.
  for (const String& line : aLines) size += line.size() + 2;
  String text;
  text.reserve(size);
  for (const String& line : aLines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

// CR LF counts as one break, while LF CR counts as two. Example: "a\r\nb\n\nc" gives "a", "b", ""
// and "c", and an empty text gives no lines. The text after the last break is added only when it
// is not empty.
StringList SplitLines(StringView aText) {
  StringList lines;
  size_t start = 0;
  size_t i = 0;
  while (i < aText.size()) {
    if (aText[i] == u'\r' || aText[i] == u'\n') {
      lines.emplace_back(aText.substr(start, i - start));
      if (aText[i] == u'\r' && i + 1 < aText.size() && aText[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < aText.size()) lines.emplace_back(aText.substr(start));
  return lines;
}

// to_string yields only ASCII digits and a sign, so widening each byte is exact.
String IntToStr(int64_t aValue) {
  const std::string s = std::to_string(aValue);
  return String(s.begin(), s.end());
}

// Only U+0020 is skipped before the sign. Nothing may follow the digits, and a sign with no digits
// fails.
bool TryStrToInt64(StringView aText, int64_t& aValue) {
  size_t i = 0;
  while (i < aText.size() && aText[i] == u' ') ++i;
  bool negative = false;
  if (i < aText.size() && (aText[i] == u'-' || aText[i] == u'+')) negative = aText[i++] == u'-';
  if (i >= aText.size()) return false;
  // Accumulate as a negative number so that INT64_MIN is reachable.
  int64_t value = 0;
  for (; i < aText.size(); ++i) {
    const char16_t c = aText[i];
    if (c < u'0' || c > u'9') return false;
    const int digit = c - u'0';
    // Refuses a digit that would go below INT64_MIN. With value -922337203685477580, digit 8 gives
    // the bound (INT64_MIN + 8) / 10 = -922337203685477580, which passes and reaches INT64_MIN.
    // Digit 9 gives the bound -922337203685477579, because the division truncates toward zero, so
    // it fails.
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // Without a minus sign, a magnitude of 9223372036854775808 has no positive int64, so it fails
    // instead of overflowing on negation.
    if (value == std::numeric_limits<int64_t>::min()) return false;
    value = -value;
  }
  aValue = value;
  return true;
}

bool TryStrToInt(StringView aText, int32_t& aValue) {
  int64_t v = 0;
  if (!TryStrToInt64(aText, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    return false;
  aValue = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(StringView aText) {
  int32_t v = 0;
  if (!TryStrToInt(aText, v)) throw Error(u"'" + String(aText) + u"' is not a valid integer value");
  return v;
}

int32_t StrToIntDef(StringView aText, int32_t aDefault) {
  int32_t v = 0;
  return TryStrToInt(aText, v) ? v : aDefault;
}

// Each %s takes the next argument. Once the arguments run out, %s adds nothing, and surplus
// arguments are ignored. A percent sign before any other character, or at the very end, is copied
// as it is.
String FormatText(StringView aPattern, std::initializer_list<StringView> aArgs) {
  String out;
  auto arg = aArgs.begin();
  for (size_t i = 0; i < aPattern.size(); ++i) {
    if (aPattern[i] == u'%' && i + 1 < aPattern.size()) {
      if (aPattern[i + 1] == u's') {
        if (arg != aArgs.end()) out.append(*arg++);
        ++i;
        continue;
      }
      if (aPattern[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += aPattern[i];
  }
  return out;
}

String PadLeft(StringView aText, size_t aWidth, char16_t aFill) {
  String out;
  if (aText.size() < aWidth) out.assign(aWidth - aText.size(), aFill);
  out.append(aText);
  return out;
}

String PadRight(StringView aText, size_t aWidth, char16_t aFill) {
  String out(aText);
  if (out.size() < aWidth) out.append(aWidth - out.size(), aFill);
  return out;
}

}  // namespace qx
