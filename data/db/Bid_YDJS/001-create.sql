-- Temporary electricity of a construction site: saved calculation schemes with
-- their device and lighting lists, and the four libraries the lists are chosen from.

-- One row per scheme. JSFS is the lighting mode: 1 not counted, 2 a percentage
-- (JSRate) of the power load, 3 computed from the lighting lists. A new scheme
-- starts with the defaults below.
CREATE TABLE tab_YDFA (
    FAID     INTEGER PRIMARY KEY AUTOINCREMENT,
    FAName   TEXT    DEFAULT '',   -- 计算方案名称
    EditDate TEXT,                 -- 修改时间, ISO 8601
    JSFS     INTEGER DEFAULT 1,
    K1       NUMERIC DEFAULT 0.5,
    K2       NUMERIC DEFAULT 0.5,
    K3       NUMERIC DEFAULT 0.8,
    K4       NUMERIC DEFAULT 1.0,
    JSRate   NUMERIC DEFAULT 10,   -- lighting percentage
    K        NUMERIC DEFAULT 1.07,
    Cos      NUMERIC DEFAULT 0.7   -- cosφ
);

-- The scheme's motors.
CREATE TABLE tab_SetDD (
    FAID       INTEGER,            -- 方案编号
    DeviceName TEXT,               -- 设备名称及规格
    Quantity   INTEGER,            -- 数量
    Power      NUMERIC             -- 单台功率(kW)
);
CREATE INDEX tab_SetDD_FAID ON tab_SetDD (FAID);

-- The scheme's welding machines.
CREATE TABLE tab_SetDH (
    FAID       INTEGER,            -- 方案编号
    Quantity   INTEGER,            -- 数量
    DeviceName TEXT,               -- 设备名称及规格
    Power      NUMERIC             -- 单台功率(kW)
);
CREATE INDEX tab_SetDH_FAID ON tab_SetDH (FAID);

-- The scheme's indoor and outdoor lighting. Unit: 1 W/㎡ (Quantity an area in ㎡),
-- 2 W/Km (Quantity a length in Km).
CREATE TABLE tab_SetIndoor (
    FAID     INTEGER,              -- 方案编号
    YDName   TEXT,                 -- 用电对象
    Unit     INTEGER,              -- 单位
    Power    NUMERIC,              -- 需用容量, W per unit
    Quantity NUMERIC               -- 照明大小
);
CREATE INDEX tab_SetIndoor_FAID ON tab_SetIndoor (FAID);

CREATE TABLE tab_SetOutdoor (
    FAID     INTEGER,
    YDName   TEXT,
    Unit     INTEGER,
    Power    NUMERIC,
    Quantity NUMERIC
);
CREATE INDEX tab_SetOutdoor_FAID ON tab_SetOutdoor (FAID);

-- Libraries: motors, welding machines, indoor and outdoor lighting.
CREATE TABLE tab_DDDevice (
    DeviceName TEXT,               -- 设备名称及规格
    Power      NUMERIC             -- 单台功率, kW
);

CREATE TABLE tab_DHDevice (
    DeviceName TEXT,               -- 设备名称及规格
    Power      NUMERIC             -- 单台功率 (rated input capacity, kVA)
);

CREATE TABLE tab_InZMItem (
    YDName TEXT,                   -- 用电对象
    Power  NUMERIC,                -- 需用容量, W per unit
    Unit   INTEGER                 -- 1 W/㎡, 2 W/Km
);

CREATE TABLE tab_OutZMItem (
    YDName TEXT,
    Power  NUMERIC,
    Unit   INTEGER
);

