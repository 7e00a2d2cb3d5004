-- The English texts of the demo game, built into lang/en/localisation.db in the build tree.
-- Every table is keyed by its text column id. The tables read through "DB:" keys keep the
-- prefix in their ids; the tables of the embedded DB_ tags (Gui, Quests, Skills ...) are
-- keyed by the bare name.
BEGIN TRANSACTION;

CREATE TABLE Gui (id TEXT NOT NULL, name TEXT NOT NULL, content TEXT);
INSERT INTO Gui (id, name, content) VALUES
  ('startMenu', 'newgame', 'New game'),
  ('startMenu', 'quit', 'Quit'),
  ('startMenu', 'playername', 'Wanderer'),
  ('startMenu', 'playerName', 'Wanderer'),
  ('startMenu', 'singlePlayer', 'Single player'),
  ('startMenu', 'multiPlayer', 'Multiplayer'),
  ('startMenu', 'credits', 'Credits'),
  ('startMenu', 'options', 'Options'),
  ('startMenu', 'previous', 'Back'),
  ('startMenu', 'newCharacter', 'New character'),
  ('startMenu', 'delete', 'Delete'),
  ('startMenu', 'start', 'Start'),
  ('startMenu', 'multiplayer_select', 'Choose game'),
  ('startMenu', 'convertToMP', 'Take this character into multiplayer games'),
  ('startMenu', 'host_server', 'Host a game'),
  ('startMenu', 'join_server', 'Join a game'),
  ('startMenu', 'playerInfo', '%s - chapter %d - level %d - %s'),
  ('startMenu', 'difficulty0', 'easy'),
  ('startMenu', 'difficulty1', 'normal'),
  ('startMenu', 'difficulty2', 'hard'),
  ('startMenu', 'characterInfoGuiCaption', 'The class'),
  ('startMenu', 'class_Hero', 'Wayfarer'),
  ('startMenu', 'class_short_Hero', 'Wayfarer'),
  ('startMenu', 'class_info_Hero', 'A traveller with a short sword and a little magic. Strikes hard up close, heals with draughts and learns a bolt of fire on the way.'),
  ('question', 'deleteCharacter', 'Delete this character for good?'),
  ('question', 'newDifficultyUnlocked', 'A new difficulty is open to this character.'),
  ('question', 'answerYes', 'Yes'),
  ('question', 'answerNo', 'No'),
  ('question', 'answerOK', 'OK'),
  ('question', 'nameEmpty', 'Give the character a name.'),
  ('question', 'nameTooLong', 'That name is too long.'),
  ('question', 'nameBadCharacter', 'A name may not hold slashes, colons, two dots in a row or the signs * ? < > |.'),
  ('question', 'nameTaken', 'A character of that name exists already.'),
  ('net_msg', 'player_joined', '%s has joined the game.'),
  ('net_msg', 'player_left', '%s has left the game.'),
  ('logmsg', 'pickedup', 'Picked up'),
  ('logmsg', 'dealtdamage', 'You hit for'),
  ('logmsg', 'damagereceived', 'You take'),
  ('logmsg', 'killed', 'Defeated'),
  ('logmsg', 'exp', 'experience'),
  ('logmsg', 'nomana', 'Not enough mana.'),
  ('logmsg', 'GameNotSaved', 'The game could not be saved.'),
  ('loadingscreen', 'ConnectToServer', 'Connecting to the server ...'),
  ('loadingscreen', 'gameinit', 'Starting the game ...'),
  ('videos', 'seq1', 'The Awakening'),
  ('trade', 'buy', 'Buy'),
  ('errormsg', 'noroom', 'Your pack is full.'),
  ('hud', 'health', 'Health'),
  ('hud', 'menu_charsheet', 'Character'),
  ('hud', 'menu_skills', 'Skills'),
  ('hud', 'menu_mission', 'Missions'),
  ('hud', 'health_overlay', 'Health %i of %i'),
  ('hud', 'energy_overlay', 'Energy %i of %i'),
  ('hud', 'shield_overlay', 'Shield %i of %i'),
  ('hud', 'dodge_overlay', 'Dodge: every charge back in %.1f s'),
  ('hud', 'medi_packs_overlay', 'Medi-packs carried: click to use one'),
  ('hud', 'energy_cells_overlay', 'Energy cells carried: click to use one'),
  ('hud', 'shieldBox', 'The shield takes the blows first and fills again while you keep out of the fight.'),
  ('hud', 'dodgeBox', 'Dodge charges: each lets you leap aside once.'),
  ('monsterinfo', 'level', 'level'),
  ('minimap', 'xpCaption', 'Experience'),
  ('host', 'caption', 'Host a game'),
  ('host', 'name_caption', 'Game name'),
  ('host', 'ip_caption', 'Address'),
  ('host', 'level_caption', 'Level'),
  ('host', 'difficulty_caption', 'Difficulty'),
  ('host', 'name', 'Brask game'),
  ('host', 'level_1', 'Level 1: the village'),
  ('host', 'level_2', 'Level 2: the village'),
  ('host', 'level_3', 'Level 3: the village'),
  ('host', 'level_4', 'Level 4: the village'),
  ('host', 'level_5', 'Level 5: the village'),
  ('host', 'level_6', 'Level 6: the village'),
  ('host', 'level_7', 'Level 7: the village'),
  ('host', 'level_8', 'Level 8: the village'),
  ('host', 'level_9', 'Level 9: the village'),
  ('host', 'level_10', 'Level 10: the village'),
  ('host', 'level_11', 'Level 11: the village'),
  ('host', 'difficulty_1', 'Easy'),
  ('host', 'difficulty_2', 'Normal'),
  ('host', 'difficulty_3', 'Hard'),
  ('join', 'caption', 'Join a game'),
  ('join', 'optional_ip', 'Address (optional)'),
  ('startMenu', 'class_short_ch_Marine', 'Marine'),
  ('startMenu', 'class_short_ch_Pyro', 'Pyro'),
  ('startMenu', 'class_short_ch_Plasma', 'Plasma'),
  ('itemabil', 'damage0', 'Damage'),
  ('itemabil', 'damage1', 'Fire damage'),
  ('itemabil', 'poisondamage0', 'Poison damage'),
  ('itemabil', 'poisondamage1', 'Acid damage'),
  ('itemabil', 'defense0', 'Defence'),
  ('itemabil', 'defense1', 'Fire defence'),
  ('itemabil', 'health', 'Health'),
  ('itemabil', 'mana', 'Mana'),
  ('itemabil', 'hitpoints', 'Hit points'),
  ('itemabil', 'maxmana', 'Maximum mana'),
  ('itemabil', 'movementspeed', 'Movement speed'),
  ('itemabil', 'combatspeed', 'Combat speed'),
  ('itemabil', 'manaleech', 'Mana leech'),
  ('itemabil', 'healthleech', 'Health leech'),
  ('itemabil', 'knockback', 'Knockback'),
  ('itemabil', 'manarecover', 'Mana recovery'),
  ('itemabil', 'healthrecover', 'Health recovery'),
  ('itemabil', 'maxenergy', 'Maximum energy'),
  ('itemabil', 'shieldrecover', 'Shield recovery'),
  ('itemabil', 'dodgerefill', 'Dodge refill'),
  ('itemabil', 'skillbonus', 'Skill levels'),
  ('itemabil', 'fillshieldinsteadofmana', 'Mana fills the shield'),
  ('itemabil', 'alwaysrecovershield', 'Shield always recovers'),
  ('itemabil', 'weapondamage0', 'Weapon damage'),
  ('itemabil', 'weapondamage1', 'Weapon fire damage'),
  ('itemabil', 'requireslevel', 'Required level'),
  ('itemabil', 'questitem', 'Quest item'),
  ('itemabil', 'cost', 'Price:'),
  ('charattrib', 'armour', 'Armour'),
  ('missionLog', 'caption', 'Journal'),
  ('missionLog', 'logCaption', 'Entries'),
  ('missionLog', 'captionNews', 'News'),
  ('missionLog', 'captionMission', 'Quest'),
  ('missionLog', 'captionItem', 'Found'),
  ('missionLog', 'captionBook', 'Read'),
  ('missionLog', 'filterNews', 'News'),
  ('missionLog', 'filterMission', 'Quests'),
  ('missionLog', 'filterItem', 'Finds'),
  ('missionLog', 'filterBook', 'Books'),
  ('missionLog', 'filterNewsOverlay', 'What happened in the world'),
  ('missionLog', 'filterMissionOverlay', 'The tasks you took on'),
  ('missionLog', 'filterItemOverlay', 'The things of note you found'),
  ('missionLog', 'filterBookOverlay', 'What you read'),
  ('missionLog', 'newsEmpty', 'No news yet.'),
  ('missionLog', 'targetEmpty', 'No quest yet.'),
  ('missionLog', 'itemEmpty', 'Nothing found yet.'),
  ('missionLog', 'bookEmpty', 'Nothing read yet.'),
  ('missionLog', 'logupdate_news', 'Journal: news'),
  ('missionLog', 'logupdate_mission', 'Journal: a new quest'),
  ('missionLog', 'logupdate_event', 'Journal: a find'),
  ('missionLog', 'logupdate_information', 'Journal: a book read'),
  ('missionlog', 'itemPickedUp', 'You found %s.'),
  ('pauseMenu', 'caption', 'Paused'),
  ('pauseMenu', 'resume', 'Resume'),
  ('pauseMenu', 'lastCheckpoint', 'Load the last save'),
  ('pauseMenu', 'restartLevel', 'Restart the level'),
  ('pauseMenu', 'options', 'Options'),
  ('pauseMenu', 'help', 'Help'),
  ('pauseMenu', 'mainMenu', 'Main menu'),
  ('pauseMenu', 'exit', 'Quit the game'),
  ('help', 'caption', 'Help'),
  ('help', 'text', 'Click on the ground to walk there, on a creature to attack it and on a person or thing to use it. Q opens the journal, I the inventory, C the character and K the skills. Escape opens this menu; F1 this help.'),
  ('charattrib', 'armourinfo', 'Armour takes the edge off every blow.'),
  ('charattrib', 'experience', 'Experience'),
  ('charattrib', 'experienceinfo', 'How far you are on the way to the next level.'),
  ('charattrib', 'level', 'Level'),
  ('charattrib', 'levelinfo', 'Each level brings attribute points and a skill point.'),
  ('charattrib', 'weapon', 'Weapon'),
  ('charattrib', 'weaponinfo', 'The weapon in your hand.'),
  ('charattrib', 'damage', 'Damage'),
  ('charattrib', 'damageinfo', 'The damage of a blow with your weapon.'),
  ('charattrib', 'health', 'Health'),
  ('charattrib', 'healthinfo', 'Your greatest health. An attribute point raises it.'),
  ('charattrib', 'shield', 'Shield'),
  ('charattrib', 'shieldinfo', 'The shield takes blows before your health does. An attribute point raises it.'),
  ('charattrib', 'energy', 'Mana'),
  ('charattrib', 'energyinfo', 'The mana your spells draw on. An attribute point raises it.'),
  ('character', 'caption', 'Character'),
  ('character', 'inventory', 'Inventory'),
  ('character', 'money', 'Gold:'),
  ('character', 'attribute', 'Attributes'),
  ('character', 'advance_points', 'Points:'),
  ('character', 'class_Hero', 'Wayfarer'),
  ('character', 'scrapping_overlay', 'Scrap items: click an item to break it up.'),
  ('skilltree', 'heading', 'Skills'),
  ('skilltree', 'active', 'Active skills'),
  ('skilltree', 'activeinfo', 'Skills you use in the fight, one at a time.'),
  ('skilltree', 'offensive', 'Offensive skills'),
  ('skilltree', 'offensiveinfo', 'Skills that strengthen your attacks while they are chosen.'),
  ('skilltree', 'defensive', 'Defensive skills'),
  ('skilltree', 'defensiveinfo', 'Skills that protect you while they are chosen.'),
  ('skilltree', 'advpoints', 'Skill points'),
  ('skilltree', 'advpointsinfo', 'Click a skill to learn it with these points.'),
  ('skilltree', 'requireLevel', 'Needs level %i'),
  ('skillInfo', 'level', 'Level'),
  ('skillInfo', 'nextLevelProps', 'Next level:'),
  ('skills', 'persecond', 'per second');

