/*
 * Renders paper lines into an RGB picture and encodes pictures as PNG. DrawDocument first lays out
 * every line from top to bottom, drawing barcode symbols to learn their size. It then makes a
 * picture of the total size and draws the text or pastes the symbols into it. Paste copies rows
 * with clipping and can repeat rows for double height. EncodePng streams libpng's output into a
 * string.
 */
#include "fpsim/web_picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>

#include "fpsim/web_barcode.h"
#include "support/error.h"
#include "support/text.h"

namespace qx::fpsim {

namespace {

constexpr int kPointSize = 12;
constexpr int kMargin = 16;

// Copies aSource into aTarget at (aLeft, aTop), each source row aRepeat times; what falls
// outside the target is cut off.
void Paste(platform::RgbPicture& aTarget, const platform::RgbPicture& aSource, int aLeft, int aTop, int aRepeat) {
  // Target row y takes source row y / aRepeat: with aRepeat 2, target rows 0 and 1 both copy
  // source row 0.
  for (int y = 0; y < aSource.Height * aRepeat; ++y) {
    const int row = aTop + y;
    if (row < 0 || row >= aTarget.Height) continue;
    // Columns are clipped to both pictures: with aLeft -3 the copy starts at source column 3, and
    // columns past the target's right edge are dropped.
    const int from = std::max(0, -aLeft);
    const int to = std::min(aSource.Width, aTarget.Width - aLeft);
    if (to <= from) continue;
    const uint8_t* source = &aSource.Pixels[(static_cast<size_t>(y / aRepeat) * aSource.Width + from) * 3];
    uint8_t* target = &aTarget.Pixels[(static_cast<size_t>(row) * aTarget.Width + aLeft + from) * 3];
    std::memcpy(target, source, static_cast<size_t>(to - from) * 3);
  }
}

struct Placed {
  int top = 0;
  int height = 0;
  std::optional<platform::RgbPicture> symbol;
};

}  // namespace

platform::RgbPicture DrawDocument(const std::vector<PaperLine>& aAllLines, size_t aLineLength) {
  // A journal print can hold the whole roll: the picture stops at a bound, and says so.
  const size_t drawn = std::min(aAllLines.size(), kMaxPictureLines);
  std::vector<PaperLine> lines(aAllLines.begin(), aAllLines.begin() + static_cast<std::ptrdiff_t>(drawn));
  if (aAllLines.size() > kMaxPictureLines) {
    PaperLine more;
    // With 1200 lines, 1000 are drawn and the note reads "... 200 more lines".
    more.text = "... " + std::to_string(aAllLines.size() - kMaxPictureLines) + " more lines";
    lines.push_back(more);
  }
  const std::unique_ptr<platform::FixedPitchFont> font = platform::FixedPitchFont::Open(kPointSize);
  const int lineHeight = font->TextHeight(u"Xg|") + 2;
  // The text column is as wide as aLineLength X characters. The picture adds a margin on each side
  // and grows wider only for a symbol wider than that.
  const int textWidth = font->TextWidth(String(aLineLength, u'X'));
  int width = textWidth + 2 * kMargin;

  // Where each line goes; a barcode takes the height of its symbol.
  std::vector<Placed> placed(lines.size());
  int top = kMargin;
  for (size_t i = 0; i < lines.size(); ++i) {
    const PaperLine& line = lines[i];
    std::string error;
    // A barcode that zint refuses leaves symbol empty, so that line is laid out and drawn as
    // ordinary text.
    if (!line.barcodeType.empty()) placed[i].symbol = DrawBarcode(line.barcodeType, line.barcodeValue, error);
    placed[i].top = top;
    // A symbol takes its own height plus half a line. It is later pasted a quarter line down,
    // which centres it vertically in that space.
    placed[i].height = placed[i].symbol ? placed[i].symbol->Height + lineHeight / 2 : lineHeight * (line.size > 1 ? 2 : 1);
    if (placed[i].symbol) width = std::max(width, placed[i].symbol->Width + 2 * kMargin);
    top += placed[i].height;
  }

  platform::RgbPicture picture(width, top + kMargin);
  // left centres the text column: it equals kMargin unless a wide symbol widened the picture, in
  // which case the text moves inwards.
  const int left = (width - textWidth) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (placed[i].symbol) {
      Paste(picture, *placed[i].symbol, (width - placed[i].symbol->Width) / 2, placed[i].top + lineHeight / 4, 1);
      continue;
    }
    const String text = FromLatin1(lines[i].text);
    if (lines[i].size > 1) {
      // Double height: the line drawn once, each of its rows twice.
      platform::RgbPicture single(width, lineHeight);
      font->Draw(single, left, 0, text);
      Paste(picture, single, 0, placed[i].top, 2);
    } else {
      font->Draw(picture, left, placed[i].top, text);
    }
  }
  return picture;
}

std::string EncodePng(const platform::RgbPicture& aPicture) {
  // The buffer must hold exactly 3 bytes per pixel before rows are handed to libpng.
  if (aPicture.Width <= 0 || aPicture.Height <= 0 ||
      aPicture.Pixels.size() != static_cast<size_t>(aPicture.Width) * static_cast<size_t>(aPicture.Height) * 3)
    throw Error("png: the picture is malformed");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw Error("png: out of memory");
  }
  std::string out;
  // libpng reports its errors by longjmp; nothing with a destructor is made after this point.
  if (setjmp(png_jmpbuf(png))) {
    // On a libpng error control comes back here with setjmp nonzero; the structures are freed
    // before the throw.
    png_destroy_write_struct(&png, &info);
    throw Error("png: the picture cannot be encoded");
  }
  // Output is appended to out through the io pointer rather than written to a file; no flush
  // function is given.
  png_set_write_fn(
      png, &out,
      [](png_structp aPng, png_bytep aData, png_size_t aLength) {
        static_cast<std::string*>(png_get_io_ptr(aPng))->append(reinterpret_cast<const char*>(aData), aLength);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(aPicture.Width), static_cast<png_uint_32>(aPicture.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Each row starts Width * 3 bytes after the previous one.
  for (int y = 0; y < aPicture.Height; ++y)
    png_write_row(png, const_cast<png_bytep>(&aPicture.Pixels[static_cast<size_t>(y) * aPicture.Width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace qx::fpsim
