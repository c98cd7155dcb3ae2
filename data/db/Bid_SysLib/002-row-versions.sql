-- Rows that several users may change at the same time carry a version that
-- every save raises by one, with the name of the user who saved and when.
-- A save that finds another version than the one it read was preceded by
-- someone else's and is not written over it.
ALTER TABLE Res_BoxLX ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Res_BoxLX ADD COLUMN SavedBy TEXT DEFAULT '';
ALTER TABLE Res_BoxLX ADD COLUMN SavedAt TEXT DEFAULT '';
ALTER TABLE Res_ResNode ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Res_ResNode ADD COLUMN SavedBy TEXT DEFAULT '';
ALTER TABLE Res_ResNode ADD COLUMN SavedAt TEXT DEFAULT '';
