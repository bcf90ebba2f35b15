// GETVATTABLE, SETVATTABLE, GETDEPTTABLE and SETDEPTTABLE through the exported functions against
// the printer simulator program, with the exact frames the printer receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library.h"
#include "simulator_process.h"

namespace {

using e2e::Answer;

// Every text between <aTag> and </aTag> in an answer, in order.
std::vector<std::string> Values(const std::string& aAnswer, const std::string& aTag) {
  std::vector<std::string> out;
  const std::string open = "<" + aTag + ">";
  const std::string close = "</" + aTag + ">";
  // The search restarts one character past each opening tag, so the values come back in document
  // order. Nested tags of the same name are not handled specially.
  for (size_t at = aAnswer.find(open); at != std::string::npos; at = aAnswer.find(open, at + 1)) {
    const size_t end = aAnswer.find(close, at);
    // An opening tag with no closing tag after it ends the scan; the values found before it are
    // still returned.
    if (end == std::string::npos) break;
    out.push_back(aAnswer.substr(at + open.size(), end - at - open.size()));
  }
  return out;
}

// The commands of the tables, the day state and the Z report as command + data ("420501"),
// read from the simulator's trace lines "<- frame 4205: 02 30 31 ...".
std::vector<std::string> TableFrames(const std::string& aTrace) {
  // Only frames whose command-and-data text starts with one of these prefixes are kept; every
  // other frame in the trace is dropped. The prefixes are the 42xx reads, the 40xx writes, 2050
  // and 3001.
  static const std::vector<std::string> kKept = {"2050", "3001", "4205", "4005", "4237", "4037", "4202", "4002"};
  std::vector<std::string> out;
  std::istringstream lines(aTrace);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 is a prefix test: only the lines the simulator received are decoded.
    if (line.rfind("<- frame ", 0) != 0) continue;
    std::string bytes;
    // Each space-separated pair after the colon is one byte in hexadecimal, turned back into a
    // character by stoi with base 16.
    std::istringstream hex(line.substr(line.find(':') + 1));
    std::string pair;
    while (hex >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    // The text below drops 4 leading and 3 trailing bytes. An 11-byte frame leaves 4 characters,
    // just a command, so shorter frames cannot carry one and are skipped.
    if (bytes.size() < 11) continue;
    const std::string text = bytes.substr(4, bytes.size() - 4 - 3);  // command and data
    // A prefix test, so "420501" is kept under "4205", with its data following the command.
    for (const std::string& kept : kKept)
      if (text.rfind(kept, 0) == 0) out.push_back(text);
  }
  return out;
}

// The first aCount of them.
std::vector<std::string> First(const std::string& aAnswer, const std::string& aTag, size_t aCount) {
  std::vector<std::string> values = Values(aAnswer, aTag);
  // With fewer than aCount values, all of them are returned.
  if (values.size() > aCount) values.resize(aCount);
  return values;
}

// Builds command plus a two-digit number from 1 to aLast. For example, Reads("4205", 3) gives
// "420501", "420502" and "420503", and Reads("4202", 25) ends with "420225".
std::vector<std::string> Reads(const std::string& aCommand, int aLast) {
  std::vector<std::string> out;
  for (int n = 1; n <= aLast; ++n) out.push_back(aCommand + (n < 10 ? "0" : "") + std::to_string(n));
  return out;
}

// The parts are concatenated in the order given, so the expected frame sequences read like the
// call order.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> aParts) {
  std::vector<std::string> out;
  for (const auto& part : aParts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The description is "IVA " plus the rate, so Vat("0400", "4") gives code 0400, description "IVA
// 4" and rate 4.
std::string Vat(const std::string& aCode, const std::string& aRate) {
  return "<VAT><Code>" + aCode + "</Code><Description>IVA " + aRate + "</Description><Rate>" + aRate + "</Rate></VAT>";
}

// Without an activity, EACode is empty and EAVATMode is "0". EADescription is always "Attivita "
// plus the code.
std::string Dept(const std::string& aCode, const std::string& aDescription, const std::string& aVat,
                 const std::string& aType, const std::string& aEA = "", const std::string& aEAMode = "0") {
  return "<Department><Code>" + aCode + "</Code><Description>" + aDescription + "</Description><VATCode>" + aVat +
         "</VATCode><SalesType>" + aType + "</SalesType><EACode>" + aEA + "</EACode><EADescription>Attivita " + aEA +
         "</EADescription><EAVATMode>" + aEAMode + "</EAVATMode></Department>";
}

// The expected department write frame: 4002, the number, the description fitted to 20 characters,
// fixed zero fields, the VAT slot, the type character and the activity slot. The tests pass slot
// "02" for 1000, "01" for 2200 and "11" for N2; type '0' for Product and '1' for Service.
std::string Record(const std::string& aNumber, const std::string& aDescription, const std::string& aSlot, char aType,
                   const std::string& aActivity) {
  std::string description = aDescription;
  // resize pads short descriptions with spaces and cuts long ones. "CANCELLERIA E ARTICOLI DA
  // UFFICIO" becomes "CANCELLERIA E ARTICO", as GETDEPTTABLE later reads back.
  description.resize(20, ' ');
  return "4002" + aNumber + description + std::string(27, '0') + "0" + aSlot + std::string(9, '0') + "0000" + "  " +
         std::string(1, aType) + "00" + aActivity;
}

// A printer in RT mode with VAT slots 1 = 22.00 and 2 = 10.00 and a day that has two sales,
// opened through OPEN; every call's frames are read from the simulator's trace.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs from sharing a log root.
    fRoot = (std::filesystem::temp_directory_path() / ("qx-e2e-tables-" + std::to_string(::getpid()))).string();
    // Logs left by an earlier run are removed before QX_LOG_ROOT points at the root.
    e2e::RemoveLogRoot(fRoot);
    ::setenv("QX_LOG_ROOT", fRoot.c_str(), 1);
    // The library is created only after QX_LOG_ROOT is set, so its logs go under fRoot.
    fLibrary = std::make_unique<e2e::Library>();
  }
  void TearDown() override {
    // fHandle stays 0 unless Start's OPEN succeeded, so CLOSE is sent only to an opened device,
    // and while the simulator still runs.
    if (fSimulator && fHandle > 0) fLibrary->Call("CLOSE", Request(""));
    // The library goes before the simulator whose device it may still hold.
    fLibrary.reset();
    fSimulator.reset();
    e2e::RemoveLogRoot(fRoot);
  }

