-- Machinery plan: the company's machine register grouped by category, and the
-- machines chosen for the project with the units owned, bought and rented.

-- The machine register. JXLBID refers to tab_JXLB (a deleted category leaves
-- it dangling; 0 means no category).
CREATE TABLE tab_JXSB (
    JXID     INTEGER PRIMARY KEY AUTOINCREMENT,
    JXName   TEXT,                 -- 机械名称
    Model    TEXT,                 -- 规格型号
    Quantity INTEGER,              -- 数量（台）
    CPSJ     TEXT,                 -- 厂牌及出厂时间
    Degree   REAL,                 -- 新旧程度（％）
    Power    TEXT,                 -- 功率/容量/吨位
    JXLBID   INTEGER               -- 机械类别
);
CREATE INDEX tab_JXSB_JXLBID ON tab_JXSB (JXLBID);

-- Machine categories; names are unique.
CREATE TABLE tab_JXLB (
    JXLBID   INTEGER PRIMARY KEY AUTOINCREMENT,
    JXLBName TEXT NOT NULL UNIQUE  -- 机械类别
);

-- The machines of the project: one row per machine at most (the database
-- refuses a second row with the same JXID).
CREATE TABLE tab_PrjJX (
    JXID     INTEGER NOT NULL UNIQUE,
    Quantity INTEGER,              -- owned units (拥有)
    New      INTEGER,              -- units to be bought (新购)
    Rent     INTEGER               -- units to be rented (租赁)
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
