#include "engine/media/SlideShowPlayer.h"

#include "platform/fs/PathResolver.h"

SlideShowPlayer::SlideShowPlayer() { SetClassName("SlideShowPlayer"); }

SlideShowPlayer::~SlideShowPlayer() { ReleaseTextures(); }

void SlideShowPlayer::ReleaseTextures() {}

int SlideShowPlayer::Run(const FileList& list) {
  index = -1;
  current = previous = -1;
  files = list;
  steps = 0;
  for (;;) {
    int result = NextImage();
    if (result == 0) break;
    ++steps;
    if (result == 1) {
      fade = 0.0f;
      if (Loop() == 0) return 1;
    }
  }
  if (steps > 0) {
    fade = 0.0f;
    Loop();
  }
  return 0;
}

int SlideShowPlayer::NextImage() {
  ++index;
  int swap = current;
  current = previous;
  previous = swap;
  if (index >= files.GetCount()) {
    current = -1;
    return 0;
  }
  const FileListData* entry = files.GetAt(index);
  if (!entry || !platform::PathExists(entry->name.CStr())) {
    current = -1;
    return -1;
  }
  if (current < 0) current = previous == 0 ? 1 : 0;
  return 1;
}

int SlideShowPlayer::Loop() {
  // Without images to draw the slide's time is not waited for.
  return current < 0 ? 0 : 1;
}
