/*
 * Serializes access to the model, faults and transcript through fMutex. Each Process or Reset ends
 * with Changed, which wakes WaitFor and then hands new paper lines and transcript entries to the
 * listeners. Listeners run outside fMutex, one caller at a time under fListenerMutex, and get only
 * what came after the count taken when they were set.
 */
#include "fpsim/printer_host.h"

#include <chrono>

namespace qx::fpsim {

PrinterHost::PrinterHost(const SimulatorConfig& aConfig) : fModel(aConfig) {
  for (const Fault& f : aConfig.faults) fFaults.Add(f);
}

std::vector<Emission> PrinterHost::Process(ProtocolEngine& aEngine, std::string_view aBytes) {
  std::vector<Emission> out;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    out = aEngine.Feed(aBytes);
  }
  // Called after the lock is released, because NotifyListeners takes fMutex itself and runs the
  // listeners without it.
  Changed();
  return out;
}

void PrinterHost::Reset(ProtocolEngine& aEngine) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    aEngine.Reset();
  }
  Changed();
}

void PrinterHost::Changed() {
  fChanged.notify_all();
  NotifyListeners();
}

bool PrinterHost::WaitFor(const std::function<bool(const PrinterModel&, const Transcript&)>& aCondition,
                          int aTimeoutMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  // The condition is checked under the lock on each wake; the result is false when the timeout
  // passes with it still false.
  return fChanged.wait_for(lock, std::chrono::milliseconds(aTimeoutMs),
                           [&] { return aCondition(fModel, fTranscript); });
}

void PrinterHost::SetPaperListener(PaperListener aListener) {
  std::lock_guard<std::mutex> listeners(fListenerMutex);
  // fListenerMutex is taken before fMutex, the same order as in NotifyListeners, and the count
  // taken here keeps earlier lines from being replayed.
  std::lock_guard<std::mutex> lock(fMutex);
  fPaperListener = std::move(aListener);
  fPaperSeen = fModel.Paper().Lines().Total();
}

void PrinterHost::SetTranscriptListener(TranscriptListener aListener) {
  std::lock_guard<std::mutex> listeners(fListenerMutex);
  std::lock_guard<std::mutex> lock(fMutex);
  fTranscriptListener = std::move(aListener);
  fTranscriptSeen = fTranscript.Total();
}

void PrinterHost::NotifyListeners() {
  // A listener that changes the model through the simulator comes back here on its thread: the
  // call in progress reports those changes too, once the listener has returned.
  thread_local bool notifying = false;
  if (notifying) return;
  std::lock_guard<std::mutex> listeners(fListenerMutex);
  notifying = true;
  // Repeats until a pass finds nothing new, so lines or traffic added by the listeners are
  // delivered within this call.
  while (true) {
    std::vector<PaperLine> paper;
    std::vector<TranscriptEntry> traffic;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      if (fPaperListener) paper = fModel.Paper().Lines().Since(fPaperSeen);
      if (fTranscriptListener) traffic = fTranscript.Since(fTranscriptSeen);
      // The counts advance even when no listener is set, so one set later gets no backlog.
      fPaperSeen = fModel.Paper().Lines().Total();
      fTranscriptSeen = fTranscript.Total();
    }
    if (paper.empty() && traffic.empty()) break;
    // A failing listener must not stop the server thread that told it.
    for (const TranscriptEntry& e : traffic) {
      try {
        fTranscriptListener(e);
      } catch (...) {
      }
    }
    for (const PaperLine& line : paper) {
      try {
        fPaperListener(line);
      } catch (...) {
      }
    }
  }
  notifying = false;
}

}  // namespace qx::fpsim
