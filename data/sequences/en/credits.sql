-- The subtitles of the credits video (seconds of the video's time).
CREATE TABLE subtitle (start REAL NOT NULL, "end" REAL NOT NULL, text TEXT NOT NULL);
INSERT INTO subtitle VALUES (0.2, 1.0, 'Brask');
INSERT INTO subtitle VALUES (1.2, 2.8, 'Made with our own tools');
