-- The subtitles of the intro video: each line shows from its start to its end (seconds of
-- the video's time).
CREATE TABLE subtitle (start REAL NOT NULL, "end" REAL NOT NULL, text TEXT NOT NULL);
INSERT INTO subtitle VALUES (0.5, 3.5, 'The old well of the village has run dry.');