CREATE TABLE Items (id TEXT NOT NULL, content TEXT, info TEXT);
INSERT INTO Items (id, content, info) VALUES
  ('DB:itm_sword', 'Short sword', 'A plain blade of the southern smiths.'),
  ('DB:itm_potion', 'Healing draught', 'Restores a little health.'),
  ('itm_sword', 'Short sword', 'A plain blade of the southern smiths.'),
  ('DB:itm_runesword', 'Rune sword', 'Old runes run along its fuller; a gem would fit the hilt.'),
  ('DB:itm_ruby', 'Ruby', 'A warm red stone. Set into a weapon it burns.'),
  ('DB:itm_leather', 'Leather armour', 'Boiled leather, stiff and dependable.'),
  ('DB:itm_cap', 'Leather cap', 'Keeps the rain and the odd blow off.'),
  ('DB:itm_mana_potion', 'Mana draught', 'Restores a little mana.'),
  ('DB:Gold Coins', 'Gold', 'Coins of the realm.'),
  ('DB:itm_bucket', 'Well bucket', 'The bucket of the old well, dented but whole.'),
  ('DB:itm_cellar_key', 'Cellar key', 'A heavy iron key. It opens the door of the cellar.');

CREATE TABLE ItemType (id TEXT NOT NULL, content TEXT);
INSERT INTO ItemType (id, content) VALUES
  ('DB:weapon', 'Weapon'),
  ('DB:potion', 'Potion'),
  ('DB:head', 'Helmet'),
  ('DB:body', 'Armour'),
  ('DB:all', 'Equipment'),
  ('DB:gold', 'Money'),
  ('DB:potion1', 'Healing draught'),
  ('DB:potion2', 'Mana draught'),
  ('DB:weapon_socket', 'Weapon gem'),
  ('DB:head_socket', 'Helmet gem'),
  ('DB:body_socket', 'Armour gem'),
  ('DB:weapon_NA', 'Weapon (unidentified)'),
  ('DB:head_NA', 'Helmet (unidentified)'),
  ('DB:body_NA', 'Armour (unidentified)'),
  ('DB:all_NA', 'Equipment (unidentified)'),
  ('DB:gold_NA', 'Money (unidentified)'),
  ('DB:potion1_NA', 'Healing draught (unidentified)'),
  ('DB:potion2_NA', 'Mana draught (unidentified)'),
  ('DB:weapon_socket_NA', 'Weapon gem (unidentified)'),
  ('DB:head_socket_NA', 'Helmet gem (unidentified)'),
  ('DB:body_socket_NA', 'Armour gem (unidentified)');

