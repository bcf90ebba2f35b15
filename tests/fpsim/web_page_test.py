"""The simulator's web page in a real headless browser.

fpsim runs with --web-port 0; a sale, the customer display, the drawer, a non-fiscal receipt
with a QR code and a Z report go through the driver library as a point-of-sale program sends
them. The page (its script polls the simulator; nothing is in the page when it loads) must then
show the documents in order with their texts, the display's text and the drawer, and the QR
code in /documents/<n>.png must decode to its value with zbarimg. The pictures and the page as
the browser saw it are kept in QX_ARTEFACTS.

Environment: QXRP_FPSIM (the simulator), QXRP_LIBRARY (the driver library), QX_SOURCE_DIR,
QX_ARTEFACTS, PYTHONPATH with the python/ folder. Exit 77 (skipped) when chromium cannot start.
"""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.request

SOURCE = pathlib.Path(os.environ.get("QX_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
ARTEFACTS = pathlib.Path(os.environ.get("QX_ARTEFACTS", tempfile.mkdtemp(prefix="fpsim-web-")))
QR_VALUE = "https://example.com/booking/777"
SKIPPED = 77


def chromium():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def browser(*arguments, timeout=120):
    """Runs headless chromium once; the page's script runs for up to two seconds of virtual
    time, which waits for the page's requests (it does not depend on the machine's speed)."""
    profile = tempfile.mkdtemp(prefix="fpsim-chromium-")
    try:
        return subprocess.run([chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                               "--hide-scrollbars", f"--user-data-dir={profile}", "--virtual-time-budget=2000",
                               *arguments], capture_output=True, text=True, encoding="utf-8", errors="replace",
                              timeout=timeout)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def browser_starts():
    """None when chromium starts here, otherwise why not."""
    if not chromium():
        return "no chromium on PATH"
    try:
        run = browser("--dump-dom", "data:text/html,<p>ready</p>")
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"chromium does not start: {e}"
    if "ready" not in run.stdout:
        return "chromium does not start: " + (run.stderr.strip().splitlines() or ["no output"])[-1]
    return None


class Fpsim:
    """The simulator program on TCP with its web page; the start lines are read as they come."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([os.environ["QXRP_FPSIM"], "--no-pty", "--web-port", "0", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        encoding="utf-8", errors="replace")
        self.port = self.web = None
        for line in self.process.stderr:  # the web address comes first, on stderr
            match = re.match(r"fpsim: web (http://127\.0\.0\.1:\d+/)$", line.strip())
            if match:
                self.web = match.group(1)
                break
        for line in self.process.stdout:
            if line.startswith("fpsim: tcp 127.0.0.1:"):
                self.port = int(line.rsplit(":", 1)[1])
            if line.startswith("fpsim: serial"):
                break
        if not self.web or not self.port:
            self.stop()
            raise RuntimeError("fpsim did not start with its web page")
        # The rest of its output is drained, so that the program never blocks on a full pipe.
        self.output = []
        for stream in (self.process.stdout, self.process.stderr):
            threading.Thread(target=lambda s=stream: self.output.extend(s), daemon=True).start()

    def get(self, path):
        with urllib.request.urlopen(self.web + path.lstrip("/"), timeout=30) as answer:
            return answer.read()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def request(body, port):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<Request>
  <Driver>QXRP_EPSFPNAT_20</Driver>
  <Handle>$HANDLE</Handle>
  <LogId>web</LogId>
  <Connection><Type>tcp</Type><Address>127.0.0.1</Address><Port>{port}</Port><ConnectTimeout>3000</ConnectTimeout>
    <ReadTimeout>5000</ReadTimeout><URL>http://127.0.0.1:1</URL><AuthType>none</AuthType></Connection>
  <Parameters><HexLog>false</HexLog></Parameters>
{body}
</Request>"""


def example_body(name):
    text = (SOURCE / "examples" / name).read_text(encoding="utf-8")
    return re.search(r"</Parameters>(.*)</Request>", text, re.S).group(1)


NF_RECEIPT = f"""<NFReceipt><Lines>
  <Text><Value>PRENOTAZIONE 777</Value><Size>2</Size><Alignment>Center</Alignment></Text>
  <Text><Value>Mostrate il codice all'ingresso</Value><Alignment>Left</Alignment></Text>
  <Barcode><Value>{QR_VALUE}</Value><Type>QRCode</Type></Barcode>
</Lines></NFReceipt>"""

DISPLAY = """<Display><Clear>true</Clear><Lines>
  <Text><Value>GRAZIE</Value><Alignment>Left</Alignment></Text>
  <Text><Value>ARRIVEDERCI</Value><Alignment>Right</Alignment></Text>
</Lines></Display>"""


class WebPageInABrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import qxrp
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        os.environ.setdefault("QX_LOG_ROOT", str(ARTEFACTS / "logs"))
        # The drawer stays open once opened, so that the page can be seen showing it.
        cls.sim = Fpsim("--set", "clock=2025-03-05 09:00", "--set", "clock_frozen=true",
                        "--set", "drawer_auto_close=0")
        library = qxrp.Library()
        opened = library.call("OPEN", request("", cls.sim.port).replace("<Handle>$HANDLE</Handle>", ""))
        assert opened.result == 0, opened.error_text
        handle = re.search(r"<Handle>(\d+)</Handle>", opened.output).group(1)
        calls = [("PRINTFR", example_body("sale.xml")), ("DISPLAY", DISPLAY), ("OPENDR", example_body("drawer.xml")),
                 ("PRINTNFR", NF_RECEIPT), ("PRINTZR", example_body("z_report.xml"))]
        for export, body in calls:
            answer = library.call(export, request(body, cls.sim.port).replace("$HANDLE", handle))
            # The Z report is printed; only the later read of this machine's absent web server fails.
            if export != "PRINTZR":
                assert answer.result == 0, f"{export}: {answer.error_text}"
        library.call("CLOSE", request("", cls.sim.port).replace("$HANDLE", handle))

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def page_dom(self, expected):
        """The page as the browser built it, once it shows every text of expected (at most ten
        loads, each one page load with its polls)."""
        dom = ""
        for _ in range(10):
            dom = browser("--dump-dom", self.sim.web).stdout
            if all(text in dom for text in expected):
                break
        (ARTEFACTS / "page.html").write_text(dom, encoding="utf-8")
        return dom

    def test_the_page_shows_the_documents_the_display_and_the_drawer(self):
        headings = ["Document 1 \u00b7 sale \u00b7 DOC.N. 0001-0001", "Document 2 \u00b7 non-fiscal \u00b7 N. 0001",
                    "Document 3 \u00b7 Z report \u00b7 Z N. 0001"]
        texts = ["CAFFE ESPRESSO", "Grazie e arrivederci", "PRENOTAZIONE 777", "Chiusura Giornaliera"]
        dom = self.page_dom(headings + texts + ["ARRIVEDERCI", "drawer open"])
        positions = [dom.find(h) for h in headings]
        self.assertNotIn(-1, positions, dom)
        self.assertEqual(positions, sorted(positions), "the documents are not in the order printed")
        # Each text inside its own document's section.
        sections = re.findall(r'<section class="document" id="document-(\d+)">(.*?)</section>', dom, re.S)
        by_number = {int(n): body for n, body in sections}
        self.assertIn("CAFFE ESPRESSO", by_number[1])
        self.assertIn("DOC.N. 0001-0001", by_number[1])
        self.assertIn("PRENOTAZIONE 777", by_number[2])
        self.assertIn('<img src="/barcodes/', by_number[2])
        self.assertIn("Chiusura Giornaliera", by_number[3])
        # The title of print size 2 is a tall line.
        self.assertRegex(by_number[2], r'<div class="line tall"><span>\s*PRENOTAZIONE 777</span>')
        display = re.search(r'<div id="display"[^>]*>(.*?)</div>', dom, re.S).group(1)
        self.assertEqual(display.split("\n"), ["GRAZIE".ljust(20), "ARRIVEDERCI".rjust(20)])
        self.assertRegex(dom, r'<div id="drawer" class="open">drawer open</div>')

    def test_the_qr_code_of_the_document_picture_decodes_to_its_value(self):
        state = json.loads(self.sim.get("/state.json"))
        number = next(d["number"] for d in state["documents"] if d["kind"] == "non-fiscal")
        picture = ARTEFACTS / f"document-{number}.png"
        picture.write_bytes(self.sim.get(f"/documents/{number}.png"))
        decoded = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", str(picture)],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(decoded.returncode, 0, decoded.stderr)
        self.assertEqual(decoded.stdout.strip(), QR_VALUE)

    def test_the_screenshot_is_kept(self):
        shot = ARTEFACTS / "page.png"
        shot.unlink(missing_ok=True)
        self.page_dom(["Document 3"])  # the page is complete before it is pictured
        run = browser("--window-size=900,2400", f"--screenshot={shot}", self.sim.web)
        self.assertTrue(shot.exists(), run.stderr)
        self.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        # The QR code is on the screen too, as the browser drew it.
        decoded = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", str(shot)],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(decoded.stdout.strip(), QR_VALUE, decoded.stderr)


if __name__ == "__main__":
    why = browser_starts()
    if why:
        print(f"SKIP: the web page test needs a headless browser: {why}")
        sys.exit(SKIPPED)
    result = unittest.main(exit=False, verbosity=2).result
    print(f"artefacts: {ARTEFACTS}")
    sys.exit(0 if result.wasSuccessful() else 1)
