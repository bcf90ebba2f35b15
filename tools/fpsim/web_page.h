// The page that shows the paper roll in a browser. It holds no state of its own: its script
// asks /version what changed and then /state.json what to show, so documents appear as they
// print, without a reload.
#pragma once

namespace qx::fpsim {

const char* PaperPageHtml();

}  // namespace qx::fpsim