CREATE TABLE Messages (id TEXT NOT NULL, content TEXT, audio TEXT);
INSERT INTO Messages (id, content, audio) VALUES
  ('DB:GameSaved', 'Game saved.', ''),
  ('DB:GameNotSaved', 'The game could not be saved.', ''),
  ('DB:inventory_full', 'There is no room for that in your pack.', ''),
  ('DB:DoNotNeedPotion', 'You do not need that now.', ''),
  ('DB:medi_energy_full', 'You cannot carry any more draughts.', ''),
  ('DB:welcome', 'Welcome to Brask!', 'welcome.ogg'),
  ('DB:charConverted', 'The character can now play in multiplayer games.', ''),
  ('DB:net_wrong_version', 'The server runs another version of the game.', ''),
  ('DB:net_host_left_game', 'The host has left the game.', ''),
  ('DB:net_max_players', 'The game is full.', ''),
  ('DB:net_timeout', 'The server does not answer.', ''),
  ('DB:net_udp_failed', 'The game connection could not be opened.', ''),
  ('welcome', 'Welcome to Brask!', 'welcome.ogg'),
  ('DB:elder_well', 'The old well has run dry since its bucket was lost in the cellar. The key of the cellar door lies down there, by the stairs.', ''),
  ('DB:elder_again', 'Bring the bucket back up from the cellar, and the well will give water again.', ''),
  ('DB:well_dry', 'The well is dry. Without its bucket no water comes up.', '');