  void Start(std::vector<std::string> aMore = {}) {
    // --trace makes the simulator print the frames that TableFrames parses. Clearing VAT slots 3
    // and 4 and setting two day documents gives the fixture's starting printer; the tests append
    // their own settings after these.
    std::vector<std::string> args = {"--no-tcp", "--trace", "--set", "vat.3=0", "--set", "vat.4=0",
                                     "--set", "day_documents=2"};
    args.insert(args.end(), aMore.begin(), aMore.end());
    fSimulator = std::make_unique<e2e::SimulatorProcess>(args);
    const Answer open = fLibrary->Call("OPEN", Request(""));
    ASSERT_EQ(open.Result, 0u) << open.Output;
    // The handle is embedded in every later Request; stoi throws if OPEN answered no Handle.
    fHandle = std::stoi(Values(open.Output, "Handle").at(0));
    // Draining the trace here means the first Frames() in a test holds only its own call's frames.
    fOpenFrames = Frames();
  }

  // The same serial connection goes into every request. The 1000 ms read time-out bounds each wait
  // for the simulator.
  std::string Request(const std::string& aDocument) const {
    return "<Request><Driver>QXRP_EPSFPNAT_20</Driver><LogId>tables</LogId><Handle>" + std::to_string(fHandle) +
           "</Handle><Connection><Type>serial</Type><SerialPort>" + fSimulator->Device() +
           "</SerialPort><Speed>115200</Speed><DataBits>8</DataBits><Parity>none</Parity><StopBits>1</StopBits>"
           "<ReadTimeout>1000</ReadTimeout></Connection>" + aDocument +
           "</Request>";
  }
  Answer Call(const char* aExport, const std::string& aDocument = "") {
    return fLibrary->Call(aExport, Request(aDocument));
  }
  // The table frames since the last call.
  std::vector<std::string> Frames() { return TableFrames(fSimulator->ReadAvailable()); }

