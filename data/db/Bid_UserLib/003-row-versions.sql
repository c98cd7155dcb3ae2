-- Rows that may be changed from two places at once (one user logged in on two
-- machines, a node file shared with others) carry a version that every save
-- raises by one, with the name of the user who saved and when.
ALTER TABLE Sys_UserBox ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Sys_UserBox ADD COLUMN SavedBy TEXT DEFAULT '';
ALTER TABLE Sys_UserBox ADD COLUMN SavedAt TEXT DEFAULT '';
ALTER TABLE Sys_UserBidLib ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Sys_UserBidLib ADD COLUMN SavedBy TEXT DEFAULT '';
ALTER TABLE Sys_UserBidLib ADD COLUMN SavedAt TEXT DEFAULT '';
