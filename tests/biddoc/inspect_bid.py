"""Reads a generated bid document with python-docx and prints what the tests
check as JSON: sections, body paragraphs with their heading levels, tables,
the table of contents and the parts the document carries."""
import json
import re
import sys

import docx
from docx.oxml.ns import qn

doc = docx.Document(sys.argv[1])
body = doc.element.body
styles = {s.style_id: s for s in doc.styles}


def heading_level(p):
    ppr = p.find(qn('w:pPr'))
    sid = None
    if ppr is not None:
        ps = ppr.find(qn('w:pStyle'))
        if ps is not None:
            sid = ps.get(qn('w:val'))
    style = styles.get(sid) if sid else None
    name = style.name.lower() if style is not None and style.name else ''
    m = re.match(r'heading (\d)$', name)
    return int(m.group(1)) if m else 0


def text_of(el):
    return ''.join(t.text or '' for t in el.iter(qn('w:t')))


def look(p):
    ppr = p.find(qn('w:pPr'))
    jc = ppr.find(qn('w:jc')) if ppr is not None else None
    result = {'jc': jc.get(qn('w:val')) if jc is not None else None, 'sz': None, 'color': None}
    spacing = ppr.find(qn('w:spacing')) if ppr is not None else None
    ind = ppr.find(qn('w:ind')) if ppr is not None else None
    result['line'] = spacing.get(qn('w:line')) if spacing is not None else None
    result['lineRule'] = spacing.get(qn('w:lineRule')) if spacing is not None else None
    result['firstLine'] = ind.get(qn('w:firstLine')) if ind is not None else None
    result['eastAsia'] = None
    for r in p.iter(qn('w:r')):
        if not text_of(r):
            continue
        rpr = r.find(qn('w:rPr'))
        if rpr is not None:
            sz = rpr.find(qn('w:sz'))
            color = rpr.find(qn('w:color'))
            result['sz'] = int(sz.get(qn('w:val'))) if sz is not None else None
            result['color'] = color.get(qn('w:val')) if color is not None else None
            fonts = rpr.find(qn('w:rFonts'))
            result['eastAsia'] = fonts.get(qn('w:eastAsia')) if fonts is not None else None
        break
    return result


def sect_info(sp):
    pg = sp.find(qn('w:pgNumType'))
    sz = sp.find(qn('w:pgSz'))
    typ = sp.find(qn('w:type'))
    refs = [r.get(qn('w:type')) for r in sp.findall(qn('w:footerReference'))]
    return {
        'start': int(pg.get(qn('w:start'))) if pg is not None and pg.get(qn('w:start')) else None,
        'orient': (sz.get(qn('w:orient')) if sz is not None else None) or 'portrait',
        'type': typ.get(qn('w:val')) if typ is not None else 'nextPage',
        'footers': refs,
    }


sections = []
items = []
section = 1
for el in body:
    tag = el.tag
    if tag == qn('w:p'):
        items.append({'kind': 'p', 'section': section, 'level': heading_level(el), 'text': text_of(el),
                      'pictures': len(el.findall('.//' + qn('w:drawing'))), 'look': look(el)})
        ppr = el.find(qn('w:pPr'))
        sp = ppr.find(qn('w:sectPr')) if ppr is not None else None
        if sp is not None:
            sections.append(sect_info(sp))
            section += 1
    elif tag == qn('w:tbl'):
        rows = []
        for tr in el.findall(qn('w:tr')):
            cells = []
            for tc in tr.findall(qn('w:tc')):
                tcpr = tc.find(qn('w:tcPr'))
                span = 1
                vm = None
                if tcpr is not None:
                    gs = tcpr.find(qn('w:gridSpan'))
                    if gs is not None:
                        span = int(gs.get(qn('w:val')))
                    v = tcpr.find(qn('w:vMerge'))
                    if v is not None:
                        vm = v.get(qn('w:val')) or 'continue'
                cells.append({'text': text_of(tc), 'span': span, 'vmerge': vm})
            rows.append(cells)
        widths = [int(g.get(qn('w:w'))) for g in el.find(qn('w:tblGrid')).findall(qn('w:gridCol'))]
        items.append({'kind': 'table', 'section': section, 'rows': rows, 'widths': widths})
    elif tag == qn('w:sdt'):
        instr = ''.join(i.text or '' for i in el.iter(qn('w:instrText')))
        entries = []
        for p in el.iter(qn('w:p')):
            t = text_of(p)
            if t:
                entries.append(t)
        items.append({'kind': 'sdt', 'section': section, 'instr': instr, 'entries': entries})
    elif tag == qn('w:sectPr'):
        sections.append(sect_info(el))

rels = [r.reltype.rsplit('/', 1)[-1] for r in doc.part.rels.values()]
footers = []
for s in doc.sections:
    f = s.footer
    footers.append({'linked': f.is_linked_to_previous,
                    'text': ''.join(t.text or '' for t in f._element.iter(qn('w:t'))),
                    'page': any('PAGE' in (i.text or '') for i in f._element.iter(qn('w:instrText')))
                    or any('PAGE' in (fs.get(qn('w:instr')) or '') for fs in f._element.iter(qn('w:fldSimple')))})
print(json.dumps({'sections': sections, 'items': items, 'rels': rels, 'footers': footers}, ensure_ascii=False))
