-- Temporary water use of a construction site: saved calculation schemes with
-- their lists and parameters, and the two libraries the lists are chosen from.

-- One row per scheme. The yes/no columns choose which demands are counted and
-- whether machinery, site living and camp water are taken as a percentage of
-- the construction water.
CREATE TABLE tab_YSFA (
    FAID     INTEGER PRIMARY KEY AUTOINCREMENT,
    FAName   TEXT,
    EditDate TEXT,                 -- ISO 8601 date and time of the last save
    SGJX     INTEGER NOT NULL DEFAULT 0 CHECK (SGJX IN (0, 1)),
    SGJXBL   INTEGER NOT NULL DEFAULT 0 CHECK (SGJXBL IN (0, 1)),
    SHSG     INTEGER NOT NULL DEFAULT 0 CHECK (SHSG IN (0, 1)),
    SHSGBL   INTEGER NOT NULL DEFAULT 0 CHECK (SHSGBL IN (0, 1)),
    SHJM     INTEGER NOT NULL DEFAULT 0 CHECK (SHJM IN (0, 1)),
    SHJMBL   INTEGER NOT NULL DEFAULT 0 CHECK (SHJMBL IN (0, 1)),
    V        REAL,                 -- flow velocity in the pipe network, m/s
    SGJXRate REAL,                 -- percentages
    SHSGRate REAL,
    SHJMRate REAL
);

-- The scheme's site water-use objects.
CREATE TABLE tab_SetSGXC (
    FAID     INTEGER,
    YSName   TEXT,                 -- 用水对象名称
    Unit     TEXT,                 -- 单位
    DE       NUMERIC,              -- 用水定额 N1
    Quantity NUMERIC               -- 计算期工程量 Q1
);
CREATE INDEX tab_SetSGXC_FAID ON tab_SetSGXC (FAID);

-- The scheme's water-using machines.
CREATE TABLE tab_SetSGJX (
    FAID     INTEGER,
    YSName   TEXT,                 -- 用水机械名称
    Unit     TEXT,                 -- 单位
    Quantity INTEGER,              -- 数量 Q2
    DE       NUMERIC,              -- 用水定额 N2
    BZ       TEXT                  -- operating hint
);
CREATE INDEX tab_SetSGJX_FAID ON tab_SetSGJX (FAID);

-- One row per scheme: the other parameters of the calculation.
CREATE TABLE tab_SetQTCS (
    FAID   INTEGER,
    SGXCK1 REAL,                   -- K1 of site water
    SGXCK2 REAL,                   -- K2 of site water
    SGXCT1 REAL,                   -- effective working days T1
    SGXCt  INTEGER,                -- shifts per day t
    SGJXK1 REAL,                   -- machinery K1
    SGJXK2 REAL,                   -- machinery K3
    SHSGK  REAL,                   -- K4
    SHSGRS INTEGER,                -- peak number of people on site P1
    SHSGDE REAL,                   -- site living-water quota N3
    SHSGBS INTEGER,                -- shifts per day t
    SHJMK  REAL,                   -- K3 of the camp
    SHJMRS INTEGER,                -- camp population P2
    SHJMDE REAL,                   -- camp quota N4
    XFYSJM REAL,                   -- fire water of the residential area, L/s
    XFYSXC REAL,                   -- fire water of the site, L/s
    XFYSMJ REAL                    -- site area, hectares
);
CREATE INDEX tab_SetQTCS_FAID ON tab_SetQTCS (FAID);

