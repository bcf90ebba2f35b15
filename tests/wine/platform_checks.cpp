// platform_checks: the Windows platform files checked where the exported functions do not reach
// them all: paths with both delimiters and drive letters, files, the string-table resource, named
// locales, a missing COM port, the receipt picture's text and JPEG, a missing printer and, given
// the address of http_test_server.py as its one argument, HTTP over WinHTTP. Built by the windows
// preset, run under wine by run_under_wine.sh; prints each failed check and ends with
// "platform checks passed".
#include <cstdio>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/http_request.h"
#include "platform/locale.h"
#include "platform/print_spooler.h"
#include "platform/serial_port.h"
#include "platform/string_resource.h"
#include "platform/text_picture.h"
#include "support/error.h"

#include <windows.h>
#include <winhttp.h>
// <windows.h> maps DeleteFile to the system's; the library's own is meant here.
#undef DeleteFile

namespace {

using namespace qx;
using namespace qx::platform;

// Counts failed checks; main turns a nonzero count into the FAILED line and exit code 1.
int gFailures = 0;

// Prints the label only on failure and carries on, so one run reports every failed check; callers
// pass c_str() of a temporary string, which lives until the end of the full call expression, so
// the pointer stays valid while it is printed.
void Check(bool aOk, const char* aWhat) {
  if (aOk) return;
  std::printf("FAILED: %s\n", aWhat);
  ++gFailures;
}

void Paths() {
  // One path with the three answers expected for it: whether it is rooted, its folder and its
  // name.
  struct Case {
    const char16_t* path;
    bool rooted;
    const char16_t* dir;
    const char16_t* name;
  };
  // The trailing delimiter stays in the folder only when it is the root itself ("C:\\pos.exe"
  // gives "C:\\", but "C:\\pos\\pos.exe" gives "C:\\pos"); a UNC path's folder is its share, and
  // "C:a.log" is not rooted because it is relative to the drive's current folder.
  const Case cases[] = {
      {u"C:\\pos\\pos.exe", true, u"C:\\pos", u"pos.exe"},
      {u"C:/pos/pos.exe", true, u"C:/pos", u"pos.exe"},
      {u"C:\\pos.exe", true, u"C:\\", u"pos.exe"},
      {u"\\\\server\\share\\a.log", true, u"\\\\server\\share", u"a.log"},
      {u"\\a.log", true, u"\\", u"a.log"},
      {u"C:a.log", false, u"C:", u"a.log"},
      {u"logs\\a.log", false, u"logs", u"a.log"},
      {u"a.log", false, u"", u"a.log"},
  };
  for (const Case& c : cases) {
    // The UTF-8 form of the path labels each check, so a failure names its case.
    const std::string what = ToUtf8(c.path);
    Check(IsPathRooted(c.path) == c.rooted, ("IsPathRooted " + what).c_str());
    Check(ExtractFileDir(c.path) == c.dir, ("ExtractFileDir " + what).c_str());
    Check(ExtractFileName(c.path) == c.name, ("ExtractFileName " + what).c_str());
  }
  Check(CombinePath(u"C:\\pos", u"LogFiles") == u"C:\\pos\\LogFiles", "CombinePath adds a delimiter");
  Check(CombinePath(u"C:\\pos\\", u"LogFiles") == u"C:\\pos\\LogFiles", "CombinePath keeps one delimiter");
  // When the second part is rooted, the first is dropped rather than joined to it.
  Check(CombinePath(u"C:\\pos", u"D:\\x") == u"D:\\x", "CombinePath keeps a rooted name");
  // The only dot lies in a folder name, before the last delimiter, so nothing is removed.
  Check(RemoveFileExtension(u"C:\\a.b\\pos") == u"C:\\a.b\\pos", "RemoveFileExtension of a dotted folder");
}

void Files() {
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the length without the terminating null, which is why n bounds the
  // String; the path it gives ends with a delimiter, which CombinePath keeps single.
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  // The process id in the folder name keeps two runs at once from sharing a folder.
  const String root = CombinePath(String(reinterpret_cast<const char16_t*>(temp), n),
                                  u"qx-platform-checks-" + IntToStr(::GetCurrentProcessId()));
  const String dir = CombinePath(root, u"a\\b");
  // Neither the root nor "a" exists yet, so both levels must be made.
  Check(ForceDirectories(dir) && DirectoryExists(dir), "ForceDirectories makes every missing parent");
  // A non-ASCII name checks that the path reaches the system as UTF-16 intact.
  const String file = CombinePath(dir, u"f\u00e8.log");
  Check(AppendToFile(file, "one\r\n") && AppendToFile(file, "two\r\n"), "AppendToFile");
  // Two appends of five bytes each ("one\r\n" and "two\r\n") give 10 bytes; a folder must not
  // count as a file.
  Check(FileExists(file) && !FileExists(dir) && GetFileSize(file) == 10, "FileExists and GetFileSize");
  const String moved = CombinePath(dir, u"g.log");
  // The target already holds "old", so the rename has to replace an existing file; afterwards it
  // holds the 10 bytes of the first file.
  Check(AppendToFile(moved, "old") && RenameFile(file, moved), "RenameFile replaces the target");
  std::string bytes;
  Check(ReadSmallFile(moved, bytes, 100) && bytes == "one\r\ntwo\r\n", "ReadSmallFile");
  // The file holds 10 bytes, twice the bound of 5, so the read must fail.
  Check(!ReadSmallFile(moved, bytes, 5), "ReadSmallFile refuses a larger file");
  // A missing file reports size -1. The folders are then removed deepest first, since
  // RemoveDirectoryW removes only empty folders.
  Check(DeleteFile(moved) && !FileExists(moved) && GetFileSize(moved) == -1, "DeleteFile");
  ::RemoveDirectoryW(reinterpret_cast<const wchar_t*>(dir.c_str()));
  ::RemoveDirectoryW(reinterpret_cast<const wchar_t*>(CombinePath(root, u"a").c_str()));
  ::RemoveDirectoryW(reinterpret_cast<const wchar_t*>(root.c_str()));
}

void Resources() {
  // A string the program's string table holds, compared in full.
  Check(LoadStringResource(10000) == u"$APPDESCRIPTION=Fiscal Driver - Epson FP Serial", "string 10000");
  // Identifiers on either side of 10000 that the table does not hold must give an empty string,
  // not an error.
  Check(LoadStringResource(9999).empty() && LoadStringResource(20000).empty(), "missing strings are empty");
}

void Locales() {
  // Both a POSIX-style name with a code set and a BCP 47 tag such as "en-US" are accepted.
  const NumberSeparators italian = ReadNumberSeparators("it_IT.UTF-8");
  Check(italian.Decimal == u',' && italian.Thousand == u'.', "Italian separators");
  const NumberSeparators english = ReadNumberSeparators("en-US");
  Check(english.Decimal == u'.' && english.Thousand == u',', "English separators");
  const String format = ShortDateFormat();
  // The system's pattern is expected in rewritten form: it must hold 'd' and 'm' and no upper-case
  // 'M'.
  Check(format.find(u'd') != String::npos && format.find(u'm') != String::npos && format.find(u'M') == String::npos,
        "short date pattern in the library's letters");
}

void SerialPorts() {
  // Port 99 at 9600 baud, a number the check expects no machine to have.
  TComPort port(99, 9600);
  try {
    port.Open();
    // Reached only when Open did not throw.
    Check(false, "COM99 opened");
  } catch (const TComPortException& e) {
    // The port's message, then the device tried and the system's reason (wine's own words).
    const String prefix = u"COM99 is not a valid COM port. (\\\\.\\COM99: ";
    // rfind(prefix, 0) == 0 tests that the message starts with the prefix; the size test asks for
    // at least one character of reason before the closing ')'.
    Check(e.Message().rfind(prefix, 0) == 0 && e.Message().size() > prefix.size() + 1 && e.Message().back() == u')',
          "COM99 message");
  }
}

// A plain file, a missing one, an answer over the size bound and a server that is not there.
void Http(const std::string& aBaseUrl) {
  // One session serves every request below, so what it keeps, the connection and later the
  // cookies, carries over from one request to the next.
  const auto session = HttpSession::Create();
  HttpRequest request;
  HttpResponse response;
  request.URL = aBaseUrl + "/hello.txt";
  request.UserAgent = "RT Fiscal Driver";
  // Perform fills the same response each time, so each Check reads it before the next request.
  session->Perform(request, response);
  Check(response.Completed && response.StatusCode == 200 && response.StatusText == "OK" &&
            response.Body == "hello\n" && response.ContentType == "text/plain" && response.FailReason == 0 &&
            response.ErrorText.empty(),
        ("HTTP GET of a file: " + std::to_string(response.StatusCode) + " " + response.ErrorText).c_str());
  // The connection stays open after a completed answer.
  Check(session->Connected(), "HTTP session connected after an answer");
  // Without a scheme, as the HTTP transport builds it from Address and Port: http.
  request.URL = aBaseUrl.substr(aBaseUrl.find("://") + 3) + "/hello.txt";
  session->Perform(request, response);
  Check(response.Completed && response.StatusCode == 200 && response.Body == "hello\n",
        ("HTTP GET of a URL without a scheme: " + std::to_string(response.StatusCode) + " " + response.ErrorText).c_str());
  session->Disconnect();
  Check(!session->Connected(), "HTTP session closed by Disconnect");

  // A 404 is still an answer, not a transport failure: Completed stays true and FailReason 0.
  request.URL = aBaseUrl + "/missing.txt";
  session->Perform(request, response);
  Check(response.Completed && response.StatusCode == 404 && response.FailReason == 0,
        "HTTP GET of a missing file completes with 404");

  request.URL = aBaseUrl + "/hello.txt";
  // The body "hello\n" is 6 bytes, over the bound of 3; the status line has already arrived, so
  // StatusCode is 200 while Completed is false. The bound stays on the request until it is reset.
  request.MaxBodyBytes = 3;
  session->Perform(request, response);
  Check(!response.Completed && response.StatusCode == 200 &&
            response.ErrorText == "The answer is larger than 3 bytes" && response.FailReason == ERROR_FILE_TOO_LARGE,
        ("HTTP answer over the size bound: " + response.ErrorText).c_str());

  // Basic credentials, the Bearer header and cookies only once they are kept.
  request = HttpRequest();
  // A fresh request drops the size bound set above.
  request.URL = aBaseUrl + "/basic";
  session->Perform(request, response);
  Check(response.Completed && response.StatusCode == 401 && response.StatusText == "Unauthorized",
        "HTTP without credentials gets 401");
  // The same request again, now with a user and a password.
  request.Auth = HttpAuth::Basic;
  request.User = "user";
  request.Password = "pw";
  session->Perform(request, response);
  Check(response.Completed && response.StatusCode == 200 && response.Body == "welcome", "HTTP Basic credentials");
  // This cookie is set before KeepCookies, so it must not be sent back.
  request = HttpRequest();
  request.URL = aBaseUrl + "/cookie/set";
  session->Perform(request, response);
  request.URL = aBaseUrl + "/echo";
  request.Auth = HttpAuth::Bearer;
  request.Bearer = "t0k";
  session->Perform(request, response);
  // The echo joins the Cookie and Authorization headers it received with '|'.
  Check(response.Body == "Cookie=|Authorization=Bearer t0k", ("HTTP Bearer, no cookie: " + response.Body).c_str());
  // From here on, cookies the server sets are stored in the session.
  session->KeepCookies();
  request.URL = aBaseUrl + "/cookie/set";
  session->Perform(request, response);
  // Dropping the connection must not drop the kept cookies.
  session->Disconnect();
  request.URL = aBaseUrl + "/echo";
  // With Auth None no Authorization header is sent, although Bearer still holds the token.
  request.Auth = HttpAuth::None;
  session->Perform(request, response);
  Check(response.Body == "Cookie=s=1|Authorization=", ("HTTP cookie kept: " + response.Body).c_str());

  // The last request to the server: it answers nothing more.
  request = HttpRequest();
  // The server stops answering after /stall, so this must be the last request made to it.
  request.URL = aBaseUrl + "/stall";
  // The bound reappears in ErrorText as "300 ms".
  request.ReadTimeoutMs = 300;
  session->Perform(request, response);
  Check(!response.Completed && response.StatusCode == 0 && response.FailReason == ERROR_WINHTTP_TIMEOUT &&
            response.ErrorText == "No answer within the read time-out of 300 ms",
        ("HTTP read time-out: " + std::to_string(response.FailReason) + " " + response.ErrorText).c_str());

  request = HttpRequest();
  // Port 1 on the loopback address, where the check expects nothing to listen; only that some
  // reason and some text are given is checked.
  request.URL = "http://127.0.0.1:1/";
  session->Perform(request, response);
  Check(!response.Completed && response.StatusCode == 0 && response.FailReason != 0 && !response.ErrorText.empty(),
        ("HTTP GET from no server fails: " + response.ErrorText).c_str());
}

void Picture() {
  try {
    // Open raises Error on failure, which the catch below turns into a failed check so the later
    // checks still run.
    const std::unique_ptr<FixedPitchFont> font = FixedPitchFont::Open(10);
    const String line = u"TOTALE EURO 12,50";
    const int height = font->TextHeight(line);
    const int width = font->TextWidth(line);
    // 10 points at 96 dpi: an em of 13 pixels, a line a little taller; a fixed pitch.
    Check(height >= 13 && height <= 20, "text height of 10 points");
    // The line has 17 characters, as many as the 17 'A's, so on a fixed pitch both widths match.
    Check(width > 0 && width == font->TextWidth(u"AAAAAAAAAAAAAAAAA"), "fixed pitch widths");
    // Ten pixels of margin left and right and five above and below, so the first Draw at (10, 5)
    // fits whole.
    RgbPicture picture(width + 20, height + 10);
    font->Draw(picture, 10, 5, line);
    font->Draw(picture, -5, picture.Height - 3, line);  // cut off at the edges
    size_t dark = 0;
    // Counts colour bytes, not pixels; a single dark byte is enough to pass.
    for (const uint8_t value : picture.Pixels) dark += value < 128 ? 1 : 0;
    Check(dark > 0, "text drawn in black");
    const std::string jpeg = EncodeJpeg(picture, 90);
    // A JPEG stream starts with the SOI marker FF D8 and ends with the EOI marker FF D9.
    Check(jpeg.size() > 4 && static_cast<uint8_t>(jpeg[0]) == 0xFF && static_cast<uint8_t>(jpeg[1]) == 0xD8 &&
              static_cast<uint8_t>(jpeg[jpeg.size() - 2]) == 0xFF && static_cast<uint8_t>(jpeg.back()) == 0xD9,
          "JPEG start and end markers");
    // The frame header (SOF0) holds the height and the width.
    const size_t sof = jpeg.find("\xFF\xC0");
    // After FF C0 come a two-byte length and one byte of precision, so the big-endian height sits
    // at sof+5 and sof+6 and the width at sof+7 and sof+8; sof + 9 <= size keeps those reads in
    // range.
    Check(sof != std::string::npos && sof + 9 <= jpeg.size() &&
              ((static_cast<uint8_t>(jpeg[sof + 5]) << 8) | static_cast<uint8_t>(jpeg[sof + 6])) == picture.Height &&
              ((static_cast<uint8_t>(jpeg[sof + 7]) << 8) | static_cast<uint8_t>(jpeg[sof + 8])) == picture.Width,
          "JPEG frame size");
  } catch (const Error& e) {
    // The error's text goes into the failure line.
    Check(false, ("receipt picture: " + ToUtf8(e.Message())).c_str());
  }
  bool refused = false;
  try {
    // A 0 by 0 picture must raise Error; its result is never used.
    EncodeJpeg(RgbPicture(0, 0), 90);
  } catch (const Error&) {
    refused = true;
  }
  Check(refused, "EncodeJpeg refuses an empty picture");
}

void Printers() {
  const PrintSpooler spooler(1000);
  String name;
  String error;
  // Either outcome passes, as long as a failure comes with a text.
  const PrinterLookup found = spooler.FindPrinter(u"qx no such printer", name, error);
  Check(found == PrinterLookup::NotFound || (found == PrinterLookup::Failed && !error.empty()),
        "FindPrinter of a missing printer");
  Check(!spooler.PrintRaw(u"qx no such printer", u"doc", "x", error) && !error.empty(),
        "PrintRaw to a missing printer fails with a text");
  PrinterPage page;
  // Cleared so that a text left by PrintRaw cannot satisfy the GetPage check.
  error.clear();
  Check(!spooler.GetPage(u"qx no such printer", page, error) && !error.empty(),
        "GetPage of a missing printer fails with a text");
}

}  // namespace

// Http runs only when the server's base address is given, and last, after the checks that need no
// server.
int main(int argc, char** argv) {
  Paths();
  Files();
  Resources();
  Locales();
  SerialPorts();
  Picture();
  Printers();
  if (argc > 1) Http(argv[1]);
  std::printf("%s\n", gFailures == 0 ? "platform checks passed" : "platform checks FAILED");
  // Exit code 0 only when no check failed, for the script that runs the program.
  return gFailures == 0 ? 0 : 1;
}
