-- Machinery plan: the company's machine register grouped by category, and the
-- machines chosen for the project with the units owned, bought and rented.

-- The machine register. JXLBID refers to tab_JXLB (a deleted category leaves
-- it dangling; 0 means no category). Counts are 16-bit whole numbers.
CREATE TABLE tab_JXSB (
    JXID     INTEGER PRIMARY KEY AUTOINCREMENT,
    JXName   TEXT,                 -- 机械名称
    Model    TEXT,                 -- 规格型号
    Quantity INTEGER CHECK (Quantity BETWEEN -32768 AND 32767),  -- 数量（台）
    CPSJ     TEXT,                 -- 厂牌及出厂时间
    Degree   REAL,                 -- 新旧程度（％）
    Power    TEXT,                 -- 功率/容量/吨位
    JXLBID   INTEGER               -- 机械类别
);
CREATE INDEX tab_JXSB_JXLBID ON tab_JXSB (JXLBID);

-- Machine categories; names are unique and not empty.
CREATE TABLE tab_JXLB (
    JXLBID   INTEGER PRIMARY KEY AUTOINCREMENT,
    JXLBName TEXT NOT NULL UNIQUE CHECK (JXLBName <> '')  -- 机械类别
);

-- The machines of the project: one row per machine at most (the database
-- refuses a second row with the same JXID); a machine deleted from the
-- register leaves the project with it.
CREATE TABLE tab_PrjJX (
    JXID     INTEGER NOT NULL UNIQUE REFERENCES tab_JXSB (JXID) ON DELETE CASCADE,
    Quantity INTEGER CHECK (Quantity BETWEEN -32768 AND 32767),  -- owned units (拥有)
    New      INTEGER CHECK (New BETWEEN -32768 AND 32767),       -- units to be bought (新购)
    Rent     INTEGER CHECK (Rent BETWEEN -32768 AND 32767)       -- units to be rented (租赁)
);

-- Machine categories of a building contractor.
INSERT INTO tab_JXLB (JXLBName) VALUES
    ('土方机械'),
    ('起重及垂直运输机械'),
    ('混凝土机械'),
    ('钢筋加工机械'),
    ('木工机械'),
    ('桩工机械'),
    ('运输车辆'),
    ('路面及压实机械'),
    ('焊接设备'),
    ('动力设备'),
    ('排水及泵类设备'),
    ('装饰装修机械'),
    ('测量及试验检测仪器');

-- Common machines of a building site, with typical models.
CREATE TEMP TABLE seed_JXSB (Category TEXT, JXName TEXT, Model TEXT, Quantity INTEGER, CPSJ TEXT, Degree REAL, Power TEXT);
INSERT INTO seed_JXSB VALUES
    ('土方机械', '挖掘机', 'PC200-8', 2, '小松 2018', 85, '1.0m3 / 110kW'),
    ('土方机械', '挖掘机', 'SY365H', 1, '三一 2020', 90, '1.6m3 / 212kW'),
    ('土方机械', '装载机', 'ZL50CN', 2, '柳工 2017', 80, '3.0m3 / 162kW'),
    ('土方机械', '推土机', 'SD16', 1, '山推 2016', 80, '120kW'),
    ('土方机械', '自卸汽车', 'ZZ3257N3847A', 6, '中国重汽 2019', 85, '20t'),
    ('起重及垂直运输机械', '塔式起重机', 'QTZ80 (TC6010)', 2, '中联 2019', 85, '8t / 45kW'),
    ('起重及垂直运输机械', '施工升降机', 'SC200/200', 2, '中联 2019', 85, '2×2t / 2×33kW'),
    ('起重及垂直运输机械', '汽车起重机', 'QY25K5', 1, '徐工 2018', 85, '25t'),
    ('起重及垂直运输机械', '卷扬机', 'JK2', 2, '2019', 80, '2t / 11kW'),
    ('混凝土机械', '混凝土搅拌机', 'JS500', 2, '2019', 85, '0.5m3 / 18.5kW'),
    ('混凝土机械', '混凝土输送泵', 'HBT60', 1, '三一 2018', 85, '60m3/h / 90kW'),
    ('混凝土机械', '插入式振动器', 'ZN50', 10, '2021', 90, '1.1kW'),
    ('混凝土机械', '平板振动器', 'ZB11', 4, '2021', 90, '1.1kW'),
    ('钢筋加工机械', '钢筋切断机', 'GQ40', 2, '2020', 90, '3kW'),
    ('钢筋加工机械', '钢筋弯曲机', 'GW40', 2, '2020', 90, '3kW'),
    ('钢筋加工机械', '钢筋调直机', 'GT4-14', 1, '2020', 90, '7.5kW'),
    ('钢筋加工机械', '直螺纹套丝机', 'HGS-40', 2, '2020', 90, '4kW'),
    ('木工机械', '木工圆锯', 'MJ105', 2, '2020', 85, '3kW'),
    ('木工机械', '木工平刨', 'MB503A', 1, '2020', 85, '3kW'),
    ('桩工机械', '旋挖钻机', 'SR285R', 1, '三一 2019', 85, '285kN·m'),
    ('运输车辆', '混凝土搅拌运输车', 'HDJ5251GJB', 4, '华菱 2019', 85, '10m3'),
    ('运输车辆', '平板运输车', 'CA5250', 1, '一汽解放 2018', 80, '15t'),
    ('路面及压实机械', '振动压路机', 'XS223J', 1, '徐工 2018', 85, '22t'),
    ('路面及压实机械', '蛙式打夯机', 'HW-60', 4, '2021', 90, '3kW'),
    ('焊接设备', '交流电焊机', 'BX1-500', 4, '2020', 90, '38kVA'),
    ('焊接设备', '直流电焊机', 'ZX7-400', 2, '2020', 90, '20kVA'),
    ('动力设备', '柴油发电机组', 'GF-200', 1, '潍柴 2018', 85, '200kW'),
    ('动力设备', '空气压缩机', 'VY-9/7', 1, '2019', 85, '9m3/min / 55kW'),
    ('排水及泵类设备', '潜水泵', 'QW50-15-15', 6, '2021', 90, '1.5kW'),
    ('装饰装修机械', '砂浆搅拌机', 'UJZ-200', 2, '2020', 85, '3kW'),
    ('测量及试验检测仪器', '全站仪', 'TS06 Plus', 1, '徕卡 2019', 90, '—'),
    ('测量及试验检测仪器', '水准仪', 'DS3', 2, '苏一光 2020', 90, '—');
INSERT INTO tab_JXSB (JXName, Model, Quantity, CPSJ, Degree, Power, JXLBID)
    SELECT s.JXName, s.Model, s.Quantity, s.CPSJ, s.Degree, s.Power, c.JXLBID
    FROM seed_JXSB s JOIN tab_JXLB c ON c.JXLBName = s.Category
    ORDER BY s.rowid;
DROP TABLE seed_JXSB;
