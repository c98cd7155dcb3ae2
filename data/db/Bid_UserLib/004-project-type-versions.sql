-- Project types are shared by every user: renaming or deleting one checks
-- that nobody changed it since it was read, as box and file saves do.
ALTER TABLE SYS_ProjectLX ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0;
ALTER TABLE SYS_ProjectLX ADD COLUMN SavedBy TEXT DEFAULT '';
ALTER TABLE SYS_ProjectLX ADD COLUMN SavedAt TEXT DEFAULT '';
