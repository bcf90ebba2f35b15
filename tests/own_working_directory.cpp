// Each test process works in a folder of its own. The library keeps its printer files (the receipt
// in doubt, the date of the last Z report) in the working directory, named by the printer's serial
// number: test processes that run side by side with the simulator's one serial number must not
// settle, or remove, each other's receipts.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnWorkingDirectory {
 public:
  OwnWorkingDirectory()
      : fFolder(std::filesystem::temp_directory_path() / ("qx-test-cwd-" + std::to_string(::getpid()))) {
    std::error_code error;
    std::filesystem::create_directories(fFolder, error);
    if (!error) std::filesystem::current_path(fFolder, error);
  }
  ~OwnWorkingDirectory() {
    std::error_code error;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
    std::filesystem::remove_all(fFolder, error);
  }
  OwnWorkingDirectory(const OwnWorkingDirectory&) = delete;
  OwnWorkingDirectory& operator=(const OwnWorkingDirectory&) = delete;

 private:
  std::filesystem::path fFolder;
};

const OwnWorkingDirectory kOwnWorkingDirectory;

}  // namespace
