// LogDays: a daily log removes its own old files from its folder, and nothing else.
#include "support/log_retention.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/log_writer.h"
#include "support/read_file.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

const char kBase[] = "EPS_till1";

platform::LocalTime Day(int aYear, int aMonth, int aDay) { return {aYear, aMonth, aDay, 10, 0, 0, 0}; }

// A daily log of kBase in aFolder whose clock says aToday, keeping aKeepDays days; it is gone
// (drained, its clean-up done) when the call returns. Answers the log's text.
std::string RunLog(const std::string& aFolder, platform::LocalTime aToday, int32_t aKeepDays) {
  std::string name;
  {
    tQX_LogWriter log(FromUtf8(kBase), FromUtf8(aFolder), 0, true, {}, [aToday] { return aToday; });
    log.Write(let_info, u"first line");
    log.SetKeepDays(aKeepDays);
    name = ToUtf8(log.FileName());
  }
  return ReadFile(name);
}

void Touch(const std::string& aPath) { std::ofstream(aPath) << "old line\r\n"; }

std::vector<std::string> Names(const std::string& aFolder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(aFolder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder full of other files beside the old ones: only this log's own daily files older than
// the days kept go, files moved aside for size included.
TEST(LogRetention, OnlyTheLogsOwnOldDailyFilesAreRemoved) {
  TempDir dir;
  TempDir elsewhere;
  const std::string target = elsewhere / "EPS_till1_20240101.log";
  Touch(target);
  enum Kind { file, folder, link_away, link_dangling };
  struct Case {
    std::string name;
    bool removed;
    Kind kind = file;
  };
  const std::vector<Case> cases = {
      {"EPS_till1_20240305.log", false},  // today
      {"EPS_till1_20240303.log", false},  // the oldest day kept
      {"EPS_till1_20240302.log", true},
      {"EPS_till1_20231231.log", true},
      {"EPS_till1_00010101.log", true},
      {"EPS_till1_20240302_20240302101112123.log", true},  // moved aside when it grew too big
      {"EPS_till1_20240304_20240304101112123.log", false},
      {"EPS_till1_20240302_2024030210111212.log", false},   // 16 digits
      {"EPS_till1_20240302_20240302251112123.log", false},  // hour 25
      {"EPS_till1_20240302_20240302.log", false},
      {"EPS_till1_20230229.log", false},  // no such day
      {"EPS_till1_20241301.log", false},
      {"EPS_till1_00000101.log", false},
      {"EPS_till1_2024030.log", false},
      {"EPS_till1_202403011.log", false},
      {"EPS_till1_2024O301.log", false},
      {"EPS_till1_20240301.LOG", false},
      {"EPS_till1_20240301.log.bak", false},
      {"EPS_till1_20240301.txt", false},
      {"EPS_till1_20240301", false},
      {"EPS_till1_x_20240301.log", false},
      {"EPS_till1__20240301.log", false},
      {"EPS_till10_20240301.log", false},  // another device whose LogId starts with ours
      {"EPS_till_20240301.log", false},    // another device whose LogId ours starts with
      {"EPS_20240301.log", false},
      {"eps_till1_20240301.log", false},
      {"XEPS_till1_20240301.log", false},
      {"EPS_till1_20240301.log.log", false},
      {"12345678_InDoubt.xml", false},
      {"ZReportDate.txt", false},
      {"EPS_till1_20240201.log", false, folder},
      {"EPS_till1_20240202.log", false, link_away},
      {"EPS_till1_20240203.log", false, link_dangling},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    switch (c.kind) {
      case file: Touch(path); break;
      case folder: fs::create_directory(path); Touch(path + "/EPS_till1_20240101.log"); break;
      case link_away: fs::create_symlink(target, path); break;
      case link_dangling: fs::create_symlink(elsewhere / "gone.log", path); break;
    }
  }
  const std::string log = RunLog(dir.Path(), Day(2024, 3, 5), 3);
  int removed = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir / c.name)), c.removed) << c.name;
    removed += c.removed ? 1 : 0;
  }
  EXPECT_TRUE(fs::exists(dir / "EPS_till1_20240201.log/EPS_till1_20240101.log"));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_NE(log.find(" - LogDays=3: " + std::to_string(removed) + " log files older than 2024-03-03 removed from " +
                     dir.Path() + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(" - ERROR - "), std::string::npos) << log;
}

