// What the simulator's web server answers for each path:
//   /                     the page (web_page.h)
//   /version              a text that changes whenever what the page shows does
//   /state.json           the documents, the display and the drawer (web_state.h)
//   /documents/<n>.png    document n as a picture
//   /barcodes/<line>.png  the symbol of a barcode line of the paper
// and 404 for anything else, or for a document or line no longer kept.
#pragma once

#include <string>

#include "fpsim/printer_host.h"
#include "fpsim/web_http.h"

namespace qx::fpsim {

HttpResponse WebRoute(PrinterHost& aHost, const std::string& aPath);

}  // namespace qx::fpsim
