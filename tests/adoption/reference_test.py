"""Every example request of docs/reference/ and of examples/ on the printer simulator.

The pages show a request and the answer the library gives: each request runs on a fresh
simulator (its clock held at 2025-03-05 09:00, so the dates of the answers are fixed) after an
OPEN of examples/open.xml, and the answer must be the one shown. Two things vary from one run
to the next and are compared in a normal form: the directory of the log file and the date in its
name (<LogFileName>.../LogFiles/FiscalPrinter/QXRP_EPSFPNAT_20_till01_<date>.log) and the handle,
which the pages write as 1. Line ends are compared as LF (the library writes CR LF). The
dates of the X and Z report answers come from the computer's clock, which the simulator does not
hold: they are compared as a date-time of any value.

The examples must succeed on the simulator, except the few listed in EXPECTED with the error
they meet here (a companion library, a web server or a folder that this machine does not have).
"""

import os
import pathlib
import re
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ.get("QX_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE / "python"))
sys.path.insert(0, str(SOURCE / "python" / "tests"))
import qxrp  # noqa: E402
from simulator import Simulator  # noqa: E402
from schema_test import BLOCK, exports_of  # noqa: E402

CLOCK = ("--quiet", "--set", "clock=2025-03-05 09:00", "--set", "clock_frozen=true")

# example file -> (export, the start of the error text it answers here): companion libraries
# this machine lacks, and documents the simulator's journal does not hold.
EXPECTED = {
    "open_processor.xml": ("OPEN", "Unable to load library "),
    "open_rtserver.xml": ("OPEN", "Unable to load library "),
    "receipt_reference.xml": ("REPRINTFR", "DATI INESISTENTI"),
    "reprint_invoice.xml": ("REPRINTFR", "DATI INESISTENTI"),
    "ej_files_request.xml": ("GETEJFILES", "The RT data files could not be read from the printer's web server ("),
}
# Printed, with the step that failed after it said: the examples' web server is not there.
PRINTED_BUT = {
    name: ("PRINTZR", "The Z report was printed, but a later step failed: The counters could not be read "
                      "from the printer's web server (")
    for name in ("z_report.xml", "z_report_web_digest.xml")
}
# The examples' printer web server (192.168.1.50) is replaced by a port where nothing listens.
NO_WEB_SERVER = "http://127.0.0.1:1"
SALE = (SOURCE / "examples" / "sale.xml").read_text(encoding="utf-8")
OPEN = (SOURCE / "examples" / "open.xml").read_text(encoding="utf-8").replace("http://192.168.1.50", NO_WEB_SERVER)


# Answer elements whose date-time is the computer's, not the printer's.
COMPUTER_CLOCK = re.compile(r"<(XReportDateTime|ZReportDateTime)>\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d</\1>")


def normal(answer, handle):
    answer = answer.replace("\r\n", "\n").strip("\n")
    answer = COMPUTER_CLOCK.sub(r"<\1><date-time></\1>", answer)
    answer = re.sub(r"<LogFileName>[^<]*(LogFiles/FiscalPrinter/[^<]*?)_\d{8}\.log</LogFileName>",
                    r"<LogFileName>.../\1_<date>.log</LogFileName>", answer)
    return answer.replace(f"<Handle>{handle}</Handle>", "<Handle>1</Handle>")


def with_handle(text, handle):
    return re.sub(r"<Handle>[^<]*</Handle>", f"<Handle>{handle}</Handle>", text)


class OnTheSimulator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.library = qxrp.Library()

    def session(self, simulator):
        """OPEN on the simulator's pseudo-terminal (COM1); returns the handle."""
        os.environ["QX_COM1"] = simulator.device
        opened = self.library.call("OPEN", OPEN)
        self.assertEqual(opened.result, 0, opened.error_text)
        return int(re.search(r"<Handle>(\d+)</Handle>", opened.output).group(1))

    def test_the_examples_of_the_reference_pages(self):
        pages = sorted((SOURCE / "docs" / "reference").glob("*.md"))
        self.assertTrue(pages)
        for page in pages:
            blocks = BLOCK.findall(page.read_text(encoding="utf-8"))
            requests = [(export, text) for _, kind, export, text in blocks if kind == "request"]
            answers = [text for _, kind, _, text in blocks if kind == "answer"]
            if page.name != "index.md":
                self.assertTrue(requests, f"{page.name} shows no example")
            self.assertEqual(len(requests), len(answers), f"{page.name}: a request without its answer")
            if not requests:
                continue
            with Simulator(*CLOCK) as simulator:
                handle = self.session(simulator)
                for (export, request), shown in zip(requests, answers):
                    with self.subTest(page=page.name, export=export):
                        if export == "VERSION":
                            got = self.library.version(request.strip())
                        else:
                            got = self.library.call(export, with_handle(request, handle)).output
                        self.assertEqual(normal(got, handle), normal(shown, handle))
                self.library.call("CLOSE", f"<Request><Handle>{handle}</Handle></Request>")

    def test_the_examples_folder(self):
        with tempfile.TemporaryDirectory() as folder:
            for path in sorted((SOURCE / "examples").glob("*.xml")):
                text = path.read_text(encoding="utf-8")
                with self.subTest(example=path.name), Simulator(*CLOCK) as simulator:
                    exports = exports_of(text)
                    text = text.replace("/var/lib/pos/rtfiles", folder)
                    text = text.replace("<Address>192.168.1.50</Address>", "<Address>127.0.0.1</Address>")
                    text = text.replace("<Port>9100</Port>", f"<Port>{simulator.port}</Port>")
                    text = text.replace("http://192.168.1.50", NO_WEB_SERVER)
                    handle = None if exports == ["OPEN"] else self.session(simulator)
                    if "REPRINTFR" in exports:  # something to print again
                        self.assertEqual(self.library.call("PRINTFR", with_handle(SALE, handle)).result, 0)
                    for export in exports:
                        answer = self.library.call(export, with_handle(text, handle) if handle else text)
                        if export == "OPEN" and answer.result == 0:
                            handle = int(re.search(r"<Handle>(\d+)</Handle>", answer.output).group(1))
                        if path.name in EXPECTED and EXPECTED[path.name][0] == export:
                            self.assertTrue(answer.error_text.startswith(EXPECTED[path.name][1]), answer.error_text)
                            self.assertNotEqual(answer.result, 0)
                        elif path.name in PRINTED_BUT and PRINTED_BUT[path.name][0] == export:
                            self.assertEqual(answer.result, 0, answer.error_text)
                            self.assertTrue(answer.error_text.startswith(PRINTED_BUT[path.name][1]), answer.error_text)
                            self.assertIn("<Error>False</Error>", answer.output)
                        else:
                            self.assertEqual((answer.result, answer.error_text), (0, ""), export)
                            self.assertIn("<Error>False</Error>", answer.output)
                    if handle and "CLOSE" not in exports:
                        self.library.call("CLOSE", f"<Request><Handle>{handle}</Handle></Request>")


if __name__ == "__main__":
    unittest.main()
