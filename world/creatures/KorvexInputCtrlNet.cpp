// The player's input messages to the server in a network game: the commands given by clicks,
// the buttons released, the ground point under the mouse and the dodges. The server's input
// controller of the player replays them on the player's creature; until a client runs in a
// game (connection state 10) nothing is sent.
#include <algorithm>
#include <cstring>

#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

enum : uint16_t {
  kPointCommand = 0xA001,
  kTargetCommand = 0xA002,
  kButtonReleased = 0xA003,
  kMouseGroundPoint = 0xA100,
  kNoMouseGroundPoint = 0xA101,
  kDodge = 0xA200,
};
// The fastest rate of mouse messages: 30 a second.
constexpr double kMouseSendInterval = 1.0 / 30.0;
// The channel of the input messages: UDP when the client has a UDP connection.
constexpr int32_t kInputChannel = 1;

// The network node of a client that plays on a server, else null.
GameNetworkNode* RunningClient(KorvexGameCtrl* game) {
  if (!game || game->IsDedicatedServer() || !game->IsMultiplayer() ||
      game->GetConnectionState() < GameNetworkNode::eRunningGame)
    return nullptr;
  return game;
}

void PutFloat(std::vector<uint8_t>& out, float value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

void PutInt(std::vector<uint8_t>& out, int32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const String& text) {
  PutInt(out, text.GetLength());
  if (text.GetLength() > 0) out.insert(out.end(), text.CStr(), text.CStr() + text.GetLength());
}

// One unit of the kind in a packet of its own, flushed at once.
bool SendInputUnit(GameNetworkNode& node, uint16_t kind, const std::vector<uint8_t>& unit) {
  if (!node.BeginPacket(-1, kInputChannel, kind)) return false;
  return node.WriteData(unit.data(), int32_t(unit.size()), true);
}

// The head of both commands: mode, three bytes of padding.
std::vector<uint8_t> CommandHead(int mode) { return {uint8_t(mode), 0, 0, 0}; }

}  // namespace

void KorvexInputCtrl::SendPointCommand(int mode, float x, float y) {
  if (mode < 0 || mode >= kButtonCount) return;
  if (GameNetworkNode* node = RunningClient(GetKorvexGameCtrl())) {
    std::vector<uint8_t> unit = CommandHead(mode);
    PutFloat(unit, x);
    PutFloat(unit, y);
    if (mode == 1 || mode == 2) PutString(unit, attackStrategy ? attackStrategy->name : String());
    SendInputUnit(*node, kPointCommand, unit);
  }
  releasePending[mode] = 1;
}

void KorvexInputCtrl::SendTargetCommand(int mode, WorldElem* element) {
  if (mode < 0 || mode >= kButtonCount) return;
  if (GameNetworkNode* node = RunningClient(GetKorvexGameCtrl())) {
    std::vector<uint8_t> unit = CommandHead(mode);
    PutInt(unit, element ? element->objectId : -1);
    int32_t tag = -1;
    if (element) tag = element->IsWorldElem() ? element->MyRnd : 0;
    PutInt(unit, tag);
    if (mode == 1 || mode == 2) PutString(unit, attackStrategy ? attackStrategy->name : String());
    SendInputUnit(*node, kTargetCommand, unit);
  }
  releasePending[mode] = 1;
}

void KorvexInputCtrl::SendPlayerInput() {
  CreatureObj* creature = GetMainCreature();
  if (!creature || creature->IsDead() || !RunningClient(GetKorvexGameCtrl())) return;
  SendButtonReleases();
  if (held[1] || held[2] || held[0]) SendMousePoint((held[1] && held[3]) || held[2]);
  CreatureObj_KX* hero = GetHero();
  if (!hero) return;
  if (held[1] && (held[3] || attackElement.Get())) hero->shieldRechargeTimer = 0.0f;
  if (hero->dodgeEnergy + 0.0001f >= 1.0f) {
    float direction[2] = {0.0f, 0.0f};
    GetDodgeDirection(direction, hero);
    if (direction[0] != 0.0f || direction[1] != 0.0f) {
      SendDodge(direction[0], direction[1]);
      hero->dodgeEnergy = std::max(hero->dodgeEnergy - 1.0f, 0.0f);
      hero->shieldRechargeTimer = 0.0f;
    }
  }
}

void KorvexInputCtrl::SendButtonReleases() {
  GameNetworkNode* node = RunningClient(GetKorvexGameCtrl());
  if (!node) return;
  for (int button = 0; button < kButtonCount; ++button) {
    if (!releasePending[button] || held[button]) continue;
    SendInputUnit(*node, kButtonReleased, {uint8_t(button)});
    releasePending[button] = 0;
  }
}

void KorvexInputCtrl::SendMousePoint(bool atAimHeight) {
  KorvexGameCtrl* game = GetKorvexGameCtrl();
  GameNetworkNode* node = RunningClient(game);
  if (!node) return;
  const double now = game->GetGameClock();
  if (lastMouseSendTime >= 0.0 && now - lastMouseSendTime < kMouseSendInterval) return;
  lastMouseSendTime = now;
  float point[2] = {0.0f, 0.0f};
  if (atAimHeight ? GetMouseAimPoint(point) : GetMouseGroundPoint(point, false)) {
    std::vector<uint8_t> unit;
    PutFloat(unit, point[0]);
    PutFloat(unit, point[1]);
    SendInputUnit(*node, kMouseGroundPoint, unit);
    return;
  }
  // A unit of no bytes: the header alone, stacked onto an open packet of the same kind.
  if (node->BeginPacket(0, kInputChannel, kNoMouseGroundPoint)) node->FlushPacket();
}

void KorvexInputCtrl::SendDodge(float x, float y) {
  GameNetworkNode* node = RunningClient(GetKorvexGameCtrl());
  if (!node) return;
  std::vector<uint8_t> unit;
  PutFloat(unit, x);
  PutFloat(unit, y);
  SendInputUnit(*node, kDodge, unit);
}
