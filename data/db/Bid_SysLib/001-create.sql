-- System library (标书资源库): the boxes shipped with the system and shared by
-- every user, their node files and the entries of the system recycle box.

-- One row per box. The row named "封面箱" is the cover box and the row named
-- "回收箱" the recycle box; every other row is a resource box. Box names are
-- unique without regard to letter case.
CREATE TABLE Res_BoxLX (
    BoxID      INTEGER PRIMARY KEY AUTOINCREMENT,
    Name       TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    SM         TEXT    DEFAULT '',
    Show       INTEGER NOT NULL DEFAULT 0 CHECK (Show IN (0, 1)),
    InOrder    INTEGER NOT NULL DEFAULT 0,
    IsSys      INTEGER NOT NULL DEFAULT 0 CHECK (IsSys IN (0, 1)),
    StructData BLOB            -- the box's tree as node markup (root Tree); NULL: an empty box
);

-- One row per node file of the system library; NodeID is the NodeID of the
-- file node that carries it.
CREATE TABLE Res_ResNode (
    NodeID      INTEGER PRIMARY KEY AUTOINCREMENT,
    NodeKeyWord TEXT DEFAULT '',
    FileData    BLOB           -- the whole file as one zlib stream (level 9)
);

-- One row per entry of the system library's recycle box.
CREATE TABLE Res_RecycleBox (
    StreamID   INTEGER PRIMARY KEY AUTOINCREMENT,
    NodeID     INTEGER,
    UserID     INTEGER,
    NodeStream BLOB            -- markup of the deleted nodes with their ancestors (root SubTree)
);

-- The boxes a new installation starts with. The cover box and the recycle box
-- keep their names (the names decide their kind), so they are system boxes;
-- the resource boxes may be renamed or removed by the administrator.
INSERT INTO Res_BoxLX (Name, SM, Show, InOrder, IsSys, StructData) VALUES
    ('技术标', '施工组织设计、施工方案、质量安全保证措施等技术标资料', 1, 1, 0, NULL),
    ('商务标', '投标函、法定代表人授权书、报价说明、商务条款响应等商务标资料', 1, 2, 0, NULL),
    ('资格审查', '企业资质、营业执照、财务状况、类似工程业绩、人员证书等资格审查资料', 1, 3, 0, NULL),
    ('封面箱', '标书封面图片', 1, 4, 1, NULL),
    ('回收箱', '从系统标书库删除的节点', 1, 5, 1, NULL);
