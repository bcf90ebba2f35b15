// Libraries loaded at run time over dlopen and dlsym.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

namespace qx::platform {

LibraryHandle LoadDynamicLibrary(StringView aName, String& aErrorText, int32_t& aErrorCode) {
  ::dlerror();
  void* handle = ::dlopen(ToUtf8(aName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = ::dlerror();
    aErrorText = FromUtf8(message != nullptr ? message : "unknown error");
    // dlopen tells no error number; a missing or unreadable file is the usual cause.
    aErrorCode = 126;
  }
  return handle;
}

void* FindSymbol(LibraryHandle aLibrary, const std::string& aSymbol) {
  if (aLibrary == nullptr) return nullptr;
  void* symbol = ::dlsym(aLibrary, aSymbol.c_str());
  if (symbol == nullptr) return nullptr;
  // dlsym also searches the libraries the library depends on, as GetProcAddress does not. A
  // companion links this driver for its strings, and a processor without OPEN of its own would
  // find the driver's OPEN, which opened a device that called the processor's OPEN again, until
  // the stack ran out. Only the library's own symbols count.
  link_map* library = nullptr;
  link_map* owner = nullptr;
  Dl_info found{};
  if (::dlinfo(aLibrary, RTLD_DI_LINKMAP, &library) != 0 ||
      ::dladdr1(symbol, &found, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0)
    return nullptr;
  return owner == library ? symbol : nullptr;
}

void FreeDynamicLibrary(LibraryHandle aLibrary) {
  if (aLibrary != nullptr) ::dlclose(aLibrary);
}

String NativeLibraryFileName(StringView aWindowsName) {
  String name(aWindowsName);
  if (name.size() >= 4 && LowerCase(name.substr(name.size() - 4)) == u".dll") name.replace(name.size() - 4, 4, u".so");
  return name;
}

}  // namespace qx::platform
