-- User library: the user accounts and, per user, the user's boxes, node files,
-- shares, recycle entries and bid projects, with the project types all users share.

-- One row per user. UserPW holds the password's hash string; empty text means
-- no password. UISet holds the user's interface settings as markup.
CREATE TABLE SYS_BidUser (
    UserID   INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName TEXT    NOT NULL UNIQUE,
    UserPW   TEXT    NOT NULL DEFAULT '',
    UserSM   TEXT    DEFAULT '',
    IsSys    INTEGER NOT NULL DEFAULT 0 CHECK (IsSys IN (0, 1)),
    UISet    BLOB          -- interface settings markup (root UISet); NULL: not yet stored
);

-- One row per box of each user. BoxID 1 to 6 are the standard boxes (current
-- bid box, material, recycle, share, archive, template); boxes a user adds get
-- the user's largest BoxID + 1. Names are unique within a user without regard
-- to letter case.
CREATE TABLE Sys_UserBox (
    UserID     INTEGER NOT NULL,
    BoxID      INTEGER NOT NULL,
    Name       TEXT    NOT NULL COLLATE NOCASE,
    SM         TEXT    DEFAULT '',
    Show       INTEGER NOT NULL DEFAULT 0 CHECK (Show IN (0, 1)),
    InOrder    INTEGER NOT NULL DEFAULT 0,
    IsSys      INTEGER NOT NULL DEFAULT 0 CHECK (IsSys IN (0, 1)),
    StructData BLOB,       -- the box's tree as node markup (root Tree); NULL: an empty box
    PRIMARY KEY (UserID, BoxID),
    UNIQUE (UserID, Name)
);

-- One row per node file of the user library.
CREATE TABLE Sys_UserBidLib (
    NodeID      INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID      INTEGER NOT NULL,
    NodeKeyWord TEXT DEFAULT '',
    FileData    BLOB       -- the whole file as one zlib stream (level 9)
);
CREATE INDEX Sys_UserBidLib_UserID ON Sys_UserBidLib (UserID);

-- One row per node a user shares: the node with its subtree under its parent.
CREATE TABLE Sys_UserRight (
    UserID     INTEGER NOT NULL,
    NodeID     INTEGER NOT NULL,
    BoxID      INTEGER NOT NULL,
    NodeStream BLOB        -- markup (root SubTree)
);
CREATE INDEX Sys_UserRight_UserBox ON Sys_UserRight (UserID, BoxID);

-- One row per entry of a user's recycle box.
CREATE TABLE Sys_UserRecycleBox (
    StreamID   INTEGER PRIMARY KEY AUTOINCREMENT,
    NodeID     INTEGER,
    UserID     INTEGER,
    NodeStream BLOB        -- markup of the deleted nodes with their ancestors (root SubTree)
);

-- One row per bid project; NodeID is the project node's NodeID (and its file
-- row in Sys_UserBidLib).
CREATE TABLE Sys_BidProject (
    NodeID      INTEGER PRIMARY KEY,
    UserID      INTEGER NOT NULL,
    PrjName     TEXT,
    PrjLXID     INTEGER,
    PrjUnit     TEXT,
    CreateDate  TEXT,      -- ISO 8601 date and time
    projectGK   TEXT,      -- 工程概况
    projectPBFF TEXT,      -- 评标方法
    projectDSFX TEXT,      -- 竞争对手分析
    projectJZCL TEXT,      -- 竞标策略
    projectTBJH TEXT,      -- 投标计划
    projectJCJL TEXT,      -- 投标进程记录
    projectSHYJ TEXT,      -- 领导审核意见
    projectPBQK TEXT,      -- 评标情况
    projectCGJY TEXT,      -- 成功经验
    projectSBJX TEXT       -- 失败教训
);
CREATE INDEX Sys_BidProject_PrjLXID ON Sys_BidProject (PrjLXID);

-- Project types, shared by all users; names are unique without regard to letter case.
CREATE TABLE SYS_ProjectLX (
    PrjLXID   INTEGER PRIMARY KEY AUTOINCREMENT,
    PrjLXName TEXT NOT NULL COLLATE NOCASE UNIQUE
);

-- The first user: the administrator, without a password.
INSERT INTO SYS_BidUser (UserName, UserPW, UserSM, IsSys, UISet)
    VALUES ('系统管理员', '', '管理用户和系统标书库', 1, NULL);

-- The administrator's six standard boxes.
INSERT INTO Sys_UserBox (UserID, BoxID, Name, SM, Show, InOrder, IsSys, StructData)
    SELECT UserID, b.BoxID, b.Name, b.Name, b.Show, b.BoxID, 1, NULL
    FROM SYS_BidUser,
         (SELECT 1 AS BoxID, '当前标书箱' AS Name, 1 AS Show
          UNION ALL SELECT 2, '素材箱', 1
          UNION ALL SELECT 3, '回收箱', 1
          UNION ALL SELECT 4, '共享箱', 0
          UNION ALL SELECT 5, '存档箱', 0
          UNION ALL SELECT 6, '模板箱', 0) AS b
    WHERE UserName = '系统管理员'
    ORDER BY b.BoxID;

-- Project types a contractor starts with.
INSERT INTO SYS_ProjectLX (PrjLXName) VALUES
    ('房屋建筑工程'),
    ('市政公用工程'),
    ('公路工程'),
    ('铁路工程'),
    ('水利水电工程'),
    ('港口与航道工程'),
    ('电力工程'),
    ('通信工程'),
    ('矿山工程'),
    ('石油化工工程'),
    ('机电安装工程'),
    ('钢结构工程'),
    ('地基与基础工程'),
    ('装饰装修工程'),
    ('园林绿化工程'),
    ('消防设施工程'),
    ('环保工程'),
    ('其他工程');
