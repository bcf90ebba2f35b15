// Which of a daily log's files are old enough to go, and their removal. A daily log named
// <base> writes <base>_yyyymmdd.log and moves full files aside as
// <base>_yyyymmdd_yyyymmddhhnnsszzz.log; nothing else in the folder is ever touched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "support/text.h"

namespace qx {

// The day of a file named as one of aBaseName's daily files (as yyyymmdd in a number), with
// valid date digits; 0 when the name is anything else.
int32_t DailyLogFileDay(StringView aFileName, StringView aBaseName);

struct LogRetentionResult {
  int32_t Removed = 0;
  String Cutoff;                  // "yyyy-mm-dd": the oldest day kept
  std::vector<String> Failures;   // "<path>: <reason>" for each file that could not be removed
  bool FolderRead = true;         // false when the folder could not be listed
};

// Removes from aFolder the daily files of aBaseName older than the aKeepDays days that end with
// aToday (aKeepDays 1: only today's), never aCurrentFile. A file that cannot be removed is
// skipped.
LogRetentionResult RemoveExpiredDailyLogs(StringView aFolder, StringView aBaseName, const platform::LocalTime& aToday,
                                          int32_t aKeepDays, StringView aCurrentFile);

}  // namespace qx
