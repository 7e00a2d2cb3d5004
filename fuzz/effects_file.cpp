// The effects file reader on any text read as cfg/effects.cfg is: a first load, then a
// reload of the same text into the loaded definitions; every element of every definition is
// then run as an effect object at a few times and drawn as one frame (without a device).
#include <cstdint>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/NamedValueMap.h"
#include "engine/effects/VisualEffectSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

void RunElements(VisualEffectSystem& system) {
  std::vector<VisualEffectObject> objects;
  const DynaMem<String, 4, 1>& names = system.GetEffectNames();
  for (int i = 0; i < names.GetCount() && objects.size() < 256; ++i) {
    VisualEffect* effect = system.FindEffect(names.GetAt(i)->CStr());
    if (!effect) continue;
    for (int kind = VisualEffectElement::kMesh; kind <= VisualEffectElement::kSpecial; ++kind)
      for (int n = 0; n < effect->GetElementCount(kind) && n < 8; ++n) {
        VisualEffectObject& o = objects.emplace_back();
        o.Reset();
        o.m_Kind = kind;
        o.m_Element = effect->GetElement(kind, n);
        o.m_Random[0] = 0.25f;
        o.m_Random[3] = 0.75f;
        o.m_CountIndex = 0.5f;
      }
  }
  for (double t : {0.0, 0.5, 3.0}) {
    for (VisualEffectObject& o : objects) {
      o.m_Time = t;
      o.Update();
      o.IsFinished();
      system.AddObject(&o);
    }
    system.DrawObjects();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::GameDataInput input({{"Speed", 2.5}});
  if (!input.Load(data, size)) return 0;
  VisualEffectSystem system;
  for (bool reload : {false, true}) {
    try {
      system.ReadEffects(input.reader, reload);
    } catch (const ErrorMsg&) {
      // A bad entry stops the load; what was read stays.
    }
  }
  try {
    RunElements(system);
  } catch (const ErrorMsg&) {
  }
  return 0;
}
