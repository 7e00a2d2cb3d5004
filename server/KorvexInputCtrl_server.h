#pragma once
// A remote player's input on the server: the game's input controller fed by the player's
// messages in place of the mouse, keys and camera, which the server does not have. The
// controller's update then runs the inherited attack and movement logic from the state the
// messages left behind. Strategies and skills arrive looked up by the server's controller.

#include "world/creatures/KorvexInputCtrl.h"

class KorvexInputCtrl_server : public KorvexInputCtrl {
 public:
  explicit KorvexInputCtrl_server(int kind = 1);

  // The attack and movement logic with the step; there are no devices to read.
  void UpdatePlayerCreature(float dt) override;
  // The target position the player points at, when valid; false otherwise.
  bool GetMouseGroundPoint(float* out, bool atAimHeight) override;
  // The received move direction, taken once: a second read gives (0, 0).
  float* GetDodgeDirection(float* out, CreatureObj* creature) override;
  // A player's controller asks the owning client to pick the item up; any other calls the
  // controller's pick-up.
  void PickUpTarget(CreatureObj* creature) override;

  // --- the player's messages (buttons 0 to 3; other buttons change nothing) ---
  // Button 0 walks to (x, y); 1 and 2 use the strategy at (x, y) as the primary or the
  // secondary action; 3 only presses the button.
  void OnActionAtPosition(int32_t button, float x, float y, KI_Strategy* strategy);
  // Only for an existing object: 0 takes it as the target, 1 and 2 use the strategy on it.
  void OnActionOnObject(int32_t button, WorldElem* object, KI_Strategy* strategy);
  void OnActionReleased(int32_t button);
  void OnCursorPosition(float x, float y);
  void OnCursorCleared() { m_TargetValid = false; }
  void OnMoveDirection(float x, float y);
  // Slot 1 active, 2 offensive, 3 defensive; null empties it.
  void SetSkillSlot(int slot, SkillTreeEntry* skill);
  // After the creature's mana was lowered for an action: a secondary use ends its button.
  void OnManaUsed(CreatureObj* creature);

  bool IsTargetValid() const { return m_TargetValid; }

 protected:
  float m_TargetX = 0.0f, m_TargetY = 0.0f;
  bool m_TargetValid = false;
  float m_MoveX = 0.0f, m_MoveY = 0.0f;
};
