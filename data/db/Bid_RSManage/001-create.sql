-- Personnel plan: the company's management staff with their professional
-- history, the departments, the position categories of a project and the
-- assignment of people to positions.

-- People. BMID refers to tab_Department (a deleted department leaves it dangling).
CREATE TABLE tab_Personnel (
    PID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         TEXT,             -- 姓名
    Age          INTEGER,          -- 年龄
    ZY           TEXT,             -- 专业
    ZC           TEXT,             -- 职称
    ZW           TEXT,             -- 职务
    BYYear       INTEGER,          -- graduation year
    BYMonth      INTEGER,          -- graduation month
    BYSchool     TEXT,             -- 毕业学校
    BYDepartment TEXT,             -- faculty of graduation
    XZ           INTEGER,          -- years of study
    Duty         TEXT,
    Picture      BLOB,             -- photo, the picture file's bytes
    BMID         INTEGER           -- department
);

-- Professional history lines of a person; they go with the person.
CREATE TABLE tab_PrjJL (
    PID     INTEGER REFERENCES tab_Personnel (PID) ON DELETE CASCADE,
    SYear   INTEGER,               -- 起始年
    EYear   INTEGER,               -- 终止年
    PrjName TEXT,                  -- 工程项目名称
    PrjZW   TEXT,                  -- 担任何职
    BZ      TEXT                   -- 备注
);
CREATE INDEX tab_PrjJL_PID ON tab_PrjJL (PID);

-- Position categories of a project; names are unique and not empty.
CREATE TABLE tab_ZWLB (
    ZWLBID   INTEGER PRIMARY KEY AUTOINCREMENT,
    ZWLBName TEXT NOT NULL UNIQUE CHECK (ZWLBName <> '')  -- 职务类别
);

-- Departments; names are unique and not empty.
CREATE TABLE tab_Department (
    BMID   INTEGER PRIMARY KEY AUTOINCREMENT,
    BMName TEXT NOT NULL UNIQUE CHECK (BMName <> '')      -- 部门名称
);

-- Assignments: person PID holds position ZWLBID in the project, at most
-- once; they go with the person and with the position category.
CREATE TABLE tab_PrjMember (
    PID    INTEGER NOT NULL REFERENCES tab_Personnel (PID) ON DELETE CASCADE,
    ZWLBID INTEGER NOT NULL REFERENCES tab_ZWLB (ZWLBID) ON DELETE CASCADE,
    UNIQUE (PID, ZWLBID)
);
CREATE INDEX tab_PrjMember_ZWLBID ON tab_PrjMember (ZWLBID);

-- The positions of a project's management team.
INSERT INTO tab_ZWLB (ZWLBName) VALUES
    ('项目经理'),
    ('项目副经理'),
    ('项目技术负责人'),
    ('施工员'),
    ('质量员'),
    ('安全员'),
    ('材料员'),
    ('机械员'),
    ('劳务员'),
    ('资料员'),
    ('标准员'),
    ('造价员'),
    ('测量员'),
    ('试验员');

-- The departments of a building contractor.
INSERT INTO tab_Department (BMName) VALUES
    ('总经理办公室'),
    ('工程管理部'),
    ('技术质量部'),
    ('安全环保部'),
    ('经营部'),
    ('物资设备部'),
    ('财务部'),
    ('人力资源部'),
    ('项目部');