  std::string fRoot;
  std::unique_ptr<e2e::Library> fLibrary;
  std::unique_ptr<e2e::SimulatorProcess> fSimulator;
  int fHandle = 0;
  std::vector<std::string> fOpenFrames;
};

TEST_F(Tables, OpenReadsTheVatTableThatGetDeptTableUses) {
  Start({"--set", "department.2=FRUTTA;11;service;0", "--set", "department.6=SENZA ALIQUOTA;7;product;0"});
  // OPEN sends one 2050 frame and then reads all nine VAT slots.
  EXPECT_EQ(fOpenFrames, Join({{"20502400"}, Reads("4205", 9)}));
  const Answer get = Call("GETDEPTTABLE");
  ASSERT_EQ(get.Result, 0u) << get.ErrorText;
  // The three activity slots are read, then all 25 departments.
  EXPECT_EQ(Frames(), Join({Reads("4237", 3), Reads("4202", 25)}));
  // Departments 3, 4 and 6 name empty slots; department 2 the nature N2 (slot 11).
  EXPECT_EQ(First(get.Output, "Code", 4), (std::vector<std::string>{"01", "02", "05", "07"}));
  // Slot 1 (22.00) comes back as the code 2200, and slot 11 as N2.
  EXPECT_EQ(First(get.Output, "VATCode", 2), (std::vector<std::string>{"2200", "N2"}));
  EXPECT_EQ(First(get.Output, "SalesType", 2), (std::vector<std::string>{"Product", "Service"}));
}

TEST_F(Tables, VatTableProgrammedAfterTheZReportAndReadBack) {
  Start();
  const Answer get = Call("GETVATTABLE");
  ASSERT_EQ(get.Result, 0u) << get.ErrorText;
  EXPECT_EQ(Frames(), Reads("4205", 9));
  // Slots 3 to 9 hold 0, so eight entries are listed, not nine plus the natures.
  EXPECT_EQ(Values(get.Output, "Index"), (std::vector<std::string>{"1", "2", "0", "10", "11", "12", "13", "14"}));
  // Rates appear as four digits scaled by 100: 22.00 becomes 2200.
  EXPECT_EQ(Values(get.Output, "Code"), (std::vector<std::string>{"2200", "1000", "N4", "N1", "N2", "N3", "N5", "N6"}));
  EXPECT_EQ(Values(get.Output, "Description")[5], "*NI Non imponibili");
  EXPECT_EQ(Values(get.Output, "Rate")[0], "22");
  EXPECT_NE(get.Output.find("<Error>False</Error>"), std::string::npos) << get.Output;

  // 22 and 10 already sit in slots 1 and 2; only 4 is new.
  const std::string request = "<VATTable>" + Vat("2200", "22") + Vat("1000", "10") + Vat("0400", "4") + "</VATTable>";
  const Answer set = Call("SETVATTABLE", request);
  ASSERT_EQ(set.Result, 0u) << set.ErrorText;
  // The table is read, and because the day has sales the state is read and the Z report (300101)
  // runs. Only 4 is written, into the free slot 3 (400503040000), and then the table is read back.
  EXPECT_EQ(Frames(), Join({Reads("4205", 9), {"20502400", "300101", "40050304" "0000"}, Reads("4205", 9)}));

  const Answer back = Call("GETVATTABLE");
  EXPECT_EQ(Values(back.Output, "Code"),
            (std::vector<std::string>{"2200", "1000", "0400", "N4", "N1", "N2", "N3", "N5", "N6"}));
  EXPECT_EQ(Values(back.Output, "Index")[2], "3");
  // Discards the frames of the GETVATTABLE above, so the next check sees only SETVATTABLE's.
  Frames();

  // The same table again: read, nothing written, no Z report.
  EXPECT_EQ(Call("SETVATTABLE", request).Result, 0u);
  // An unchanged table needs only the read: there is no 2050 frame and no 3001 frame.
  EXPECT_EQ(Frames(), Reads("4205", 9));
}

