#pragma once
// The exit slide show: shows a list of images one after the other on the whole screen,
// cross-fading from each to the next, with its own timed render loop, until the list ends,
// Escape is pressed or the program is to quit.

#include <functional>

#include "core/Error.h"
#include "core/FileList.h"
#include "core/Geometry.h"
#include "engine/gfx/RVM_Texture.h"

class RVM_Gfx;
class RVM_InputKeyboard;

class SlideShowPlayer : public ErrorClass {
 public:
  // Takes the global graphics object and keyboard.
  SlideShowPlayer();
  ~SlideShowPlayer() override;

  // 1 when Escape or a quit request ended the show, 0 when it ran to its end.
  int Run(const FileList& list);

  void SetFit(bool fitImages) { fit = fitImages; }
  void SetDisplayTime(float seconds) { displayTime = seconds; }
  float GetDisplayTime() const { return displayTime; }
  // Called once a pass: handles the window's messages and answers whether the program is to
  // quit (the program entry's; none: never).
  void SetFrameHook(std::function<bool()> hook) { frameHook = std::move(hook); }
  // Releases the images of both slides.
  void ReleaseTextures();

  // The list entries the last run stepped through, missing files included, and the frames it
  // drew.
  int GetLastStepCount() const { return steps; }
  int GetFramesDrawn() const { return framesDrawn; }
  // The screen rectangle an image of the size takes.
  IntRect GetImageRect(int imageWidth, int imageHeight) const;

 private:
  // 1 an image is loaded, -1 its file is missing, 0 the list has ended.
  int NextImage();
  // Shows the current image until its time is up: 1, or 0 when the show is to end.
  int Loop();
  bool QuitRequested();
  void DrawImage(RVM_Texture* image, int alpha);

  FileList files;
  RVM_Gfx* gfx = nullptr;
  RVM_InputKeyboard* keyboard = nullptr;
  RVM_Texture* current = nullptr;
  RVM_Texture* previous = nullptr;
  RVM_Texture textures[2];
  float fade = 0.0f;
  float fadeSpeed = 1.0f;
  float displayTime = 5.0f;
  int index = -1;
  bool fit = false;
  bool quit = false;
  int steps = 0;
  int framesDrawn = 0;
  std::function<bool()> frameHook;
};
