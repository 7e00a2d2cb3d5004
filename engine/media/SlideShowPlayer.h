#pragma once
// The exit slide show: shows a list of images one after the other on the whole screen,
// cross-fading from each to the next, until the list ends, Escape is pressed or the program
// is to quit. Drawing the images needs the graphics layer's textures; until the show has
// them it steps through the list without showing anything.

#include "core/Error.h"
#include "core/FileList.h"

class SlideShowPlayer : public ErrorClass {
 public:
  SlideShowPlayer();
  ~SlideShowPlayer() override;

  // 1 when Escape or a quit request ended the show, 0 when it ran to its end.
  int Run(const FileList& list);

  void SetFit(bool fitImages) { fit = fitImages; }
  void SetDisplayTime(float seconds) { displayTime = seconds; }
  float GetDisplayTime() const { return displayTime; }
  // Releases the images of both slides.
  void ReleaseTextures();

  // The list entries the last run stepped through, missing files included.
  int GetLastStepCount() const { return steps; }

 private:
  // 1 an image is loaded, -1 its file is missing, 0 the list has ended.
  int NextImage();
  // Shows the current image until its time is up: 1, or 0 when the show is to end.
  int Loop();

  FileList files;
  int current = -1, previous = -1;  // slide slots 0 and 1, -1 for none
  float fade = 0.0f;
  float displayTime = 5.0f;
  int index = -1;
  bool fit = false;
  int steps = 0;
};
