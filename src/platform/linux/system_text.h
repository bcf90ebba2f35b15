// System error numbers as the library shows them.
#pragma once

#include <cstring>

#include "support/text.h"

namespace qx::platform {

// The system's text for an error number ("No such file or directory").
inline String SystemMessage(int aError) {
  char buffer[256];
  return FromUtf8(::strerror_r(aError, buffer, sizeof buffer));
}

// Message and number, as the transports show system failures: "<message> (error #<n>)".
inline String SystemErrorText(int aError) { return SystemMessage(aError) + u" (error #" + IntToStr(aError) + u")"; }

}  // namespace qx::platform
