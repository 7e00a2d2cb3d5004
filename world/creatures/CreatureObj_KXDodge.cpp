// The game creature's side of the player's control: the dodge in a world direction, the
// stuck-move flag and the blocked move that the hero's input controller hears of.
#include <cmath>

#include "net/GameNetworkNode.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_Viewer.h"

namespace {

// Quarter turns per radian, and a quarter turn, in the precision the dodge directions use.
constexpr float kQuarterTurnsPerRadian = 0.6366203f;
constexpr float kQuarterTurn = 1.570795f;

// The dodge direction (0 left, 1 right, 2 forward, 3 back) of k quarter turns off the facing.
int DodgeDirectionOf(long k) {
  switch (k) {
    case -1: return 0;
    case 0: return 2;
    case 1: return 1;
    default: return 3;
  }
}

}  // namespace

bool CreatureObj_KX::DodgeTowards(const float* direction) {
  if (!direction) return false;
  const float a = std::atan2(direction[1], direction[0]);
  // A network client asks the server, which carries the dodge out.
  GameCtrl* control = GetGameCtrl();
  if (control && control->IsMultiplayer() && !control->IsDedicatedServer()) {
    if (auto* node = dynamic_cast<GameNetworkNode*>(control)) node->SendObjectAction(a, this);
    return true;
  }
  // The dodge of the four whose direction lies nearest to d; the creature then turns so that
  // this dodge points along d.
  const float f = GetAngle();
  const long k = std::lround(AngleDifference(f, a) * kQuarterTurnsPerRadian);
  Dodge(DodgeDirectionOf(k));
  const float turned = f + AngleDifference(f + float(k) * kQuarterTurn, a);
  SetAngle(turned);
  moveAngle = turned;
  return true;
}

void CreatureObj_KX::OnMoveRefused() {
  CreatureObj::OnMoveRefused();
  moveBlocked = true;
}

void CreatureObj_KX::OnMoveBlocked(WorldElemBase* blocker) {
  CreatureObj::OnMoveBlocked(blocker);
  auto* own = dynamic_cast<KorvexInputCtrl*>(controller);
  if (!own || !blocker) return;
  // A wall counts through the element it belongs to; a wall of its own and an effect do not
  // count.
  WorldElemBase* considered = blocker;
  // A world element is no wall: only what is neither is asked its class.
  if (blocker->GetType() == kElemWall || (!blocker->AsWorldElem() && dynamic_cast<VSD_WallIntern*>(blocker))) {
    WorldElemGridBase* root = blocker->GetRootParent(true);
    considered = root && root != blocker ? root->AsElementBase() : nullptr;
  }
  if (!considered || considered->GetType() == kElemEffect || considered->GetType() == kElemNone) return;
  if (WorldElem* element = considered->AsWorldElem()) own->OnMoveBlocked(element);
}
