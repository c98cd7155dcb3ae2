-- Washing a concrete mixer after each shift, as a machine of the machinery list.
INSERT INTO tab_SGJX (YSName, Unit, HSL, DE, BZ) VALUES
    ('混凝土搅拌机（清洗）', '台班', '600 L/台班', 600, '每台每班冲洗一次');
