#!/usr/bin/python3
"""Builds the data the import tests and a hand run use, into OUTDIR:

  cost.db     a cost database of the cost-estimation program (SQLite; the
              program reaches it through the SQLite ODBC driver)
  pm.db       a project-management database with its chart pictures in charts/
  odbc.ini    a user data source "Proj" for pm.db
  old/        an earlier-version bid project: 投标项目.Bid and its marked documents
  folder/     a folder tree of documents for "挂接目录结构和文件..."

Usage: make_import_data.py OUTDIR
"""
import os
import sqlite3
import struct
import sys
import zlib

import docx


def docx_bytes(title, lines):
    d = docx.Document()
    d.add_heading(title, level=1)
    for line in lines:
        d.add_paragraph(line)
    import io
    buf = io.BytesIO()
    d.save(buf)
    return buf.getvalue()


def png_bytes(width, height, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def bmp_bytes(width, height, rgb):
    row = bytes(rgb[::-1]) * width
    row += b'\x00' * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


# --- the cost database ----------------------------------------------------------

MATERIALS = [
    ('1', '人工', '工日', 49.20), ('2', '机械工', '工日', 49.20), ('101', '原木', 'm3', 1120.00),
    ('102', '锯材', 'm3', 1350.00), ('111', '光圆钢筋', 't', 3650.00), ('112', '带肋钢筋', 't', 3720.00),
    ('182', '型钢', 't', 3900.00), ('183', '钢板', 't', 4100.00), ('231', '电焊条', 'kg', 6.50),
    ('272', '组合钢模板', 't', 5300.00), ('651', '铁件', 'kg', 5.20), ('656', '铁钉', 'kg', 6.10),
    ('832', '32.5级水泥', 't', 320.00), ('833', '42.5级水泥', 't', 360.00), ('851', '石油沥青', 't', 3800.00),
    ('866', '水', 'm3', 0.50), ('899', '中（粗）砂', 'm3', 60.00), ('902', '砂砾', 'm3', 35.00),
    ('931', '片石', 'm3', 45.00), ('952', '碎石(4cm)', 'm3', 55.00), ('958', '碎石', 'm3', 52.00),
    ('961', '块石', 'm3', 58.00), ('996', '其他材料费', '元', 1.00), ('1003', '75kW以内履带式推土机', '台班', 620.35),
    ('1035', '1.0m3以内履带式单斗挖掘机', '台班', 780.12), ('1048', '2.0m3以内轮胎式装载机', '台班', 702.44),
    ('1075', '12～15t光轮压路机', '台班', 390.10), ('1078', '20t以内振动压路机', '台班', 920.77),
    ('1272', '250L以内强制式混凝土搅拌机', '台班', 115.42), ('1384', '6t以内载货汽车', '台班', 330.19),
    ('1387', '10t以内载货汽车', '台班', 480.55), ('1405', '8t以内自卸汽车', '台班', 460.72),
    ('1451', '12t以内汽车式起重机', '台班', 810.30), ('1499', '32kV·A以内交流电弧焊机', '台班', 97.33),
    ('1998', '小型机具使用费', '元', 1.00), ('1999', '基价', '元', 1.00),
]


BD04_3H_COLUMNS = ('SubItemName', 'JAValue', 'ItemName', 'Unit', 'Value', 'CodeText', 'ZJFL', 'XCFL', 'JJFL',
                   'ZJValue', 'XCValue', 'JJValue', 'ZBValue', 'LRValue', 'SJValue', 'JADJ')
KEY_RESOURCES = {'1', '111', '832', '833', '952', '1075'}


def make_cost_db(path):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    c = db.cursor()
    c.executescript('''
    CREATE TABLE Project (PId INTEGER PRIMARY KEY, pType INTEGER, FileNo TEXT, Name TEXT, BZName TEXT,
      FHName TEXT, UserName TEXT, FZName TEXT, LastDate TEXT);
    CREATE TABLE Proj_File (PID INTEGER, FID INTEGER);
    CREATE TABLE FileName (FID INTEGER PRIMARY KEY, FType INTEGER, Name TEXT);
    CREATE TABLE List_DEDJ (Code TEXT, Name TEXT, Unit TEXT, DJValue REAL, isKey BOOLEAN);
    CREATE TABLE GYBB07 (FID INTEGER, RowNo INTEGER, Code TEXT, Value REAL, Note TEXT);
    CREATE TABLE GYBB02H (FID INTEGER, PageNo INTEGER, HX1 TEXT, HX2 TEXT, HX3 TEXT, HX4 TEXT, HX5 TEXT,
      HX6 TEXT, HX7 TEXT, HX8 TEXT);
    CREATE TABLE GYBB02 (FID INTEGER, Position INTEGER, RCJCode TEXT, SLValue REAL, SLValue_FZ REAL,
      SLValue_QT REAL, SHRate REAL, SLValue_SH REAL);
    CREATE TABLE GYBB02F (FID INTEGER, PageNo INTEGER, RCJCode TEXT, X1 REAL, X2 REAL, X3 REAL, X4 REAL,
      X5 REAL, X6 REAL, X7 REAL, X8 REAL);
    CREATE TABLE BD01 (FID INTEGER, XNo INTEGER, Name TEXT, JEValue REAL);
    CREATE TABLE List (FID INTEGER, XNo INTEGER, WBS TEXT, PageNo INTEGER, Shared BOOLEAN, Class INTEGER,
      StrMe TEXT, IntMe INTEGER, Name TEXT, Unit TEXT, SLValue1 REAL, JADJ REAL, JEValue REAL,
      PageBreak BOOLEAN, lngSort INTEGER, Parent TEXT, isTemp BOOLEAN);
    CREATE TABLE SubList_SLDJ (FID INTEGER, WBS TEXT, ItemCount INTEGER, Name TEXT, SLValue REAL,
      DJValue REAL, JEValue REAL);
    CREATE TABLE Propertys (FID INTEGER, Row INTEGER, PValue TEXT);
    CREATE TABLE BD04_4H (FID INTEGER, WBS TEXT, FXCount INTEGER, DECount INTEGER, CodeText TEXT, Name TEXT,
      Unit TEXT, Value REAL, RGValue REAL, CLValue REAL, JXValue REAL, RCJ999 REAL, QTGC REAL,
      JAValue REAL, JADJ REAL, DE999 REAL, ZJDE REAL, ZJRCJ REAL, ZJValue REAL, XCValue REAL, JJValue REAL,
      ZBValue REAL, LRValue REAL, SJValue REAL);
    CREATE TABLE BD04_4 (FID INTEGER, WBS TEXT, RCJCode INTEGER, IsKey BOOLEAN, SLValue REAL, DJValue REAL,
      JEValue REAL);
    CREATE TABLE BD04_3F (FID INTEGER, WBS TEXT, PageNo INTEGER, RCJCode INTEGER,
      DEValue1 REAL, SLValue1 REAL, JEValue1 REAL, DEValue2 REAL, SLValue2 REAL, JEValue2 REAL,
      DEValue3 REAL, SLValue3 REAL, JEValue3 REAL, DEValue4 REAL, SLValue4 REAL, JEValue4 REAL);
    CREATE TABLE RCJList_08 (FID INTEGER, WBS TEXT, RCJCode TEXT, SLValue REAL);
    ''')
    # Pages of the 08 analyses: four sub-items side by side, with their fees.
    c.execute('CREATE TABLE BD04_3H (FID INTEGER, WBS TEXT, FXCount INTEGER, PageNo INTEGER, CodeText TEXT, Name TEXT, '
              'Unit TEXT, Value REAL, JADJ REAL' + ''.join(
                  ', %s%d %s' % (col, i, 'TEXT' if col in ('SubItemName', 'ItemName', 'Unit', 'CodeText') else 'REAL')
                  for col in BD04_3H_COLUMNS for i in range(1, 5)) + ')')
    c.executemany('INSERT INTO Project VALUES (?,?,?,?,?,?,?,?,?)', [
        (1, 0, 'GL-2006-017', 'G210国道改建工程', '王建平', '李明', 'admin', '赵志强', '2006-08-15'),
        (2, 0, 'GL-2006-023', '城北连接线工程', '陈芳', '周涛', 'admin', '赵志强', '2006-09-02'),
        (3, 1, 'GL-2006-099', '估算文件（不列出）', '陈芳', '周涛', 'admin', '赵志强', '2006-09-03'),
    ])
    c.executemany('INSERT INTO FileName VALUES (?,?,?)', [
        (1, 12, '第一合同段 K0+000～K8+500'), (2, 12, '第二合同段 K8+500～K15+200'),
        (3, 13, '青龙河大桥独立标'), (4, 12, '连接线路基合同段'),
    ])
    c.executemany('INSERT INTO Proj_File VALUES (?,?)', [(1, 1), (1, 2), (1, 3), (2, 4)])
    c.executemany('INSERT INTO List_DEDJ VALUES (?,?,?,?,?)',
                  [(code, name, unit, price, 1 if code in KEY_RESOURCES else 0) for code, name, unit, price in MATERIALS])

    # 【07】: 45 resources for section 1 (two pages with R = 21), 3 for section 2.
    rows = []
    for i in range(45):
        code, name, unit, price = MATERIALS[i % len(MATERIALS)]
        rows.append((1, i + 1, code, price + (i // len(MATERIALS)) * 0.01, '' if i % 5 else '信息价'))
    for i in range(3):
        code, name, unit, price = MATERIALS[i]
        rows.append((2, i + 1, code, price, ''))
    c.executemany('INSERT INTO GYBB07 VALUES (?,?,?,?,?)', rows)

    # 【02】: two pages of headings, quantities with zeros that stay empty.
    c.executemany('INSERT INTO GYBB02H VALUES (?,?,?,?,?,?,?,?,?,?)', [
        (1, 1, '路基土石方', '排水工程', '防护工程', '路面工程', '', '', '', ''),
        (1, 2, '桥梁涵洞', '交通工程', '', '', '', '', '', ''),
    ])
    for page, codes in ((1, MATERIALS[:6]), (2, MATERIALS[6:9])):
        for pos, (code, name, unit, price) in enumerate(codes):
            q = [round(10 * (pos + 1) * (k + 1) * 1.5, 2) if (pos + k) % 4 else 0 for k in range(8)]
            c.execute('INSERT INTO GYBB02F VALUES (?,?,?,?,?,?,?,?,?,?,?)', (1, page, code, *q))
            if page == 1:
                c.execute('INSERT INTO GYBB02 VALUES (?,?,?,?,?,?,?,?)',
                          (1, pos + 1, code, sum(q), 0 if pos % 2 else 12.5, 3.2, 1.5, 0 if pos == 1 else 4.25))
    for pos, (code, name, unit, price) in enumerate(MATERIALS[6:9]):
        c.execute('INSERT INTO GYBB02 VALUES (?,?,?,?,?,?,?,?)', (1, 7 + pos, code, 100.0 + pos, 0, 0, 1.0, 0))

    # 工程量清单: chapters 100, 200, 300 with bill items over pages.
    chapters = [(100, '总则', 1536200.00), (200, '路基', 12894350.00), (300, '路面', 20417833.00)]
    c.executemany('INSERT INTO BD01 VALUES (1,?,?,?)', chapters)
    sort = 0
    for chapter, (xno, cname, total) in enumerate(chapters):
        for k in range(12):
            sort += 1
            c.execute('INSERT INTO List VALUES (1,?,?,?,0,3,?,?,?,?,?,?,?,0,?,?,0)',
                      (xno, '1.%d.%d' % (xno // 100, k + 1), 1 + 2 * chapter + k // 8, '%d-%d' % (xno + 2, k + 1), sort,
                       '%s细目%d' % (cname, k + 1), 'm3', 1250.5 * (k + 1), 35.6 + k, 44518.0 * (k + 1), sort, '1'))
    # 计日工: summary rows and unit-price tables.
    for i, (name, je) in enumerate([('劳务', 38500.00), ('材料', 64200.00), ('施工机械', 91750.00)]):
        sort += 1
        c.execute('INSERT INTO List VALUES (1,0,?,0,0,1,?,?,?,?,0,0,?,0,?,?,0)',
                  ('2.%d' % (i + 1), str(i + 1), i + 1, name, '', je, sort, '2'))
    for w, items in (('2.1', ['普工', '技工', '电焊工']), ('2.2', ['水泥', '钢筋', '砂']), ('2.3', ['装载机', '自卸汽车'])):
        for k, name in enumerate(items):
            c.execute('INSERT INTO SubList_SLDJ VALUES (1,?,?,?,?,?,?)', (w, k + 1, name, 100.0 * (k + 1), 55.5 + k, 5550.0 * (k + 1)))
    c.executemany('INSERT INTO Propertys VALUES (1,?,?)', [(17, '劳务小计'), (18, '材料小计'), (19, '施工机械小计')])
    # 专项暂定金额.
    for k, (name, je) in enumerate([('安全生产费', 500000.0), ('环境保护费', 250000.0), ('暂定工程', 1234567.0)]):
        sort += 1
        c.execute('INSERT INTO List VALUES (1,0,?,0,0,3,?,0,?,?,0,0,?,0,?,?,1)',
                  ('9.%d' % (k + 1), '%d-%d' % (100 + k, 1), name, '总额', je, sort, '9'))
    # Unit-price analyses: four bill items with their quotas (03 forms), the
    # resources of each item (08 forms; item 2 has more key resources than
    # the 4-3 form has rows, item 4 none), and the section's fee rates in
    # Propertys rows 1-6 (4-6).
    prices = {code: price for code, name, unit, price in MATERIALS}
    rates = [2.35, 4.10, 3.62, 0.50, 4.00, 3.41]
    c.executemany('INSERT INTO Propertys VALUES (1,?,?)', [(k + 1, '%.2f' % r) for k, r in enumerate(rates)])
    resources = {
        1: [('1', 1, 45.0), ('832', 1, 12.0), ('952', 1, 30.5), ('1075', 1, 1.8), ('231', 0, 3.0), ('866', 0, 20.0),
            ('996', 0, 150.0), ('1405', 0, 2.5), ('1998', 0, 80.0)],
        2: [('1', 1, 60.0), ('2', 1, 12.0), ('111', 1, 0.8), ('112', 1, 1.1), ('832', 1, 9.0), ('833', 1, 6.5),
            ('899', 1, 15.0), ('952', 1, 22.0), ('1035', 1, 2.2), ('1075', 1, 3.0), ('656', 0, 4.0), ('996', 0, 120.0),
            ('1998', 0, 60.0)],
        3: [('1', 1, 20.0), ('958', 1, 40.0), ('996', 0, 35.0)],
        4: [],
    }
    for fx in range(1, 5):
        wbs = '1.2.%d' % fx
        value = 1000.0 * fx
        cost = {'rg': 0.0, 'cl': 0.0, 'jx': 0.0}
        for code, key, sl in resources[fx]:
            je = round(sl * prices[code], 2)
            cost['rg' if int(code) < 100 else 'cl' if int(code) < 1000 else 'jx'] += je
            c.execute('INSERT INTO BD04_4 VALUES (1,?,?,?,?,?,?)', (wbs, int(code), key, sl, prices[code], je))
        zjrcj = round(cost['rg'] + cost['cl'] + cost['jx'], 2)
        zjde = round(zjrcj * 0.96, 2)
        if resources[fx]:
            # The quota's base-price line: no resource, left out of every list.
            c.execute('INSERT INTO BD04_4 VALUES (1,?,999,0,1,?,?)', (wbs, zjde, zjde))
        zj, xc = round(zjde * rates[0] / 100, 2), round(zjde * rates[1] / 100, 2)
        direct = zjrcj + zj + xc
        jj, zb = round(direct * rates[2] / 100, 2), round(direct * rates[3] / 100, 2)
        lr = round((direct + jj) * rates[4] / 100, 2)
        sj = round((direct + jj + zb + lr) * rates[5] / 100, 2)
        share = 150.0 * fx if resources[fx] else 0
        ja = round(direct + jj + zb + lr + sj + share, 2)
        qtgc = 12.34 * fx if resources[fx] else 0
        jadj = round((ja + qtgc) / value, 2)
        c.execute('INSERT INTO BD04_4H (FID, WBS, FXCount, DECount, CodeText, Name, Unit, Value, RGValue, CLValue, JXValue, '
                  'RCJ999, QTGC, JAValue, JADJ, DE999, ZJDE, ZJRCJ, ZJValue, XCValue, JJValue, ZBValue, LRValue, SJValue) '
                  'VALUES (1,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)',
                  (wbs, fx, '20%d-1' % fx, '挖方细目%d' % fx, 'm3', value, round(cost['rg'], 2), round(cost['cl'], 2),
                   round(cost['jx'], 2), share, qtgc, ja, jadj, zjde, zjde, zjrcj, zj, xc, jj, zb, lr, sj))
        for de in range(1, 3):
            c.execute('INSERT INTO BD04_4H (FID, WBS, FXCount, DECount, CodeText, Name, Unit, Value, RGValue, CLValue, '
                      'JXValue, RCJ999, QTGC, JAValue, JADJ) VALUES (1,?,?,?,?,?,?,?,?,?,?,?,?,?,?)',
                      (wbs, fx, de, '1-1-%d-%d' % (fx, de), '定额%d-%d' % (fx, de), '1000m3', 0.5 * de,
                       1050.0, 175.0, 3400.0, 60.0, 0, 4685.0, 0))
    # 【标表4-5】 and 【标表4-3】: each item's sub-items, four a page; item 2 takes
    # two pages. Page numbers start again for each item.
    columns = ['FID', 'WBS', 'FXCount', 'PageNo', 'CodeText', 'Name', 'Unit', 'Value', 'JADJ'] + [
        '%s%d' % (col, i) for col in BD04_3H_COLUMNS for i in range(1, 5)]
    for fx in range(1, 4):
        wbs = '1.2.%d' % fx
        for page in range(1, 3 if fx == 2 else 2):
            names = ['挖土方', '装车', '运输', '摊铺'] if page == 1 else ['压实', '', '', '']
            values = [1200.5 * fx, 310.25, 0, 88.0] if page == 1 else [640.0, 0, 0, 0]
            row = {'FID': 1, 'WBS': wbs, 'FXCount': fx, 'PageNo': page, 'CodeText': '20%d-1' % fx,
                   'Name': '挖方细目%d' % fx, 'Unit': 'm3', 'Value': 1000.0 * fx, 'JADJ': 10.25 * fx}
            amounts = []
            for i in range(4):
                n = i + 1
                row['SubItemName%d' % n] = names[i]
                row['JAValue%d' % n] = values[i]
                if not names[i]:
                    amounts.append(0)
                    continue
                quantity = round(fx * n * 0.25, 3)
                row.update({'ItemName%d' % n: '20%d-1 挖方细目%d' % (fx, fx), 'Unit%d' % n: '1000m3',
                            'Value%d' % n: quantity, 'CodeText%d' % n: '1-1-%d-%d' % (fx, n + 4 * (page - 1)),
                            'ZJFL%d' % n: rates[0], 'XCFL%d' % n: rates[1], 'JJFL%d' % n: rates[2]})
                for col, share in (('ZJValue', 0.02), ('XCValue', 0.035), ('JJValue', 0.03), ('ZBValue', 0.004),
                                   ('LRValue', 0.035), ('SJValue', 0.03)):
                    row['%s%d' % (col, n)] = round(values[i] * share, 2)
                row['JADJ%d' % n] = round(values[i] / quantity, 2)
                amounts.append(quantity)
            c.execute('INSERT INTO BD04_3H (%s) VALUES (%s)' % (','.join(row), ','.join('?' * len(row))), list(row.values()))
            # The page's resources: each sub-item's quota and quantity; some
            # resources are not used by some sub-items.
            for k, (code, key, sl) in enumerate(resources[fx]):
                cells = []
                for i in range(4):
                    quota = 0 if amounts[i] == 0 or (k + i) % 3 == 2 else round(sl * (i + 1) / 10 / fx, 3)
                    quantity = round(quota * amounts[i], 3)
                    cells += [quota, quantity, round(quantity * prices[code], 2)]
                c.execute('INSERT INTO BD04_3F VALUES (1,?,?,?,%s)' % ','.join('?' * 12), (wbs, page, int(code), *cells))
    # 【标表5】: quantities of key resources per bill item.
    for k in range(1, 4):
        for code in ('111', '832', '1075'):
            c.execute('INSERT INTO RCJList_08 VALUES (1,?,?,?)', ('1.2.%d' % k, code, 12.5 * k))
    db.commit()
    db.close()


# --- the project-management database ----------------------------------------------

CHARTS = ['简易横道图', '斜率图', '单网图', '双网图', '横道图', '工程管理曲线', '施工计划图']


def make_pm_db(path, charts):
    if os.path.exists(path):
        os.remove(path)
    os.makedirs(charts, exist_ok=True)
    pictures = {}
    colours = [(200, 40, 40), (40, 160, 60), (40, 80, 200), (220, 160, 20), (120, 40, 160), (20, 150, 160), (90, 90, 90)]
    for i, kind in enumerate(CHARTS):
        files = []
        for k in range(1 if kind != '单网图' else 3):
            name = os.path.join(charts, '%s%d.%s' % (kind, k + 1, 'bmp' if kind == '双网图' else 'png'))
            write(name, bmp_bytes(64, 40, colours[i]) if name.endswith('bmp') else png_bytes(80, 50, colours[i]))
            files.append(name)
        pictures[kind] = files
    db = sqlite3.connect(path)
    c = db.cursor()
    c.executescript('''
    CREATE TABLE PrjSum (PrjID INTEGER PRIMARY KEY, PrjName TEXT);
    CREATE TABLE BidInterface (ID INTEGER, Element TEXT, PathName TEXT);
    ''')
    c.executemany('INSERT INTO PrjSum VALUES (?,?)', [(1, 'G210国道改建工程施工进度计划'), (2, '城北连接线工程'),
                                                      (3, '青龙河大桥')])
    # Project 1: every kind, the "|" list closed or not.
    for i, kind in enumerate(CHARTS):
        text = '|'.join(pictures[kind]) + ('|' if i % 2 == 0 else '')
        c.execute('INSERT INTO BidInterface VALUES (1,?,?)', (kind, text))
    # Project 2: only bar charts.
    c.execute('INSERT INTO BidInterface VALUES (2,?,?)', ('横道图', pictures['横道图'][0] + '|'))
    # Project 3: a network chart whose second picture is missing, and a curve.
    c.execute('INSERT INTO BidInterface VALUES (3,?,?)',
              ('单网图', '|'.join([pictures['单网图'][0], os.path.join(charts, '已删除.png'), pictures['单网图'][2]])))
    c.execute('INSERT INTO BidInterface VALUES (3,?,?)', ('工程管理曲线', pictures['工程管理曲线'][0]))
    db.commit()
    db.close()


# --- earlier-version files -----------------------------------------------------------

def list_string(s):
    b = s.encode('gb18030')
    if len(b) < 256:
        return b'\x06' + bytes([len(b)]) + b
    return b'\x0c' + struct.pack('<I', len(b)) + b


def list_file(header, titles, files, info):
    out = b'\x01'
    for s in header + ['K_a_v_i_o1'] + titles + ['K_a_v_i_o2'] + files + ['K_a_v_i_o3'] + info:
        out += list_string(s)
    return out + b'\x00'


def make_old_project(folder):
    entries = [
        ('第一章 投标函及投标函附录', None),
        ('\t一、投标函', '投标函.doc'),
        ('\t二、投标函附录', '投标函附录.doc'),
        ('第二章 施工组织设计', '施工组织设计总说明.doc'),
        ('\t一、总体施工组织布置', '总体布置.doc'),
        ('\t二、主要工程项目的施工方法', None),
        ('\t\t（一）路基工程', '路基工程.doc'),
        ('\t\t（二）路面工程', '路面工程.doc'),
        ('第三章 资格审查资料', '资格审查资料.doc'),
    ]
    for title, name in entries:
        if name:
            write(os.path.join(folder, name), b'kavio' + docx_bytes(title.strip(), ['本文件由旧版标书系统导出。', title.strip() + '的正文。']))
    write(os.path.join(folder, '投标项目.Bid'), list_file(
        ['Kavio标书2.0', 'G210国道改建工程', '2004-05-01', '系统管理员'],
        [t for t, _ in entries], [n or '' for _, n in entries], ['', '', '', '', '', '']))
    write(os.path.join(folder, '建筑版文档.doc'), b'oivak' + docx_bytes('建筑工程', ['建筑版本的文档。']))


def make_folder(folder):
    write(os.path.join(folder, '投标文件', '商务标', '投标函.docx'), docx_bytes('投标函', ['致：G210国道改建工程招标人']))
    write(os.path.join(folder, '投标文件', '商务标', '授权委托书.doc'), b'kavio' + docx_bytes('授权委托书', ['兹授权']))
    write(os.path.join(folder, '投标文件', '技术标', '施工方案.docx'), docx_bytes('施工方案', ['一、工程概况']))
    write(os.path.join(folder, '投标文件', '技术标', '现场照片.png'), png_bytes(120, 80, (30, 120, 200)))
    write(os.path.join(folder, '投标文件', '技术标', '说明.txt'), '现场踏勘记录\n天气晴。\n'.encode('utf-8'))
    write(os.path.join(folder, '投标文件', '建筑版.doc'), b'oivak' + docx_bytes('建筑', ['不应导入']))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    make_cost_db(os.path.join(out, 'cost.db'))
    make_pm_db(os.path.join(out, 'pm.db'), os.path.join(out, 'charts'))
    with open(os.path.join(out, 'odbc.ini'), 'w') as f:
        f.write('[ODBC Data Sources]\nProj=SQLite3\n\n[Proj]\nDriver=SQLite3\nDatabase=%s\n' % os.path.join(out, 'pm.db'))
    make_old_project(os.path.join(out, 'old'))
    make_folder(os.path.join(out, 'folder'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