CREATE TABLE Names (id TEXT NOT NULL, content TEXT);
INSERT INTO Names (id, content) VALUES
  ('DB:hero', 'Aldric'),
  ('DB:elder', 'Elder Maren'),
  ('elder', 'Elder Maren');

CREATE TABLE Other (id TEXT NOT NULL, content TEXT);
INSERT INTO Other (id, content) VALUES
  ('DB:countdown', 'The gate closes'),
  ('DB:unknown', '???');

CREATE TABLE Quests (id TEXT NOT NULL, value INTEGER NOT NULL, content TEXT, info TEXT);
INSERT INTO Quests (id, value, content, info) VALUES
  ('q_well', 0, 'The old well', 'The elder asked you to look into the old well.'),
  ('q_well', 1, 'The old well', 'You found the missing bucket.'),
  ('q_well', 2, 'The old well', 'The well is clean again.');

CREATE TABLE Skills (id TEXT NOT NULL, content TEXT, info TEXT);
INSERT INTO Skills (id, content, info) VALUES
  ('skl_strike', 'Strike', 'A swift blow with the weapon in hand.'),
  ('skl_heal', 'Mend', 'Heals a little over time.'),
  ('skl_none', 'No skill', 'Choose a skill for this slot.'),
  ('skl_power_strike', 'Power strike', 'A heavy two-handed blow that staggers the foe.'),
  ('skl_fire_bolt', 'Fire bolt', 'Hurls a bolt of fire at the target.'),
  ('skl_fire_bolt2', 'Fire bolt II', 'A hotter bolt of fire that bursts on impact.'),
  ('skl_iron_skin', 'Iron skin', 'Hardens the skin: 5 more armour.');

