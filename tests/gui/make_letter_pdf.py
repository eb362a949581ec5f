#!/usr/bin/python3
"""Writes a letter of two pages as a PDF: each page a red square under a
line of text that names the page, the second page's square lower.

    make_letter_pdf.py FILE
"""
import sys

objects = [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", b""]
kids = []
for page in (1, 2):
    content = b"1 0 0 rg 72 %d 200 120 re f 0 g BT /F1 24 Tf 72 720 Td (Page %d of the letter) Tj ET" % (
        560 - 40 * (page - 1), page)
    objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 1 0 R >> >>"
                   b" /Contents %d 0 R >>" % len(objects))
    kids.append(len(objects))
objects[1] = b"<< /Type /Pages /Kids [%s] /Count 2 >>" % b" ".join(b"%d 0 R" % k for k in kids)
objects.append(b"<< /Type /Catalog /Pages 2 0 R >>")
out, offsets = b"%PDF-1.4\n", []
for i, o in enumerate(objects):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, o)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, len(objects), xref)
with open(sys.argv[1], "wb") as f:
    f.write(out)
