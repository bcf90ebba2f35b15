// One document of the paper as a picture, and pictures as PNG files: what GET
// /documents/<n>.png and the barcode images of the web page send.
#pragma once

#include <string>
#include <vector>

#include "fpsim/paper_roll.h"
#include "platform/text_picture.h"

namespace qx::fpsim {

// A picture shows at most this many lines of a document, then "... N more lines".
constexpr size_t kMaxPictureLines = 1000;

// The lines in the fixed-pitch font of the receipt pictures, aLineLength characters wide on a
// white roll; lines of print size above 1 twice as tall; barcodes as their symbols (a value the
// symbol cannot take keeps its text placeholder). Raises qx::Error when no font can be had.
platform::RgbPicture DrawDocument(const std::vector<PaperLine>& aLines, size_t aLineLength);

// An 8-bit RGB PNG. Raises qx::Error on failure.
std::string EncodePng(const platform::RgbPicture& aPicture);

}  // namespace qx::fpsim
