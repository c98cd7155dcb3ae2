#!/usr/bin/python3
"""Prints what python-docx reads from a document as JSON: the body's
paragraph texts and every table's cell texts (rows of columns)."""
import json
import sys

import docx

d = docx.Document(sys.argv[1])
out = {
    'paragraphs': [p.text for p in d.paragraphs],
    'tables': [[[c.text for c in row.cells] for row in t.rows] for t in d.tables],
    'landscape': bool(d.sections[0].page_width > d.sections[0].page_height),
}
json.dump(out, sys.stdout, ensure_ascii=False)
