// The strategy reader on any text read as cfg\strategy.cfg is: a configuration reader with its
// entries indexed by "desc" and numbers that may name constants. The strategies it fills are
// copied and their entries walked; a second read into the same table empties it first.
#include <cstdint>

#include "core/ConfigFileReader.h"
#include "core/NamedValueMap.h"
#include "fuzz/FuzzSupport.h"
#include "game/data/KI_Strategy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::GameDataInput input({{"Near", 50}, {"Big", 1e30}});
  if (!input.Load(data, size)) return 0;
  StrategyTable table;
  for (int pass = 0; pass < 2; ++pass) {
    try {
      ReadStrategyTable(input.reader, table, input.reporter);
    } catch (const ErrorMsg&) {
      // A bad entry stops the load; what was read stays in the table.
    }
  }
  float sum = 0.0f;
  table.ResetIterator();
  while (KI_Strategy* strategy = table.GetNext()) {
    KI_Strategy copy = *strategy;
    for (const KI_StratBlock& block : copy.blocks)
      for (int i = 0; i < block.GetCount(); ++i) {
        const KI_StratEntry& entry = *block.GetAt(i);
        sum += entry.scoreDist.Evaluate(100.0f) + entry.angle + float(entry.target + entry.positionTarget);
        for (const BezierSpline<float>& curve : entry.scoreMobVariables) sum += curve.Evaluate(0.5f);
      }
  }
  volatile float sink = sum;
  (void)sink;
  return 0;
}
