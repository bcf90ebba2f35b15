"""The exceptions of the client."""


class QxrpError(Exception):
    """Base of every error this package raises."""


class LibraryNotFoundError(QxrpError, OSError):
    """The driver library could not be loaded; the message names every place that was tried."""


class AnswerFormatError(QxrpError):
    """An answer text that is not the sequence of XML elements the library writes."""

    def __init__(self, message, raw):
        super().__init__(message)
        self.raw = raw


# The beginnings of the texts with which the library says that the printer may have carried out
# what was asked (printed the receipt or report, charged the card) without confirming it.
_IN_DOUBT = ("The printer did not confirm ", "The printer has not yet said whether it registered ")


class PrinterError(QxrpError):
    """A call that the library answered with an error.

    export        the exported function ("PRINTFR")
    error_text    the library's error text, as it wrote it
    log_file_name the device log that tells more (empty when no printer was reached)
    answer        the parsed answer (its other fields as the library filled them)
    in_doubt      True when the printer may have done it all the same (printed the document,
                  charged the card): check the printer before asking again. False: it was not done.
    """

    def __init__(self, export, error_text, log_file_name="", answer=None):
        message = f"{export}: {error_text}" if error_text else f"{export} failed"
        if log_file_name:
            message += f" (log: {log_file_name})"
        super().__init__(message)
        self.export = export
        self.error_text = error_text
        self.log_file_name = log_file_name
        self.answer = answer

    @property
    def in_doubt(self):
        return self.error_text.startswith(_IN_DOUBT)
