// What OPEN answers when the printer cannot be reached, through the exported functions: the
// port's or the connection's own message first, then where it went and why; and the device
// log's LogDays parameter, which removes the device's own old log files and nothing else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library.h"

namespace {

namespace fs = std::filesystem;
using e2e::Answer;
using e2e::Element;
using e2e::Library;
using e2e::ReadFile;

std::string SerialConnection(const std::string& aPort) {
  return "<Connection><Type>serial</Type><SerialPort>" + aPort +
         "</SerialPort><Speed>9600</Speed><DataBits>8</DataBits><Parity>none</Parity><StopBits>1</StopBits>"
         "<ReadTimeout>100</ReadTimeout></Connection>";
}

std::string TcpConnection(int aPort, int aConnectTimeout = 1000) {
  return "<Connection><Type>tcp</Type><Address>127.0.0.1</Address><Port>" + std::to_string(aPort) +
         "</Port><ConnectTimeout>" + std::to_string(aConnectTimeout) +
         "</ConnectTimeout><ReadTimeout>100</ReadTimeout></Connection>";
}

// A loopback listener; Port() is where it listens.
class Listener {
 public:
  explicit Listener(int aBacklog) : fSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fSocket, aBacklog);
    ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length);
    fPort = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fSocket >= 0) ::close(fSocket);
    fSocket = -1;
  }
  int Port() const { return fPort; }

 private:
  int fSocket;
  int fPort = 0;
};

class OpenFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = (fs::temp_directory_path() / ("qx-e2e-open-failures-" + std::to_string(::getpid()))).string();
    e2e::RemoveLogRoot(fRoot);
    ::setenv("QX_LOG_ROOT", fRoot.c_str(), 1);
    fLibrary = std::make_unique<Library>();
  }
  void TearDown() override {
    fLibrary.reset();
    ::unsetenv("QX_COM7");
    if (std::getenv("QX_KEEP_LOGS") == nullptr) e2e::RemoveLogRoot(fRoot);
  }
  Answer Open(const std::string& aLogId, const std::string& aConnection, const std::string& aParameters = "") {
    return fLibrary->Call("OPEN", "<Request><Driver>QXRP_EPSFPNAT_20</Driver><LogId>" + aLogId +
                                      "</LogId><Handle>0</Handle>" + aConnection + "<Parameters>" + aParameters +
                                      "</Parameters></Request>");
  }
  std::string LogFolder() const { return fRoot + "/LogFiles/FiscalPrinter"; }
  // The device log once it holds aText (the log thread writes it), bounded.
  static std::string LogWith(const std::string& aPath, const std::string& aText) {
    std::string log = ReadFile(aPath);
    for (int i = 0; i < 2000 && log.find(aText) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      log = ReadFile(aPath);
    }
    return log;
  }

  std::string fRoot;
  std::unique_ptr<Library> fLibrary;
};

TEST_F(OpenFailures, ASerialPortThatCannotBeOpenedNamesTheDeviceAndTheReason) {
  const std::string folder = fRoot + "/not-a-device";
  fs::create_directories(folder);
  const struct {
    std::string device;
    std::string errorText;
  } cases[] = {
      {"/dev/qx-no-such-tty7", "COM7 is not a valid COM port. (/dev/qx-no-such-tty7: No such file or directory)"},
      {folder, "Cannot open COM7 (error #21). (" + folder + ": Is a directory)"},
  };
  for (const auto& c : cases) {
    ::setenv("QX_COM7", c.device.c_str(), 1);
    const Answer open = Open("serial", SerialConnection("COM7"));
    EXPECT_EQ(open.Result, 65535u) << open.Output;
    EXPECT_EQ(open.ErrorText, c.errorText);
    EXPECT_EQ(Element(open.Output, "Handle"), "0");
  }
}

TEST_F(OpenFailures, ATcpConnectionThatFailsNamesTheAddressAndTheReason) {
  Listener refused(16);
  const int port = refused.Port();
  refused.Close();  // nothing listens there any more
  const Answer open = Open("tcp", TcpConnection(port));
  EXPECT_EQ(open.Result, 65535u) << open.Output;
  EXPECT_EQ(open.ErrorText, "Connect Error: 127.0.0.1:" + std::to_string(port) + ": Connection refused (error #111)");
  EXPECT_EQ(Element(open.Output, "Handle"), "0");
  // The log keeps its own line.
  const std::string log = LogWith(Element(open.Output, "LogFileName"), "Connect Error:");
  EXPECT_NE(log.find(" - ERROR - Connect Error:Connection refused (error #111)\r\n"), std::string::npos) << log;

  // A listener whose queue is full lets the handshake hang until the connect time-out.
  Listener full(0);
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(full.Port()));
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const Answer late = Open("tcp", TcpConnection(full.Port(), 200));
  ::close(filler);
  EXPECT_EQ(late.ErrorText, "Connect Timeout: 127.0.0.1:" + std::to_string(full.Port())) << late.Output;
}

// Old files of the device's own name go when its log is opened; every other file stays.
TEST_F(OpenFailures, LogDaysRemovesTheDevicesOwnOldLogFiles) {
  fs::create_directories(LogFolder());
  const std::vector<std::pair<std::string, bool>> files = {
      {"QXRP_EPSFPNAT_20_till_20000101.log", true},
      {"QXRP_EPSFPNAT_20_till_20000102_20000102101010123.log", true},
      {"QXRP_EPSFPNAT_20_till2_20000101.log", false},
      {"QXRP_EPSFPNAT_20_til_20000101.log", false},
      {"12345678_InDoubt.xml", false},
      {"notes.txt", false},
  };
  for (const auto& [name, removed] : files) std::ofstream(LogFolder() + "/" + name) << "x";
  Listener refused(16);
  const int port = refused.Port();
  refused.Close();
  const Answer open = Open("till", TcpConnection(port), "<LogDays>2</LogDays>");
  const std::string logName = Element(open.Output, "LogFileName");
  const std::string log = LogWith(logName, "LogDays=2: ");
  EXPECT_NE(log.find(" - LogDays=2: 2 log files older than "), std::string::npos) << log;
  for (const auto& [name, removed] : files) EXPECT_EQ(!fs::exists(LogFolder() + "/" + name), removed) << name;
  EXPECT_TRUE(fs::exists(logName));

  // A value that is no number of days is no reason to refuse the device: it is logged and
  // every file is kept.
  std::ofstream(LogFolder() + "/QXRP_EPSFPNAT_20_other_20000101.log") << "x";
  const Answer bad = Open("other", TcpConnection(port), "<LogDays>two</LogDays>");
  EXPECT_EQ(bad.ErrorText.rfind("Connect Error: ", 0), 0u) << bad.ErrorText;
  const std::string badLog = LogWith(Element(bad.Output, "LogFileName"), "LogDays=two");
  EXPECT_NE(badLog.find(" - ERROR - LogDays=two ignored: not a number of days; every log file is kept\r\n"),
            std::string::npos)
      << badLog;
  EXPECT_TRUE(fs::exists(LogFolder() + "/QXRP_EPSFPNAT_20_other_20000101.log"));
}

}  // namespace
