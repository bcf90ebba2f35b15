/*
 * Maps request paths to responses: the page, the version text, the state JSON, and PNG pictures of
 * documents and barcode lines. Model data is read inside aHost.With through WithModel, copying
 * only what each route needs. Drawing and encoding happen after that call returns. Unknown paths,
 * and numbers that match no kept document or barcode line, answer 404.
 */
#include "fpsim/web_routes.h"

#include <optional>

#include "fpsim/field_text.h"
#include "fpsim/web_barcode.h"
#include "fpsim/web_page.h"
#include "fpsim/web_picture.h"
#include "fpsim/web_state.h"

namespace qx::fpsim {

namespace {

// The number in "<prefix><digits>.png", or nothing.
std::optional<uint64_t> PictureNumber(const std::string& aPath, const std::string& aPrefix) {
  // The path must be longer than the prefix plus ".png", so at least one character remains:
  // "/documents/7.png" gives 7, while "/documents/.png" gives nothing.
  if (aPath.size() <= aPrefix.size() + 4 || aPath.compare(0, aPrefix.size(), aPrefix) != 0 ||
      aPath.compare(aPath.size() - 4, 4, ".png") != 0)
    return std::nullopt;
  const std::string digits = aPath.substr(aPrefix.size(), aPath.size() - aPrefix.size() - 4);
  int64_t value = 0;
  // At most 18 characters, so the value fits in int64_t; anything ParseDigits refuses gives
  // nothing.
  if (digits.size() > 18 || !ParseDigits(digits, value)) return std::nullopt;
  return static_cast<uint64_t>(value);
}

HttpResponse Png(const platform::RgbPicture& aPicture) {
  HttpResponse response;
  response.contentType = "image/png";
  response.body = EncodePng(aPicture);
  return response;
}

template <typename F>
auto WithModel(PrinterHost& aHost, F&& aAction) {
  // The lambda hands aAction only the model, ignoring the fault plan and transcript, and returns
  // aAction's result.
  return aHost.With([&](PrinterModel& aModel, FaultPlan&, Transcript&) { return aAction(aModel); });
}

}  // namespace

HttpResponse WebRoute(PrinterHost& aHost, const std::string& aPath) {
  if (aPath == "/" || aPath == "/index.html") {
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.body = PaperPageHtml();
    return response;
  }
  if (aPath == "/version") {
    HttpResponse response;
    response.body = WithModel(aHost, [](PrinterModel& m) { return WebVersion(m); });
    return response;
  }
  if (aPath == "/state.json") {
    HttpResponse response;
    response.contentType = "application/json";
    // TakeWebState runs inside the host's With; the JSON text is built after that call returns.
    response.body = WebStateJson(WithModel(aHost, [](PrinterModel& m) { return TakeWebState(m); }));
    return response;
  }
  if (const std::optional<uint64_t> number = PictureNumber(aPath, "/documents/")) {
    // The lines are copied under the lock and drawn outside it: the printer goes on meanwhile.
    size_t lineLength = 0;
    const std::optional<std::vector<PaperLine>> lines =
        WithModel(aHost, [&](PrinterModel& m) -> std::optional<std::vector<PaperLine>> {
          // lineLength is captured by reference so that the drawing below uses the model's value.
          lineLength = m.LineLength();
          const PaperDocument* document = m.Paper().Document(*number);
          if (document == nullptr) return std::nullopt;
          return m.Paper().LinesOf(*document);
        });
    if (!lines) return TextResponse(404, "no document " + std::to_string(*number) + " on the paper");
    // DrawDocument and EncodePng raise Error on failure, and the exception leaves WebRoute.
    return Png(DrawDocument(*lines, lineLength));
  }
  if (const std::optional<uint64_t> number = PictureNumber(aPath, "/barcodes/")) {
    const std::optional<PaperLine> line = WithModel(aHost, [&](PrinterModel& m) -> std::optional<PaperLine> {
      const PaperLine* kept = m.Paper().Lines().At(*number);
      if (kept == nullptr || kept->barcodeType.empty()) return std::nullopt;
      return *kept;
    });
    if (!line) return TextResponse(404, "no barcode on paper line " + std::to_string(*number));
    std::string error;
    const std::optional<platform::RgbPicture> symbol = DrawBarcode(line->barcodeType, line->barcodeValue, error);
    // A kept barcode line whose value zint refuses also answers 404, carrying zint's reason.
    if (!symbol) return TextResponse(404, "no symbol for this barcode: " + error);
    return Png(*symbol);
  }
  return TextResponse(404, "not found");
}

}  // namespace qx::fpsim
