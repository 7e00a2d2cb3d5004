#pragma once
// SoundEventCtrl: a game controller that keeps the names of the sounds queued as its events.

#include <string>
#include <vector>

#include "game/rules/KorvexGameCtrl.h"

class SoundEventCtrl : public KorvexGameCtrl {
 public:
  std::vector<std::string> sounds;
  void AddNetEvent(const WorldEvent& event) override {
    // A sound event's payload begins with the sound's name.
    if (event.type == WorldEvent::kSound && event.data) sounds.emplace_back(reinterpret_cast<const char*>(event.data));
    KorvexGameCtrl::AddNetEvent(event);
  }
  // How many times the sound was queued.
  int Played(const char* sound) const {
    int n = 0;
    for (const auto& s : sounds) n += s == sound ? 1 : 0;
    return n;
  }
};
