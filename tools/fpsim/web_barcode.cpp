#include "fpsim/web_barcode.h"

#include <zint.h>

#include <cstring>
#include <memory>

namespace qx::fpsim {

namespace {

struct Symbology {
  const char* type;
  int symbology;
};

constexpr Symbology kSymbologies[] = {{"QRCODE", BARCODE_QRCODE}, {"UPC-A", BARCODE_UPCA}, {"UPC-E", BARCODE_UPCE},
                                      {"EAN13", BARCODE_EANX},    {"EAN8", BARCODE_EANX},   {"CODE39", BARCODE_CODE39},
                                      {"CODE128", BARCODE_CODE128}};

// Bounds what one request can make zint draw: a printer line holds far less.
constexpr size_t kMaxValue = 2048;

struct SymbolDeleter {
  void operator()(zint_symbol* aSymbol) const { ZBarcode_Delete(aSymbol); }
};

}  // namespace

std::optional<platform::RgbPicture> DrawBarcode(const std::string& aType, const std::string& aValue, std::string& aError) {
  int symbology = 0;
  for (const Symbology& s : kSymbologies)
    if (aType == s.type) symbology = s.symbology;
  if (symbology == 0) {
    aError = "no symbol for the type " + aType;
    return std::nullopt;
  }
  // A value with its check digit (as the driver sends EAN codes) is checked, not extended.
  if ((aType == "EAN13" && aValue.size() == 13) || (aType == "EAN8" && aValue.size() == 8)) symbology = BARCODE_EANX_CHK;
  if (aValue.empty() || aValue.size() > kMaxValue) {
    aError = "the value is empty or too long";
    return std::nullopt;
  }
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) {
    aError = "zint cannot make a symbol";
    return std::nullopt;
  }
  symbol->symbology = symbology;
  symbol->input_mode = DATA_MODE;
  symbol->output_options = BARCODE_QUIET_ZONES;
  // Two pixels a module (four for QR codes), as a receipt printer's dots are seen on a screen.
  symbol->scale = symbology == BARCODE_QRCODE ? 2.0f : 1.0f;
  const int result = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(aValue.data()),
                                                static_cast<int>(aValue.size()), 0);
  if (result >= ZINT_ERROR || symbol->bitmap == nullptr || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0) {
    aError = symbol->errtxt[0] != 0 ? symbol->errtxt : "zint refused the value";
    return std::nullopt;
  }
  platform::RgbPicture picture(symbol->bitmap_width, symbol->bitmap_height);
  std::memcpy(picture.Pixels.data(), symbol->bitmap, picture.Pixels.size());
  return picture;
}

}  // namespace qx::fpsim