TEST_F(Tables, VatTableBadInputSendsNothing) {
  Start();
  struct Case {
    std::string Document;
    std::string Message;
  };
  // A rate of 100 becomes 10000, five digits for a four-digit field. Each case must fail before
  // anything, even a read, reaches the printer.
  for (const Case& c : {Case{"<VATTable>" + Vat("0400", "4") + Vat("X", "100") + "</VATTable>",
                             "The value 100 of the VAT rate X does not fit its field of 4 digits"},
                        Case{"<VATTables/>", "VATTable node not found"},
                        Case{"<VATTable><VAT><Rate>4,5</Rate></VAT></VATTable>", ""}}) {
    const Answer a = Call("SETVATTABLE", c.Document);
    EXPECT_NE(a.Result, 0u) << c.Document;
    // The "4,5" case checks only that the call fails and sends nothing.
    if (!c.Message.empty()) {
      EXPECT_EQ(a.ErrorText, c.Message);
    }
    EXPECT_EQ(Frames(), std::vector<std::string>{}) << c.Document;
  }
}

TEST_F(Tables, NoMoreVatSlots) {
  // With slots 3 to 9 all nonzero, there is no slot for 21.00.
  Start({"--set", "vat.3=5", "--set", "vat.4=4", "--set", "vat.5=1", "--set", "vat.6=2", "--set", "vat.7=3",
         "--set", "vat.8=6", "--set", "vat.9=7"});
  const Answer a = Call("SETVATTABLE", "<VATTable>" + Vat("2100", "21") + "</VATTable>");
  EXPECT_NE(a.Result, 0u);
  EXPECT_EQ(a.ErrorText, "No more available VAT slots");
  // The Z report is sent before the missing slot is found, so the day is closed even though
  // nothing is written.
  EXPECT_EQ(Frames(), Join({Reads("4205", 9), {"20502400", "300101"}}));
}

TEST_F(Tables, APrinterErrorInTheMiddleOfTheVatTable) {
  Start({"--fault", "4005:slow=0", "--fault", "4005:error=13"});
  const std::string request = "<VATTable>" + Vat("0400", "4") + Vat("0500", "5") + "</VATTable>";
  const Answer a = Call("SETVATTABLE", request);
  EXPECT_NE(a.Result, 0u);
  EXPECT_EQ(a.ErrorText, "VALORE ERRATO");
  // Both writes are sent; according to the comment below, the printer keeps 4 in slot 3 and
  // refuses 5.
  EXPECT_EQ(Frames(), Join({Reads("4205", 9), {"20502400", "300101", "40050304" "0000", "40050405" "0000"}}));
  // The printer holds the first rate; the next request programs the second.
  EXPECT_EQ(Values(Call("GETVATTABLE").Output, "Code")[2], "0400");
  Frames();
  EXPECT_EQ(Call("SETVATTABLE", request).Result, 0u);
  // The first call's Z report left the day without sales: the state is read but no 3001 frame
  // follows. Only 5 is written, into slot 4.
  EXPECT_EQ(Frames(), Join({Reads("4205", 9), {"20502400", "40050405" "0000"}, Reads("4205", 9)}));
}