-- Motors usual on a building site, with their rated power.
INSERT INTO tab_DDDevice (DeviceName, Power) VALUES
    ('塔式起重机 QTZ40', 24),
    ('塔式起重机 QTZ63', 35),
    ('塔式起重机 QTZ80', 45),
    ('塔式起重机 QTZ125', 65),
    ('施工升降机 SC200/200（双笼）', 66),
    ('物料提升机 SSD100', 11),
    ('卷扬机 JK-1（1t）', 7.5),
    ('电动吊篮 ZLP630', 3),
    ('混凝土搅拌机 JZC350', 5.5),
    ('强制式混凝土搅拌机 JS500', 18.5),
    ('强制式混凝土搅拌机 JS750', 30),
    ('混凝土输送泵 HBT60', 90),
    ('插入式振动器 ZN50', 1.1),
    ('平板式振动器 ZB11', 1.1),
    ('砂浆搅拌机 UJZ-200', 3),
    ('钢筋切断机 GQ40', 3),
    ('钢筋弯曲机 GW40', 3),
    ('钢筋调直切断机 GT4/14', 5.5),
    ('钢筋直螺纹滚丝机 HGS-40', 4),
    ('木工圆锯 MJ114', 3),
    ('木工平刨 MB503A', 3),
    ('蛙式打夯机 HW-60', 3),
    ('潜水泵 QY-25', 2.2),
    ('离心水泵 IS80-65-160', 7.5),
    ('型材切割机 J3G-400', 2.2),
    ('空气压缩机 W-0.9/7', 7.5),
    ('水磨石机 HMP-16', 2.2);

-- Welding machines with their rated input capacity.
INSERT INTO tab_DHDevice (DeviceName, Power) VALUES
    ('交流电焊机 BX1-330', 21),
    ('交流电焊机 BX3-500', 38.6),
    ('直流电焊机 ZX7-400（逆变）', 18.8),
    ('二氧化碳气体保护焊机 NBC-350', 18),
    ('氩弧焊机 WS-400', 16),
    ('钢筋对焊机 UN1-100', 100),
    ('钢筋点焊机 DN-25', 25);

-- Indoor lighting loads (W per ㎡).
INSERT INTO tab_InZMItem (YDName, Power, Unit) VALUES
    ('混凝土及灰浆搅拌站', 5, 1),
    ('钢筋室内加工', 8, 1),
    ('木材加工（锯木及细木作）', 6, 1),
    ('木材加工（模板）', 8, 1),
    ('混凝土预制构件厂', 6, 1),
    ('金属结构及机电修配', 12, 1),
    ('空气压缩机及泵房', 7, 1),
    ('卫生技术管道加工', 8, 1),
    ('设备安装加工厂', 8, 1),
    ('发电站及变电所', 10, 1),
    ('汽车库或机车库', 5, 1),
    ('锅炉房', 3, 1),
    ('仓库及棚仓库', 2, 1),
    ('办公楼、试验室', 6, 1),
    ('浴室、盥洗室、厕所', 3, 1),
    ('理发室', 10, 1),
    ('宿舍', 3, 1),
    ('食堂或俱乐部', 5, 1),
    ('诊疗所', 6, 1),
    ('托儿所', 9, 1),
    ('招待所', 5, 1),
    ('学校', 6, 1),
    ('其他文化福利', 3, 1);

-- Outdoor lighting loads (W per ㎡, or W per Km for roads and guard lighting).
INSERT INTO tab_OutZMItem (YDName, Power, Unit) VALUES
    ('人工挖土工程', 0.8, 1),
    ('机械挖土工程', 1.0, 1),
    ('混凝土浇筑工程', 1.0, 1),
    ('砖石工程', 1.2, 1),
    ('打桩工程', 0.6, 1),
    ('安装及铆焊工程', 2.0, 1),
    ('卸车场', 1.0, 1),
    ('设备、砂石、木材、钢筋、半成品堆放', 0.8, 1),
    ('钢筋室外加工', 10, 1),
    ('夜间运料', 0.8, 1),
    ('夜间不运料', 0.5, 1),
    ('车辆行人主要干道', 2000, 2),
    ('车辆行人非主要干道', 1000, 2),
    ('警卫照明', 1000, 2);