-- Library of site water-use objects.
CREATE TABLE tab_SGXC (
    YSName TEXT,                   -- 用水对象名称
    Unit   TEXT,                   -- 单位
    HSL    TEXT,                   -- 耗水量 (the handbook's range)
    DE     NUMERIC                 -- 用水定额, L per unit
);

-- Library of water-using machines.
CREATE TABLE tab_SGJX (
    YSName TEXT,                   -- 用水机械名称
    Unit   TEXT,                   -- 单位
    HSL    TEXT,                   -- 耗水量 (the handbook's range)
    DE     NUMERIC,                -- 用水定额, L per unit
    BZ     TEXT                    -- operating hint
);

-- Construction water quotas N1 (litres per unit of work).
INSERT INTO tab_SGXC (YSName, Unit, HSL, DE) VALUES
    ('浇筑混凝土全部用水', 'm³', '1700～2400 L/m³', 2000),
    ('搅拌普通混凝土', 'm³', '250 L/m³', 250),
    ('搅拌轻质混凝土', 'm³', '300～350 L/m³', 325),
    ('搅拌泡沫混凝土', 'm³', '300～400 L/m³', 350),
    ('搅拌热混凝土', 'm³', '300～350 L/m³', 325),
    ('混凝土养护（自然养护）', 'm³', '200～400 L/m³', 300),
    ('混凝土养护（蒸汽养护）', 'm³', '500～700 L/m³', 600),
    ('冲洗模板', 'm²', '5 L/m²', 5),
    ('搅拌机清洗', '台班', '600 L/台班', 600),
    ('人工冲洗石子', 'm³', '1000 L/m³', 1000),
    ('机械冲洗石子', 'm³', '600 L/m³', 600),
    ('洗砂', 'm³', '1000 L/m³', 1000),
    ('砌砖工程全部用水', 'm³', '150～250 L/m³', 200),
    ('砌石工程全部用水', 'm³', '50～80 L/m³', 65),
    ('抹灰工程全部用水', 'm²', '30 L/m²', 30),
    ('耐火砖砌体工程', 'm³', '100～150 L/m³', 125),
    ('浇砖', '千块', '200～250 L/千块', 225),
    ('浇硅酸盐砌块', 'm³', '300～350 L/m³', 325),
    ('抹面', 'm²', '4～6 L/m²', 5),
    ('楼地面', 'm²', '190 L/m²', 190),
    ('搅拌砂浆', 'm³', '300 L/m³', 300),
    ('石灰消化', 't', '3000 L/t', 3000),
    ('上水管道工程', 'm', '98 L/m', 98),
    ('下水管道工程', 'm', '1130 L/m', 1130),
    ('工业管道工程', 'm', '35 L/m', 35);

-- Machinery water quotas N2.
INSERT INTO tab_SGJX (YSName, Unit, HSL, DE, BZ) VALUES
    ('内燃挖土机', 'm³·台班', '200～300 L/(m³·台班)', 250, '以斗容量m³计'),
    ('内燃起重机', 't·台班', '15～18 L/(t·台班)', 16, '以起重吨数计'),
    ('蒸汽起重机', 't·台班', '300～400 L/(t·台班)', 350, '以起重吨数计'),
    ('蒸汽打桩机', 't·台班', '1000～1200 L/(t·台班)', 1100, '以锤重吨数计'),
    ('蒸汽压路机', 't·台班', '100～150 L/(t·台班)', 125, '以压路机吨数计'),
    ('内燃压路机', 't·台班', '12～15 L/(t·台班)', 13, '以压路机吨数计'),
    ('拖拉机', '台·昼夜', '200～300 L/(台·昼夜)', 250, ''),
    ('汽车', '台·昼夜', '400～700 L/(台·昼夜)', 550, ''),
    ('标准轨蒸汽机车', '台·昼夜', '10000～20000 L/(台·昼夜)', 15000, ''),
    ('窄轨蒸汽机车', '台·昼夜', '4000～7000 L/(台·昼夜)', 5500, ''),
    ('空气压缩机', '(m³/min)·台班', '40～80 L/((m³/min)·台班)', 60, '以压缩空气排气量m³/min计'),
    ('内燃机动力装置（直流水）', '马力·台班', '120～300 L/(马力·台班)', 200, ''),
    ('内燃机动力装置（循环水）', '马力·台班', '25～40 L/(马力·台班)', 30, ''),
    ('锅驼机', '马力·台班', '80～160 L/(马力·台班)', 120, '不利用凝结水'),
    ('锅炉（按蒸发量）', 't·h', '1000 L/(t·h)', 1000, '以小时蒸发量计'),
    ('锅炉（按受热面积）', 'm²·h', '15～30 L/(m²·h)', 20, '以受热面积计'),
    ('点焊机 25型', '台·h', '100 L/(台·h)', 100, '实际每台机械用水量'),
    ('点焊机 50型', '台·h', '150～200 L/(台·h)', 175, '实际每台机械用水量'),
    ('点焊机 75型', '台·h', '250～350 L/(台·h)', 300, '实际每台机械用水量'),
    ('冷拔机', '台·h', '300 L/(台·h)', 300, ''),
    ('对焊机', '台·h', '300 L/(台·h)', 300, ''),
    ('凿岩机 01-30（CM-56）', '台·min', '3 L/(台·min)', 3, ''),
    ('凿岩机 01-45（TN-4）', '台·min', '5 L/(台·min)', 5, ''),
    ('凿岩机 01-38（KⅢM-4）', '台·min', '8 L/(台·min)', 8, ''),
    ('凿岩机 YQ-100', '台·min', '8～12 L/(台·min)', 10, ''),
    ('木工场', '台班', '20～25 L/台班', 22, ''),
    ('锻工房', '炉·台班', '40～50 L/(炉·台班)', 45, '以烘炉数计');
