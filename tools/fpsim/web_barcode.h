// Barcodes as real, scannable symbols for the web page and the document pictures, drawn by
// zint from the type and value the printer was sent.
#pragma once

#include <optional>
#include <string>

#include "platform/text_picture.h"

namespace qx::fpsim {

// The symbol as black on white with its quiet zones, or nothing when zint does not take the
// value (aError then says why); aType is the model's name ("QRCODE", "EAN13", "CODE128", ...).
std::optional<platform::RgbPicture> DrawBarcode(const std::string& aType, const std::string& aValue, std::string& aError);

}  // namespace qx::fpsim
