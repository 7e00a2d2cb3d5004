/*
 * Holds the protocol's catalogue as one macro that applies a caller's X to each row, so tables
 * built from it cannot drift apart. GameMessages.h expands it into a Traits specialisation per
 * message struct, which gives the kind and sizes at compile time. GameMessages.cpp expands it into
 * the array that FindGameMessageInfo searches by kind at run time. DecodeUnit joins the two: it
 * takes the kind from Traits and dereferences the row found for it without a null test, which
 * holds because both come from the same rows.
 */
#pragma once
// Every message kind of the game protocol, once: X(name, kind, smallest unit, largest unit,
// channel, client flushes at once, direction). A fixed-size kind has equal sizes; kVarUnit marks a
// variable-size kind (one unit per packet, the header carries its size). Channel 1 is the
// UDP connection when the peer has one, else TCP.

#include <cstdint>

// Negative, so it can never equal a real byte count. IsValidUnitSize tests for it first and then
// takes kMaxVariableUnitBytes as the upper limit in place of this value.
constexpr int32_t kVarUnit = -1;
// Directions: server to client, client to server, both.
constexpr int kToClient = 1, kToServer = 2, kBothWays = 3;

// Name must be a struct in NetMsg, since Traits is specialised on it, and kinds must be distinct,
// since the lookup returns the first match. The smallest size is the sum of the fixed fields plus
// the smallest tail, so it must change together with the struct's Write and Read: AddObject is 18
// for the position, 128 for the config id, 4 for the tag and 1 for the flag, 151. Dummy alone has
// unequal sizes without kVarUnit, which admits 0 to 8 bytes.
#define BRASK_NET_MESSAGES(X)                                       \
  X(PosUpdate, 0x0100, 18, 18, 1, false, kBothWays)                    \
  X(ChatMessage, 0x0200, 4, kVarUnit, 0, true, kBothWays)              \
  X(PlayerInfo, 0x0300, 259, kVarUnit, 0, true, kToServer)             \
  X(LoadLevelRequest, 0x0400, 144, 144, 0, false, kToClient)           \
  X(LevelLoaded, 0x0500, 0, 0, 0, true, kToServer)                     \
  X(AddObject, 0x0600, 151, kVarUnit, 0, false, kToClient)             \
  X(SetMainChar, 0x0700, 22, 22, 0, false, kToClient)                  \
  X(SetHostingChar, 0x0701, 0, 0, 0, true, kToServer)                  \
  X(CreatureSetMovement, 0x0800, 29, 29, 0, true, kToServer)           \
  X(CreatureSetRotVal, 0x0801, 12, 12, 0, false, kToServer)            \
  X(AnicycleUpdate, 0x0900, 12, 12, 0, false, kToClient)               \
  X(DeleteObject, 0x0A00, 14, 14, 0, false, kToClient)                 \
  X(Dummy, 0x0B00, 0, 8, 0, true, kToServer)                           \
  X(ObjectAction, 0x0C00, 10, 10, 0, false, kToServer)                 \
  X(WorldEvent, 0x0D00, 2, kVarUnit, 0, true, kBothWays)               \
  X(SetEquipment, 0x0E00, 12, kVarUnit, 0, true, kBothWays)            \
  X(ObjectChecksums, 0x0F00, 20, 20, 0, false, kToClient)              \
  X(ObjectChecksumsFinished, 0x0F01, 0, kVarUnit, 0, false, kToClient) \
  X(SyncRequest, 0x1000, 13, 13, 0, false, kToServer)                  \
  X(LevelInitSyncRequests, 0x1001, 0, 0, 0, true, kToServer)           \
  X(ObjectSync, 0x1100, 13, kVarUnit, 0, false, kToClient)             \
  X(LevelInitSync, 0x1101, 13, kVarUnit, 0, false, kToClient)          \
  X(ObjNotExisting, 0x1102, 12, 12, 0, false, kToClient)               \
  X(SyncFinished, 0x1200, 0, 0, 0, true, kToServer)                    \
  X(DropItem, 0x1300, 10, kVarUnit, 0, true, kToServer)                \
  X(GameBasics, 0x1400, 10, 10, 0, false, kToClient)                   \
  X(UseObject, 0x1500, 21, 21, 0, true, kBothWays)                     \
  X(RunScript, 0x1600, 36, kVarUnit, 0, true, kBothWays)               \
  X(RunScriptFunction, 0x1700, 25, kVarUnit, 0, false, kToClient)      \
  X(DeleteWall, 0x1800, 13, 13, 0, false, kToClient)                   \
  X(CreatureSetAction, 0x1900, 28, kVarUnit, 0, true, kToServer)       \
  X(PerformActionShot, 0x2001, 28, kVarUnit, 1, false, kToClient)      \
  X(PerformActionEffect, 0x2003, 24, kVarUnit, 1, false, kToClient)    \
  X(SetHealth, 0x2100, 12, 12, 0, false, kToClient)                    \
  X(HealthState, 0x2101, 10, 10, 1, false, kBothWays)                  \
  X(CreatureKilled, 0x2300, 8, 8, 0, false, kBothWays)                 \
  X(GainXP, 0x2400, 12, 12, 0, false, kToClient)                       \
  X(DialogAnswered, 0x2500, 4, 4, 0, true, kToServer)                  \
  X(ReviveCreature, 0x2600, 12, 12, 0, false, kBothWays)               \
  X(PickUp, 0x2700, 16, 16, 0, false, kToClient)                       \
  X(TimeSync, 0x2800, 8, 8, 1, false, kToClient)                       \
  X(SubtractMana, 0x2900, 12, 12, 0, false, kToClient)                 \
  X(SaveCharacterRequest, 0x3000, 0, 0, 0, false, kToClient)           \
  X(ServerInfo, 0x4000, 12, 12, 0, false, kToClient)                   \
  X(DisconnectRequest, 0x4001, 4, 4, 0, false, kToClient)              \
  X(CharLevelChange, 0x4100, 12, 12, 0, false, kBothWays)              \
  X(LoadCheckpoint, 0x4200, 4, 4, 0, true, kToServer)                  \
  X(RestartLevel, 0x4300, 0, 0, 0, true, kToServer)                    \
  X(CreatureCurAction, 0x4400, 8, kVarUnit, 0, false, kToClient)       \
  X(BloodEffect, 0x4500, 5, 5, 1, false, kToClient)
