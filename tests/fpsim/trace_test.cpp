// The trace as a person reads it: frames as text with their control bytes named, and the
// faults marked on the frames they struck.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace qx::fpsim {
namespace {

TEST(Trace, NamesControlBytes) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"\x02" "01E4201" "06\x03", "<STX>01E420106<ETX>"},
      {"\x06", "<ACK>"},
      {"\x0F", "<SI>"},
      {"\x11\x11", "<DC1><DC1>"},
      {std::string("\x00\x1F\x7F", 3), "<NUL><US><DEL>"},
      {"\xFF\x80" "a", "<xFF><x80>a"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NamedBytes(c.bytes), c.text) << HexBytes(c.bytes);
}

// The hexadecimal line stays as tools parse it; the text and the fault come on lines of their own.
TEST(Trace, KeepsTheHexadecimalLineAndAddsTextAndFault) {
  TranscriptEntry frame{Direction::FromDriver, EntryKind::Frame, "\x02" "01E1084" "99\x03", "1084", 0, "1084:lost: x"};
  const std::vector<std::string> lines = TraceLines(frame);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], DescribeEntry(frame));
  EXPECT_EQ(lines[0], "<- frame 1084: 02 30 31 45 31 30 38 34 39 39 03");
  EXPECT_EQ(lines[1], "   text: <STX>01E108499<ETX>");
  EXPECT_EQ(lines[2], "   ** fault 1084:lost: x");
  TranscriptEntry drop{Direction::ToDriver, EntryKind::Drop, "", "1050", 0, ""};
  EXPECT_EQ(TraceLines(drop), std::vector<std::string>{"-> drop 1050"});
}

// Every fault reads back as the text that makes it, so the mark names what was asked for.
TEST(Trace, FaultTextReadsBackAsTheSameFault) {
  for (const char* text : {"4201:silence", "*:ack-silence", "1084:resend", "*:busy=3/50", "1085:error=23",
                           "*:stray=FF00", "2050:split=3/20", "*:slow=500", "*:drop", "*:bad-checksum",
                           "2050:echo=4201", "1084:lost", "1084:act-silence=2000", "1084:act-silence=2/frames",
                           "1084:act-silence=0", "1084:act-drop"}) {
    EXPECT_EQ(FaultText(ParseFault(text)), text);
    EXPECT_NE(FaultEffect(ParseFault(text)), "?") << text;
  }
}

class TraceFaultTest : public testing::ModelTest {
 protected:
  // The fault marks of the frames received, in order ("" for a frame no fault struck).
  std::vector<std::string> FrameMarks() {
    std::vector<std::string> marks;
    for (const TranscriptEntry& e : fSimulator.Transcript())
      if (e.kind == EntryKind::Frame) marks.push_back(e.fault);
    return marks;
  }
};

TEST_F(TraceFaultTest, MarksTheFramesAFaultStruck) {
  fSimulator.AddFault("4201:slow=0");
  fSimulator.AddFault("1085:error=23");
  Data("4201");
  Data("4201");  // the fault is spent
  EXPECT_EQ(ErrorOf("1085", "01"), 23);
  EXPECT_EQ(FrameMarks(), (std::vector<std::string>{"4201:slow=0: the answer sent after 0 ms", "",
                                                    "1085:error=23: answered with error 23, not executed"}));
}

TEST_F(TraceFaultTest, MarksTheFramesASilentPrinterIgnored) {
  fSimulator.AddFault("4201:act-silence=2/frames");
  fSimulator.Feed(BuildRequestFrame(1, "4201", ""));
  fSimulator.Feed(BuildRequestFrame(2, "2052", ""));
  fSimulator.Feed(BuildRequestFrame(3, "2052", ""));
  fSimulator.Feed(BuildRequestFrame(4, "2052", ""));
  const std::string ignored = "act-silence: ignored, the printer is silent";
  EXPECT_EQ(FrameMarks(), (std::vector<std::string>{"4201:act-silence=2/frames: executed; no answer, then the printer is silent",
                                                    ignored, ignored, ""}));
}

}  // namespace
}  // namespace qx::fpsim
