-- Bid price simulation: projects with their evaluation method, calculation runs
-- with their parameters and result, the possible competitors of each run, and
-- the predicted combinations with one predicted bid per competitor.

-- A project; rule holds the text of its evaluation method.
CREATE TABLE calculate_project (
    projectID   INTEGER PRIMARY KEY AUTOINCREMENT,
    projectName TEXT,
    rule        TEXT
);

-- One calculation run of a project: its parameters and its result (bestValue,
-- the best price as text with three decimals). Percentages are whole numbers.
CREATE TABLE calculate_plan (
    planID    INTEGER PRIMARY KEY AUTOINCREMENT,
    prjID     INTEGER,
    PlanOrder INTEGER,
    PlanName  TEXT,
    bestValue TEXT,
    b         REAL,                -- reference construction cost (method 1)
    xmin      INTEGER,
    xmax      INTEGER,
    ymin      INTEGER,
    ymax      INTEGER,
    zmin      INTEGER,
    zmax      INTEGER
);
CREATE INDEX calculate_plan_prjID ON calculate_plan (prjID);

-- A possible competitor of a run.
CREATE TABLE calculate_contractor (
    ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Name   TEXT,
    choose INTEGER NOT NULL DEFAULT 0 CHECK (choose IN (0, 1)),
    planID INTEGER
);
CREATE INDEX calculate_contractor_planID ON calculate_contractor (planID);

-- One predicted combination of a run: its weight (Basevalue) and, for the
-- composite method, the owner's base price (Flexvalue).
CREATE TABLE calculate_compose (
    ComPoseID INTEGER PRIMARY KEY AUTOINCREMENT,
    planID    INTEGER,
    Basevalue REAL,
    Flexvalue REAL
);
CREATE INDEX calculate_compose_planID ON calculate_compose (planID);

-- One competitor's predicted bid in a combination, as entered.
CREATE TABLE calculate_value (
    ComposeID      INTEGER,
    ContractorName TEXT,
    value          NUMERIC
);
CREATE INDEX calculate_value_ComposeID ON calculate_value (ComposeID);
