// Placeholder bodies; the real ones replace this file.
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"

void CreatureObj::SetStrategy(KI_Strategy* s) { currentStrategy = s; }
void CreatureObj::SetStrategyByName(const char*, bool) {}
void CreatureObj::SetStrategyID(int id) {
  if (id != strategyId) {
    previousStrategyId = strategyId;
    strategyId = id;
  }
}
void CreatureObj::RequestReassessment(int) { reassessNow = 1; }
void CreatureObj::TriggerOnAttacked(WorldElem*) {}
void CreatureObj::AddForcedStrategy(int, float) {}
void CreatureObj::ResetAIDecisions() {}
void CreatureObj::AddForcedAction(int, int, float) {}
void CreatureObj::RemoveForcedActions(int) {}
void CreatureObj::RecalcForcedActionMaxima() {}
void CreatureObj::GetCurrentAIAction(KI_ActionData& out) { out.Reset(); }
KI_ActionData* CreatureObj::GetCurrentAIActionRecord() { return nullptr; }
WorldElem* CreatureObj::GetTargetByID(int) { return nullptr; }
void CreatureObj::SetLastEnemy(WorldElem* enemy) { lastEnemy.Set(enemy); }
float CreatureObj::DistanceToPointXY(float, float) { return 0.0f; }
float CreatureObj::DistanceBetween(WorldElem*) { return 0.0f; }
bool CreatureObj::CanSeeTargetCached(WorldElem*) { return true; }
bool CreatureObj::CanMoveTo(float, float) { return true; }
Vec2 CreatureObj::FindFreeMovePoint(float, float, float, float, float dx, float dy) { return Vec2{dx, dy}; }
void CreatureObj::UpdateForcedStrategies(float) {}
