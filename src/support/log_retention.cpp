#include "support/log_retention.h"

#include <algorithm>

#include "platform/file_system.h"
#include "support/date_time.h"

namespace qx {

namespace {

constexpr StringView kExtension = u".log";
constexpr size_t kDateDigits = 8;       // yyyymmdd
constexpr size_t kRotationDigits = 17;  // yyyymmddhhnnsszzz

// The number in aText[aFrom, aFrom + aCount), all digits; -1 when any is not.
int Number(StringView aText, size_t aFrom, size_t aCount) {
  int value = 0;
  for (size_t i = aFrom; i < aFrom + aCount; ++i) {
    if (aText[i] < u'0' || aText[i] > u'9') return -1;
    value = value * 10 + (aText[i] - u'0');
  }
  return value;
}

// yyyymmdd as that number, 0 when the digits are no date.
int32_t DayOf(StringView aText) {
  if (aText.size() != kDateDigits) return 0;
  const int year = Number(aText, 0, 4);
  const int month = Number(aText, 4, 2);
  const int day = Number(aText, 6, 2);
  return IsValidDate(year, month, day) ? year * 10000 + month * 100 + day : 0;
}

bool IsRotationStamp(StringView aText) {
  return aText.size() == kRotationDigits && DayOf(aText.substr(0, kDateDigits)) != 0 &&
         IsValidTime(Number(aText, 8, 2), Number(aText, 10, 2), Number(aText, 12, 2), Number(aText, 14, 3));
}

TDateTime DateOf(int32_t aDay) { return EncodeDate(aDay / 10000, aDay / 100 % 100, aDay % 100); }

String Digits(int aValue, size_t aWidth) { return PadLeft(IntToStr(aValue), aWidth, u'0'); }

}  // namespace

int32_t DailyLogFileDay(StringView aFileName, StringView aBaseName) {
  const size_t stem = aBaseName.size() + 1;  // "<base>_"
  if (aFileName.size() < stem + kDateDigits + kExtension.size()) return 0;
  if (aFileName.substr(0, aBaseName.size()) != aBaseName || aFileName[aBaseName.size()] != u'_') return 0;
  if (aFileName.substr(aFileName.size() - kExtension.size()) != kExtension) return 0;
  const StringView stamps = aFileName.substr(stem, aFileName.size() - stem - kExtension.size());
  if (stamps.size() == kDateDigits) return DayOf(stamps);
  // A file moved aside when it grew too big belongs to the day of the file it was.
  if (stamps.size() == kDateDigits + 1 + kRotationDigits && stamps[kDateDigits] == u'_' &&
      IsRotationStamp(stamps.substr(kDateDigits + 1)))
    return DayOf(stamps.substr(0, kDateDigits));
  return 0;
}

LogRetentionResult RemoveExpiredDailyLogs(StringView aFolder, StringView aBaseName, const platform::LocalTime& aToday,
                                          int32_t aKeepDays, StringView aCurrentFile) {
  LogRetentionResult result;
  if (aKeepDays <= 0 || !IsValidDate(aToday.Year, aToday.Month, aToday.Day)) return result;
  const TDateTime cutoff = EncodeDate(aToday.Year, aToday.Month, aToday.Day) - (static_cast<double>(aKeepDays) - 1);
  // Before the first day a name can carry, no file can be older.
  if (cutoff <= EncodeDate(1, 1, 1)) return result;
  const DateTimeParts first = DecodeDateTime(cutoff);
  result.Cutoff = Digits(first.Year, 4) + u"-" + Digits(first.Month, 2) + u"-" + Digits(first.Day, 2);
  std::vector<String> names;
  result.FolderRead = platform::ListPlainFiles(aFolder, names);
  std::sort(names.begin(), names.end());
  for (const String& name : names) {
    const int32_t day = DailyLogFileDay(name, aBaseName);
    if (day == 0 || DateOf(day) >= cutoff) continue;
    const String path = platform::CombinePath(aFolder, name);
    if (path == aCurrentFile) continue;  // the file being written stays, whatever its name says
    String reason;
    if (platform::RemoveFile(path, reason))
      ++result.Removed;
    else
      result.Failures.push_back(path + u": " + reason);
  }
  return result;
}

}  // namespace qx
