/*
 * Ties one PrinterHost to optional pseudo-terminal, TCP and web servers, and gives tests a direct
 * session through a private protocol engine. Each server is created on its first start call under
 * fServersMutex and destroyed by Stop or the destructor. Model, faults and transcript are reached
 * through the host's With.
 */
#include "fpsim/simulator.h"

#include "fpsim/pty_server.h"
#include "fpsim/tcp_server.h"
#include "fpsim/web_routes.h"
#include "fpsim/web_server.h"

namespace qx::fpsim {

// fDirect is built from fHost, which is declared first and so is already constructed.
Simulator::Simulator(const SimulatorConfig& aConfig)
    : fHost(std::make_unique<PrinterHost>(aConfig)), fDirect(std::make_unique<ProtocolEngine>(fHost->MakeEngine())) {}

Simulator::~Simulator() { Stop(); }

std::string Simulator::StartPty() {
  std::lock_guard<std::mutex> lock(fServersMutex);
  // Later calls return the existing server's path.
  if (!fPty) fPty = std::make_unique<PtyServer>(*fHost);
  return fPty->Path();
}

uint16_t Simulator::StartTcp(uint16_t aPort) {
  std::lock_guard<std::mutex> lock(fServersMutex);
  if (!fTcp) fTcp = std::make_unique<TcpServer>(*fHost, aPort);
  return fTcp->Port();
}

uint16_t Simulator::StartWeb(uint16_t aPort) {
  std::lock_guard<std::mutex> lock(fServersMutex);
  // The route captures a raw host pointer. The destructor's Stop resets the web server before
  // fHost is destroyed, so the pointer never outlives the host.
  if (!fWeb) fWeb = std::make_unique<WebServer>(aPort, [host = fHost.get()](const std::string& aPath) { return WebRoute(*host, aPath); });
  return fWeb->Port();
}

void Simulator::Stop() {
  std::lock_guard<std::mutex> lock(fServersMutex);
  fWeb.reset();
  fPty.reset();
  fTcp.reset();
}

// This session shares the model with the servers but keeps its own framing and resend state.
std::vector<Emission> Simulator::Feed(std::string_view aBytes) { return fHost->Process(*fDirect, aBytes); }

std::string Simulator::FeedBytes(std::string_view aBytes) {
  std::string bytes;
  for (const Emission& e : Feed(aBytes)) {
    // Nothing emitted at or after a drop is joined.
    if (e.drop) break;
    bytes += e.bytes;
  }
  return bytes;
}

void Simulator::AddFault(const Fault& aFault) {
  fHost->With([&](PrinterModel&, FaultPlan& f, fpsim::Transcript&) { f.Add(aFault); });
}

void Simulator::AddFault(std::string_view aFaultText) { AddFault(ParseFault(aFaultText)); }

void Simulator::ClearFaults() {
  fHost->With([](PrinterModel&, FaultPlan& f, fpsim::Transcript&) { f.Clear(); });
}

std::vector<TranscriptEntry> Simulator::Transcript() const {
  return fHost->With([](PrinterModel&, FaultPlan&, fpsim::Transcript& t) { return t.All(); });
}

// Only frames logged since the last ClearTranscript are returned, with their STX and ETX.
std::vector<std::string> Simulator::FramesReceived() const {
  std::vector<std::string> frames;
  for (const TranscriptEntry& e : Transcript())
    if (e.kind == EntryKind::Frame) frames.push_back(e.bytes);
  return frames;
}

void Simulator::ClearTranscript() {
  fHost->With([](PrinterModel&, FaultPlan&, fpsim::Transcript& t) { t.Clear(); });
}

std::vector<std::string> Simulator::Paper() const {
  return fHost->With([](PrinterModel& m, FaultPlan&, fpsim::Transcript&) { return m.Paper().Texts(); });
}

void Simulator::ClearPaper() {
  fHost->With([](PrinterModel& m, FaultPlan&, fpsim::Transcript&) { m.ClearPaper(); });
}

bool Simulator::WaitFor(const std::function<bool(const PrinterModel&, const fpsim::Transcript&)>& aCondition,
                        int aTimeoutMs) {
  return fHost->WaitFor(aCondition, aTimeoutMs);
}

void Simulator::SetPaperListener(PrinterHost::PaperListener aListener) { fHost->SetPaperListener(std::move(aListener)); }

void Simulator::SetTranscriptListener(PrinterHost::TranscriptListener aListener) {
  fHost->SetTranscriptListener(std::move(aListener));
}

}  // namespace qx::fpsim