TEST_F(Tables, DeptTableProgrammedAndReadBack) {
  // Activity slot 3 holds a code the request does not name; the request's two activities go to
  // slots 1 and 2.
  Start({"--set", "activity.3=999999;1"});
  const std::string request = "<DeptTable>" + Dept("01", "BAR", "1000", "Product", "563000") +
                              Dept("2", "Libri &amp; giornali", "N2", "service") +
                              Dept("03", "CANCELLERIA E ARTICOLI DA UFFICIO", "2200", "Product", "476200", "1") +
                              "</DeptTable>";
  // Department "2" is sent as 02. The &amp; reaches the printer as a plain &, and the output
  // escapes it again.
  const Answer set = Call("SETDEPTTABLE", request);
  ASSERT_EQ(set.Result, 0u) << set.ErrorText;
  // The printer's tables are read to check the whole request before the day is closed.
  EXPECT_EQ(Frames(),
            Join({Reads("4205", 9), Reads("4237", 3), Reads("4237", 3),
                  {"20502400", "300101", "403701563000" "0" "1" + std::string(9, ' '),
                   "403702476200" "1" "1" + std::string(9, ' ')},
                  Reads("4205", 9), Reads("4237", 3),
                  {"420201", "420202", "420203", "20502400", Record("01", "BAR", "02", '0', "01"),
                   Record("02", "Libri & giornali", "11", '1', "00"),
                   Record("03", "CANCELLERIA E ARTICOLI DA UFFICIO", "01", '0', "02")}}));

  const Answer get = Call("GETDEPTTABLE");
  ASSERT_EQ(get.Result, 0u) << get.ErrorText;
  EXPECT_EQ(Frames(), Join({Reads("4237", 3), Reads("4202", 25)}));
  // Department 4 of the printer names the empty slot 4: not listed.
  EXPECT_EQ(Values(get.Output, "Code").size(), 24u);
  EXPECT_EQ(First(get.Output, "Code", 4), (std::vector<std::string>{"01", "02", "03", "05"}));
  EXPECT_EQ(First(get.Output, "Description", 3),
            (std::vector<std::string>{"BAR", "Libri &amp; giornali", "CANCELLERIA E ARTICO"}));
  EXPECT_EQ(First(get.Output, "VATCode", 3), (std::vector<std::string>{"1000", "N2", "2200"}));
  EXPECT_EQ(First(get.Output, "SalesType", 3), (std::vector<std::string>{"Product", "Service", "Product"}));
  // The activity codes of the printer, without a description (the printer keeps none).
  EXPECT_EQ(First(get.Output, "EACode", 3), (std::vector<std::string>{"563000", "", "476200"}));
  EXPECT_EQ(First(get.Output, "EADescription", 3), (std::vector<std::string>{"", "", ""}));
  // A department without an activity has an empty EACode and an empty EAVATMode.
  EXPECT_EQ(First(get.Output, "EAVATMode", 3), (std::vector<std::string>{"0", "", "1"}));

  // The same table again: read, nothing written.
  EXPECT_EQ(Call("SETDEPTTABLE", request).Result, 0u);
  // The unchanged table is only read: there is no 2050, 3001 or write frame, and only departments
  // 1 to 3 are read.
  EXPECT_EQ(Frames(), Join({Reads("4205", 9), Reads("4237", 3), Reads("4237", 3), Reads("4205", 9), Reads("4237", 3),
                            {"420201", "420202", "420203"}}));
}

TEST_F(Tables, DeptTableFailures) {
  // The fault on 4002 refuses a department write; the loop's cases must fail before any write is
  // sent.
  Start({"--fault", "4002:slow=0", "--fault", "4002:error=13"});
  struct Case {
    std::string Document;
    std::string Message;
  };
  // Nothing is written for a request that cannot be programmed whole.
  for (const Case& c : {Case{"<Departments/>", "DeptTable node not found"},
                        Case{"<DeptTable>" + Dept("100", "X", "2200", "Product") + "</DeptTable>",
                             "The value 100 of the department number does not fit its field of 2 digits"},
                        Case{"<DeptTable>" + Dept("A1", "X", "2200", "Product") + "</DeptTable>",
                             "'A1' is not a valid integer value"},
                        Case{"<DeptTable>" + Dept("1", "X", "2200", "Product") + Dept("2", "Y", "0700", "Product") +
                                 "</DeptTable>",
                             "VATCode 0700 not found"},
                        // Activities to write and a day with sales: still checked before both.
                        Case{"<DeptTable>" + Dept("1", "X", "2200", "Product", "563000") +
                                 Dept("2", "Y", "0700", "Product", "476200") + "</DeptTable>",
                             "VATCode 0700 not found"}}) {
    const Answer a = Call("SETDEPTTABLE", c.Document);
    EXPECT_NE(a.Result, 0u);
    EXPECT_EQ(a.ErrorText, c.Message);
    const std::vector<std::string> frames = Frames();
    for (const std::string& f : frames) {
      // Every write frame starts with 40 and every read with 42, so this catches any write sent.
      EXPECT_NE(f.substr(0, 2), "40") << c.Message << ": " << f;
      // Validation must end before the Z report, so a bad request never closes the day.
      EXPECT_NE(f.substr(0, 4), "3001") << c.Message << ": the day was closed";
    }
  }

  // A printer error in the middle: the first department is written, the second refused.
  const std::string request = "<DeptTable>" + Dept("1", "UNO", "1000", "Product") + Dept("2", "DUE", "1000", "Product") +
                              "</DeptTable>";
  const Answer a = Call("SETDEPTTABLE", request);
  EXPECT_EQ(a.ErrorText, "VALORE ERRATO");
  const std::vector<std::string> frames = Frames();
  ASSERT_GE(frames.size(), 2u);
  // Both department records are sent; the printer refuses the second.
  EXPECT_EQ(std::vector<std::string>(frames.end() - 2, frames.end()),
            (std::vector<std::string>{Record("01", "UNO", "02", '0', "00"), Record("02", "DUE", "02", '0', "00")}));
  const Answer back = Call("GETDEPTTABLE");
  EXPECT_EQ(Values(back.Output, "Description")[0], "UNO");
  // Department 2 keeps the printer's own description, so only the first write took effect.
  EXPECT_EQ(Values(back.Output, "Description")[1], "REPARTO 02");
  Frames();
  // The next request writes what still differs.
  EXPECT_EQ(Call("SETDEPTTABLE", request).Result, 0u);
  // Department 1 already matches, so the last frame is the record for department 2.
  EXPECT_EQ(Frames().back(), Record("02", "DUE", "02", '0', "00"));
}

