"""The text of a form or tool-bar template (.qnft, .qntb) as the template compiler reads it, for the
generators that write templates from tables: one box per call, indented by its nesting.
"""


class TemplateText:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def line(self, text):
        self.lines.append("  " * self.depth + text)

    def box(self, cls, bid, x0, y0, x1, y1, **props):
        """A box of class cls; bid None or 0 gives a box without an ID. Texts are quoted, Attrs
        and Attrs2 written in hexadecimal, other values as whole numbers."""
        self.line("class " + cls)
        self.depth += 1
        if bid:
            self.line("ID %d" % bid)
        self.line("Bounds %d %d %d %d" % (x0, y0, x1, y1))
        for key, value in props.items():
            if isinstance(value, str):
                self.line('%s "%s"' % (key, value))
            elif key in ("Attrs", "Attrs2"):
                self.line("%s 0x%x" % (key, value))
            else:
                self.line("%s %d" % (key, value))
        self.depth -= 1

    def begin_form(self, fid, width, height, title):
        """A form template's head: its id, and the pane box that holds the form's boxes."""
        self.line("template QNft %d" % fid)
        self.line("version 2")
        self.box("CPaneBox", None, 0, 0, width, height, Attrs=0x880, FormVersion=3, codepage=10000, title=title)
        self.line("version 2")
        self.open()

    def end(self):
        """Closes the pane box and the template."""
        self.close()
        self.line("end")

    def open(self):
        self.line("{")
        self.depth += 1

    def close(self):
        self.depth -= 1
        self.line("}")

    def text(self):
        return "\n".join(self.lines) + "\n"