// Each new day's log takes the oldest day away, across the end of February in a leap year and
// the end of a year; the file being written stays even when the clock has moved past it.
TEST(LogRetention, ANewDaysLogRemovesTheDayThatFellOut) {
  TempDir dir;
  for (const char* day : {"20240226", "20240227", "20240228", "20240229", "20240301"})
    Touch(dir / (std::string(kBase) + "_" + day + ".log"));
  struct Step {
    platform::LocalTime today;
    int32_t keepDays;
    std::vector<std::string> left;
    std::string line;  // the run's line, "" when there is none
  };
  const std::vector<Step> steps = {
      {Day(2024, 3, 1), 0, {"20240226", "20240227", "20240228", "20240229", "20240301"}, ""},
      {Day(2024, 3, 1), 3, {"20240228", "20240229", "20240301"}, "LogDays=3: 2 log files older than 2024-02-28"},
      {Day(2024, 3, 1), 2, {"20240229", "20240301"}, "LogDays=2: 1 log file older than 2024-02-29"},
      {Day(2024, 3, 2), 2, {"20240301", "20240302"}, "LogDays=2: 1 log file older than 2024-03-01"},
      {Day(2024, 3, 2), 2, {"20240301", "20240302"}, "LogDays=2: 0 log files older than 2024-03-01"},
      {Day(2025, 1, 1), 1, {"20250101"}, "LogDays=1: 2 log files older than 2025-01-01"},
      {Day(2025, 1, 2), 2147483647, {"20250101", "20250102"}, ""},  // beyond the calendar: all kept
  };
  for (const Step& s : steps) {
    const std::string log = RunLog(dir.Path(), s.today, s.keepDays);
    std::vector<std::string> expected;
    for (const std::string& day : s.left) expected.push_back(std::string(kBase) + "_" + day + ".log");
    EXPECT_EQ(Names(dir.Path()), expected) << s.today.Day << " LogDays=" << s.keepDays;
    if (s.line.empty())
      EXPECT_EQ(log.find("LogDays="), std::string::npos) << log;
    else
      EXPECT_NE(log.find(" - " + s.line + " removed from "), std::string::npos) << log;
  }

  // The clock moved on while the log was open: its own file is not taken for an old one.
  std::atomic<int> day{2};
  {
    tQX_LogWriter log(FromUtf8(kBase), dir.Text(), 0, true, {}, [&day] { return Day(2025, 1, day.load()); });
    day = 9;
    log.SetKeepDays(1);
    log.Write(let_info, u"after midnight");
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{std::string(kBase) + "_20250102.log"});
  EXPECT_NE(ReadFile(dir / (std::string(kBase) + "_20250102.log")).find(" - after midnight"), std::string::npos);
}

// Marks a file so that not even root can remove it, for as long as the guard lives.
class Undeletable {
 public:
  explicit Undeletable(const std::string& aPath) : fPath(aPath) { fSet = SetFlag(true); }
  ~Undeletable() {
    if (fSet) SetFlag(false);
  }
  bool Set() const { return fSet; }

 private:
  bool SetFlag(bool aOn) {
    const int fd = ::open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = aOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  std::string fPath;
  bool fSet = false;
};

TEST(LogRetention, AFileThatCannotBeRemovedIsLoggedAndSkipped) {
  TempDir dir;
  const std::string stuck = dir / "EPS_till1_20240101.log";
  for (const char* day : {"20231231", "20240101", "20240102"}) Touch(dir / (std::string(kBase) + "_" + day + ".log"));
  const Undeletable guard(stuck);
  if (!guard.Set()) GTEST_SKIP() << "this file system or user cannot mark a file immutable";
  const std::string log = RunLog(dir.Path(), Day(2024, 3, 5), 1);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"EPS_till1_20240101.log", "EPS_till1_20240305.log"}));
  EXPECT_NE(log.find(" - ERROR - LogDays=1: cannot remove the old log file " + stuck + ": Operation not permitted\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" - LogDays=1: 2 log files older than 2024-03-05 removed"), std::string::npos) << log;
}

}  // namespace
}  // namespace qx
