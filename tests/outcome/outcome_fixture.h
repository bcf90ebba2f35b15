// The library loaded as a point-of-sale program loads it, and the simulator in this process:
// requests go through the exported functions, faults and the registered documents are the
// simulator's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fpsim/simulator.h"
#include "library.h"

namespace outcome {

using e2e::Answer;
using e2e::Element;

// Builds the receipt document from the given fragments; Taxes is always empty and aExtra lands
// between Type and Lines, so an empty aPayments yields an empty Payments element, a receipt with
// no payment at all.
inline std::string Sale(const std::string& aLines, const std::string& aPayments, const std::string& aType = "Sale",
                        const std::string& aExtra = "") {
  return "<Receipt><Type>" + aType + "</Type>" + aExtra + "<Lines>" + aLines + "</Lines><Taxes/><Payments>" + aPayments +
         "</Payments></Receipt>";
}
// One unit in department 01 with Amount equal to Price, so Item("Pane", "2.00") has Amount 2.00;
// the price is inserted unescaped, so text such as "2&#10;00" reaches the library as written.
inline std::string Item(const std::string& aDescription, const std::string& aPrice) {
  return "<ProductSale><Description>" + aDescription + "</Description><Quantity>1</Quantity><Department>01</Department>"
         "<Price>" + aPrice + "</Price><Amount>" + aPrice + "</Amount></ProductSale>";
}
inline std::string Cash(const std::string& aAmount) {
  return "<Payment><Type>Cash</Type><Amount>" + aAmount + "</Amount></Payment>";
}

// A test must call Start before Open or any Call: Request reads fDevice and fTcpPort, which only
// Start sets.
class OutcomeFixture : public ::testing::Test {
 protected:
  // aSettings: simulator settings ("mode", "serial", ...).
  void Start(std::initializer_list<std::pair<const char*, const char*>> aSettings = {}) {
    qx::fpsim::SimulatorConfig config;
    // The fixture's serial is applied first, so a "serial" entry in aSettings overrides it.
    qx::fpsim::ApplySetting(config, "serial", fSerial.c_str());
    for (const auto& [key, value] : aSettings) qx::fpsim::ApplySetting(config, key, value);
    fSimulator = std::make_unique<qx::fpsim::Simulator>(config);
    // Both transports are started, so a test can switch fOverTcp without calling Start again.
    fDevice = fSimulator->StartPty();
    fTcpPort = fSimulator->StartTcp();
  }
  void SetUp() override {
    // The process id keeps log roots of test processes running side by side apart.
    fRoot = (std::filesystem::temp_directory_path() / ("qx-outcome-" + std::to_string(::getpid()))).string();
    ::setenv("QX_LOG_ROOT", fRoot.c_str(), 1);
    fLibrary = std::make_unique<e2e::Library>();
  }
  void TearDown() override {
    // CLOSE only when OPEN gave a handle; resetting fHandle lets a test call TearDown and then
    // SetUp again within one test.
    if (fHandle != 0 && fLibrary) Call("CLOSE", "");
    fHandle = 0;
    // The library is released before the simulator it talks to.
    fLibrary.reset();
    fSimulator.reset();
    e2e::RemoveLogRoot(fRoot);
  }
  std::string Request(const std::string& aDocument, const std::string& aParameters = "") const {
    // fHandle is 0 until Open reads one, and fOverTcp picks the connection element at each call.
    return "<Request><Driver>QXRP_EPSFPNAT_20</Driver><LogId>outcome</LogId><Handle>" + std::to_string(fHandle) +
           "</Handle>" + (fOverTcp ? TcpConnection() : SerialConnection()) + "<Parameters>" + aParameters +
           "</Parameters>" + aDocument + "</Request>";
  }
  std::string SerialConnection() const {
    return "<Connection><Type>serial</Type><SerialPort>" + fDevice +
           "</SerialPort><Speed>115200</Speed><DataBits>8</DataBits><Parity>none</Parity><StopBits>1</StopBits>"
           "<ReadTimeout>" + std::to_string(fReadTimeout) + "</ReadTimeout></Connection>";
  }
  std::string TcpConnection() const {
    return "<Connection><Type>tcp</Type><Address>127.0.0.1</Address><Port>" + std::to_string(fTcpPort) +
           "</Port><ConnectTimeout>2000</ConnectTimeout><ReadTimeout>" + std::to_string(fReadTimeout) +
           "</ReadTimeout></Connection>";
  }
  Answer Call(const char* aFunction, const std::string& aDocument) {
    return fLibrary->Call(aFunction, Request(aDocument));
  }
  // OPEN and GETSTATUS, as a point-of-sale program starts: the printer's mode and serial number
  // are known afterwards.
  void Open() {
    const Answer open = Call("OPEN", "");
    ASSERT_EQ(open.Result, 0u) << open.Output;
    // Throws if the answer has no numeric Handle; a failed ASSERT above returns from Open only,
    // not from the test.
    fHandle = std::stoi(Element(open.Output, "Handle"));
    const Answer status = Call("GETSTATUS", "");
    ASSERT_EQ(status.Result, 0u) << status.Output;
  }
  Answer Print(const std::string& aReceipt) { return Call("PRINTFR", aReceipt); }

  size_t Documents() { return fSimulator->WithModel([](auto& m) { return m.State().documents.size(); }); }
  int ZReports() { return fSimulator->WithModel([](auto& m) { return m.State().zNumber; }); }
  bool FiscalOpen() { return fSimulator->WithModel([](auto& m) { return m.State().fiscal.has_value(); }); }
  int LastNumber() {
    // 0 when the simulator has registered no document.
    return fSimulator->WithModel([](auto& m) { return m.State().documents.empty() ? 0 : m.State().documents.back().number; });
  }
  // The commands of the frames received since the last call, in order.
  std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    for (const std::string& f : fSimulator->FramesReceived())
      if (f.size() >= 8) commands.push_back(f.substr(4, 4));
    return commands;
  }

  // Tests that leave files behind set another serial before Start, so each gets its own in-doubt
  // file.
  std::string fSerial = "99MEB012345";
  int fReadTimeout = 300;
  std::string fRoot;
  std::unique_ptr<e2e::Library> fLibrary;
  std::unique_ptr<qx::fpsim::Simulator> fSimulator;
  std::string fDevice;
  uint16_t fTcpPort = 0;
  bool fOverTcp = false;
  int fHandle = 0;
};

}  // namespace outcome