CREATE TABLE SkillsSpecific (id TEXT NOT NULL, PreString TEXT, PostString TEXT);
INSERT INTO SkillsSpecific (id, PreString, PostString) VALUES
  ('DB:skl_strike', 'Deals', 'damage');

CREATE TABLE books (id TEXT NOT NULL, caption TEXT, content TEXT);
INSERT INTO books (id, caption, content) VALUES
  ('DB:book_well', 'Notes on the well', 'The water turned bitter in the spring.');

CREATE TABLE Dialogues (id TEXT NOT NULL, speaker TEXT, text TEXT);
INSERT INTO Dialogues (id, speaker, text) VALUES
  ('DB:dlg_elder_1', 'DB:elder', 'Something is wrong with the old well.'),
  ('DB:dlg_elder_greeting', 'DB:elder', 'Be welcome in Brask, traveller. Few come this way since the well ran dry.'),
  ('DB:dlg_elder_offer', 'DB:elder', 'Its bucket was lost in the cellar below the village. Will you bring it back up?'),
  ('DB:dlg_elder_accept', 'hero', 'I will look for the bucket.'),
  ('DB:dlg_elder_decline', 'hero', 'Not now.'),
  ('DB:dlg_elder_thanks', 'DB:elder', 'Thank you. The key of the cellar door lies by the stairs down there.');

CREATE TABLE MissionLog (id TEXT NOT NULL, content TEXT);
INSERT INTO MissionLog (id, content) VALUES
  ('DB:OldWell', 'The old well: the elder asked you to bring its lost bucket back up from the cellar.'),
  ('DB:OldWell_done', 'The old well: the bucket is back and the well gives water again.');

CREATE TABLE Subtitles (id TEXT NOT NULL, value INTEGER NOT NULL, speaker TEXT, content TEXT);
INSERT INTO Subtitles (id, value, speaker, content) VALUES
  ('intro', 1, 'DB:elder', 'Wake up, traveller.'),
  ('intro', 2, 'hero', 'Where am I?');

CREATE TABLE level (id TEXT NOT NULL, content TEXT);
INSERT INTO level (id, content) VALUES
  ('DB:village', 'Brask Village'),
  ('DB:cellar', 'The Old Cellar');

COMMIT;
