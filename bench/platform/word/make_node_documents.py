# Writes COUNT typical node documents of a bid library with python-docx:
# 2 to 20 pages of Chinese text each, headings, a numbered list, tables,
# pictures in about a third of them, a header and a footer.
#   /usr/bin/python3 make_node_documents.py OUTDIR [COUNT]
import os, random, struct, sys, zlib

import docx
from docx.shared import Cm

out = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
os.makedirs(out, exist_ok=True)
rng = random.Random(20240601)

WORDS = ('施工组织设计', '混凝土浇筑', '钢筋绑扎', '模板支设', '质量检验', '安全文明施工', '进度计划', '现场临时用水',
         '临时用电', '机械设备', '劳动力安排', '项目经理部', '技术交底', '隐蔽工程验收', '土方开挖', '基础垫层',
         '防水工程', '脚手架搭设', '冬雨季施工措施', '环境保护', '成品保护', '材料进场检验')


def sentence():
    return '，'.join(rng.choice(WORDS) for _ in range(rng.randint(4, 9))) + '。'


def paragraph():
    return ''.join(sentence() for _ in range(rng.randint(2, 4)))


def picture(path, size):
    # Noise does not compress: a picture of realistic weight.
    raw = b''.join(b'\x00' + rng.randbytes(size * 3) for _ in range(size))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 1)) + chunk(b'IEND', b''))


pictures_dir = os.path.join(out, 'pictures')
os.makedirs(pictures_dir, exist_ok=True)

for n in range(count):
    d = docx.Document()
    s = d.sections[0]
    s.header.paragraphs[0].text = f'第{n + 1}部分 施工方案'
    s.footer.paragraphs[0].text = f'节点文档 {n + 1}'
    pages = rng.randint(2, 20)
    d.add_heading(f'{n + 1}. {rng.choice(WORDS)}', 1)
    for page in range(pages):
        if page % 3 == 1:
            d.add_heading(f'{n + 1}.{page} {rng.choice(WORDS)}', 2)
        for _ in range(7):
            d.add_paragraph(paragraph())
        if page % 4 == 2:
            for _ in range(3):
                d.add_paragraph(sentence(), style='List Number')
        if page % 5 == 3:
            t = d.add_table(rows=4, cols=4)
            t.style = 'Table Grid'
            for row in t.rows:
                for cell in row.cells:
                    cell.text = rng.choice(WORDS)
        if n % 3 == 0 and page % 6 == 0:
            # Site photographs: each document its own.
            p = os.path.join(pictures_dir, f'node{n + 1:03d}-{page}.png')
            picture(p, rng.choice((160, 200, 240)))
            d.add_picture(p, width=Cm(8))
    d.save(os.path.join(out, f'node{n + 1:03d}.docx'))
