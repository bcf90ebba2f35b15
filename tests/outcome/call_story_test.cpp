// The device log tells a technician what each call asked and what the program was answered,
// beside the protocol lines; never a credential or a raw control character.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "outcome_fixture.h"

namespace outcome {
namespace {

class CallStory : public OutcomeFixture {
 protected:
  // The device log, read once the device is closed (its writer has drained then).
  std::string CloseAndReadLog() {
    const Answer close = Call("CLOSE", "");
    EXPECT_EQ(close.Result, 0u) << close.Output;
    fHandle = 0;
    std::ifstream in(Element(close.Output, "LogFileName"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The message of each line, without its timestamp; the lines that tell the story only.
std::vector<std::string> StoryLines(const std::string& aLog) {
  std::vector<std::string> lines;
  std::istringstream in(aLog);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 26) continue;
    std::string message = line.substr(26);
    if (message.rfind("ERROR - ", 0) == 0) message = message.substr(8);
    for (const char* start : {"Request ", "Answer ", "printer error ", "Outcome: "})
      if (message.rfind(start, 0) == 0) lines.push_back(message);
  }
  return lines;
}

// Control characters as `cat -v` shows them, the way a technician reads the log.
std::string Visible(const std::string& aText) {
  std::string text;
  for (const char c : aText) {
    if (c == '\r') continue;
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
      text += '^';
      text += static_cast<char>(c + '@');
    } else {
      text += c;
    }
  }
  return text;
}

// One sale printed, one refused by the printer halfway (out of paper): the log says which
// request came, what failed in words and what the program was answered. The log is kept in
// docs/ for technicians (QX_WRITE_DOC_LOGS=1 writes it again); its story lines must stay what
// the library writes.
TEST_F(CallStory, ASaleAndAFailedSaleAreToldInTheLog) {
  Start({{"clock", "2025-03-05 09:30"}, {"clock_frozen", "true"}});
  Open();
  const Answer sale = Print(Sale(Item("Pane", "2.00") + Item("Latte", "1.50"), Cash("5.00")));
  ASSERT_EQ(sale.Result, 0u) << sale.Output;
  fSimulator->AddFault("1080:error=2");
  const Answer failed = Print(Sale(Item("Pane", "2.00") + Item("Latte", "1.50"), Cash("5.00")));
  ASSERT_EQ(failed.Result, 65535u) << failed.Output;
  const std::string log = CloseAndReadLog();

  const std::vector<std::string> expected = {
      "Request OPEN: serial " + fDevice + " at 115200",
      "Answer OPEN: Error=False, Handle=1, ErrorText=''",
      "Request GETSTATUS",
      "Answer GETSTATUS: Error=False, DayOpened=False, FiscalReceiptOpen=False, PaperEnd=False, CoverOpen=False, "
      "ErrorText=''",
      "Request PRINTFR: Sale receipt, 2 lines, 1 payment, total 3.50",
      "Answer PRINTFR: Error=False, ReceiptNumber=1, ReceiptDateTime=2025-03-05T09:30:00, EJNumber=0, "
      "EJClosingNumber=1, ErrorText=''",
      "Request PRINTFR: Sale receipt, 2 lines, 1 payment, total 3.50",
      "printer error 2: CARTA SCONTRINO, to command 1080 (ProductSale)",
      "Answer PRINTFR: Error=True, ErrorText='CARTA SCONTRINO'",
      "Request CLOSE",
      "Answer CLOSE: Error=False, ErrorText=''",
  };
  std::vector<std::string> story = StoryLines(log);
  EXPECT_EQ(story, expected) << Visible(log);

  // The simulator's pseudo-terminal differs from run to run; the kept log names a fixed one.
  std::string kept = Visible(log);
  for (size_t at = 0; (at = kept.find(fDevice, at)) != std::string::npos; at += 10) kept.replace(at, fDevice.size(), "/dev/pts/3");
  const std::string docPath = std::string(QX_SOURCE_DIR) + "/docs/logs/sale-and-failed-sale.log";
  if (const char* write = std::getenv("QX_WRITE_DOC_LOGS"); write != nullptr && std::string(write) == "1") {
    std::ofstream(docPath, std::ios::binary) << kept;
  }
  std::ifstream in(docPath, std::ios::binary);
  std::stringstream doc;
  doc << in.rdbuf();
  std::vector<std::string> expectedDoc = expected;
  expectedDoc[0] = "Request OPEN: serial /dev/pts/3 at 115200";
  EXPECT_EQ(StoryLines(doc.str()), expectedDoc) << docPath << " no longer tells what the library logs: run "
                                                   "this test with QX_WRITE_DOC_LOGS=1";
}

// A request with credentials and control characters: its story lines carry neither, also when
// the error text echoes the request; a request refused before it reached the printer is told
// too.
TEST_F(CallStory, CredentialsAndControlCharactersNeverReachTheStory) {
  Start();
  Open();
  const std::string secret = "Pw-7731x";
  const std::string credentials = "<RTServerUser>till-user</RTServerUser><RTServerPassword>" + secret +
                                  "</RTServerPassword><LocalPassword>" + secret + "</LocalPassword>";
  const struct {
    const char* function;
    std::string parameters;
    std::string document;
    const char* story;
  } cases[] = {
      // The error echoes the value: the secret in it is replaced.
      {"SET", credentials + "<TrainingMode>" + secret + "</TrainingMode>", "",
       "Answer SET: Error=True, ErrorText=''***' is not a valid boolean value'"},
      // A line break in a value read before the printer is reached.
      {"PRINTFR", credentials, Sale(Item("Pane", "2&#10;00"), Cash("2.00")),
       "Request PRINTFR refused: Error in processing node Price as currency.<CR><LF>'2<LF>00' is not a valid "
       "floating point value"},
  };
  for (const auto& c : cases) {
    const Answer answer = fLibrary->Call(c.function, Request(c.document, c.parameters));
    EXPECT_EQ(answer.Result, 65535u) << answer.Output;
  }
  const std::string log = CloseAndReadLog();
  const std::vector<std::string> story = StoryLines(log);
  for (const auto& c : cases)
    EXPECT_NE(std::find(story.begin(), story.end(), c.story), story.end()) << c.story << "\n" << Visible(log);
  EXPECT_EQ(log.find(secret), std::string::npos) << Visible(log);
  EXPECT_EQ(log.find("till-user"), std::string::npos) << Visible(log);
  for (const std::string& line : story)
    for (const char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << Visible(line);
}

}  // namespace
}  // namespace outcome
