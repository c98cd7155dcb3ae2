-- Findings of the bid check that a user accepted, kept with the project so
-- that later runs of the check leave them out. FindingKey identifies a
-- finding by its check, node, text and context.
CREATE TABLE Sys_CheckAccepted (
    ProjectID  INTEGER NOT NULL,   -- NodeID of the project node
    FindingKey TEXT    NOT NULL,
    CheckName  TEXT    NOT NULL DEFAULT '',
    FoundText  TEXT    NOT NULL DEFAULT '',
    UserID     INTEGER NOT NULL,
    AcceptedAt TEXT    NOT NULL,   -- ISO 8601 date and time
    PRIMARY KEY (ProjectID, FindingKey)
);
