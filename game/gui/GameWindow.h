#pragma once
// The base of the game's windows that the controller holds: their visibility.

class GameWindow {
 public:
  virtual ~GameWindow() = default;
  virtual void Show(bool show) { visible = show; }
  bool IsVisible() const { return visible; }

 private:
  bool visible = false;
};