// In MF mode the Z report before the programming logs in to the journal; a refused login leaves
// its error, but the activities and the departments are still written.
TEST_F(Tables, AFailedJournalLoginOfTheZReportDoesNotStopTheDepartments) {
  // The 4038 fault makes the MF Z report's journal login fail.
  Start({"--set", "mode=MF", "--fault", "4038:error=13"});
  const std::string request = "<DeptTable>" + Dept("1", "BAR", "1000", "Product", "563000") + "</DeptTable>";
  const Answer a = Call("SETDEPTTABLE", request);
  const std::vector<std::string> frames = Frames();
  ASSERT_FALSE(frames.empty());
  // The Z report and the activity write are still sent despite the refused login.
  EXPECT_NE(std::find(frames.begin(), frames.end(), "300101"), frames.end());
  EXPECT_NE(std::find(frames.begin(), frames.end(), "403701563000" "0" "1" + std::string(9, ' ')), frames.end());
  // a.Output is printed only to explain a failure; the call's result is not checked.
  EXPECT_EQ(frames.back(), Record("01", "BAR", "02", '0', "01")) << a.Output;
}

TEST_F(Tables, APrinterErrorInTheMiddleOfTheActivities) {
  // The fault on 4037 refuses the second activity write.
  Start({"--fault", "4037:slow=0", "--fault", "4037:error=13"});
  const std::string request = "<DeptTable>" + Dept("1", "BAR", "1000", "Product", "563000") +
                              Dept("2", "LIBRI", "2200", "Product", "476200") + "</DeptTable>";
  const Answer a = Call("SETDEPTTABLE", request);
  EXPECT_EQ(a.ErrorText, "VALORE ERRATO");
  // The first activity is written, the second refused; no department is written.
  EXPECT_EQ(Frames(), Join({Reads("4205", 9), Reads("4237", 3), Reads("4237", 3),
                            {"20502400", "300101", "403701563000" "0" "1" + std::string(9, ' '),
                             "403702476200" "0" "1" + std::string(9, ' ')}}));
  const Answer back = Call("GETDEPTTABLE");
  // The first activity reached the printer, but no department names it yet, so the EACodes are
  // empty.
  EXPECT_EQ(First(back.Output, "EACode", 2), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(First(back.Output, "Description", 2), (std::vector<std::string>{"REPARTO 01", "REPARTO 02"}));
  Frames();
  // The next request writes the activities again and the departments.
  EXPECT_EQ(Call("SETDEPTTABLE", request).Result, 0u);
  const std::vector<std::string> frames = Frames();
  ASSERT_GE(frames.size(), 18u);
  // Index 17 comes after 15 reads (9 VAT slots and twice 3 activities) and two more frames: the
  // second activity is written again even though the first call sent it.
  EXPECT_EQ(frames[17], "403702476200" "0" "1" + std::string(9, ' '));
  EXPECT_EQ(frames.back(), Record("02", "LIBRI", "01", '0', "02"));
}

}  // namespace
