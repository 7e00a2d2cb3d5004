#include "core/SmartPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/DynaMem.h"

namespace {

struct Target : public virtual SmartClass {
  int value = 0;
};

// A target whose SmartClass part sits at an offset, behind another base.
struct Padding {
  virtual ~Padding() = default;
  double pad[3] = {};
};
struct Door : public Padding, public Target {
  // A pointer inside the target itself, released while the target is destroyed.
  SmartPtr<Door> self;
};

int CountInLog(const std::string& line) {
  const std::string log = ReadWholeFile("logfile.txt");
  int n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(SmartPtrTest, DestroyingTheTargetNullsEveryPointer) {
  auto object = std::make_unique<Target>();
  SmartPtr<Target> a, b;
  a.Set(object.get());
  b = object.get();
  EXPECT_EQ(a.GetId(), 0);
  EXPECT_EQ(b.GetId(), 1);
  EXPECT_EQ(a->value, 0);
  a->value = 7;
  EXPECT_EQ((*b).value, 7);
  object.reset();
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(a.GetId(), -1);
  EXPECT_EQ(b.GetId(), -1);
  EXPECT_FALSE(a);
}

TEST(SmartPtrTest, RegistersOncePerPointerAndReusesFreedIds) {
  Target object;
  SmartPtr<Target> a(&object);
  a.Set(&object);
  EXPECT_EQ(object.GetPointerList().GetCount(), 1);
  EXPECT_EQ(object.GetPointerList().GetCapacity(), 2);

  SmartPtr<Target> b(&object), c(&object);
  EXPECT_EQ(c.GetId(), 2);
  EXPECT_EQ(object.GetPointerList().GetCapacity(), 10);
  a.Set(nullptr);
  EXPECT_EQ(a.GetId(), -1);
  SmartPtr<Target> d(&object);
  EXPECT_EQ(d.GetId(), 0);

  Target other;
  b.Set(&other);  // moving to another target frees the id at the first
  EXPECT_EQ(b.GetId(), 0);
  EXPECT_EQ(object.GetPointerList().GetCount(), 2);
  {
    SmartPtr<Target> scoped(&object);
    EXPECT_EQ(scoped.GetId(), 1);
  }
  EXPECT_EQ(object.GetPointerList().GetCount(), 2);
}

TEST(SmartPtrTest, BackReferenceListGrowsLikeAnyList) {
  Target object;
  SmartPtr<Target> pointers[21];
  std::vector<int> capacities;
  for (SmartPtr<Target>& p : pointers) {
    p.Set(&object);
    if (capacities.empty() || capacities.back() != object.GetPointerList().GetCapacity())
      capacities.push_back(object.GetPointerList().GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{2, 10, 20, 33}));
  EXPECT_EQ(pointers[20].GetId(), 20);
}

TEST(SmartPtrTest, CopiesRegisterThemselves) {
  Target object;
  SmartPtr<Target> a(&object);
  SmartPtr<Target> copy(a);
  EXPECT_EQ(copy.Get(), &object);
  EXPECT_EQ(copy.GetId(), 1);
  SmartPtr<Target> assigned;
  assigned = a;
  EXPECT_EQ(assigned.GetId(), 2);
  assigned = a;  // same target: nothing changes
  EXPECT_EQ(object.GetPointerList().GetCount(), 3);

  SmartPtr<Target> empty;
  assigned = empty;
  EXPECT_EQ(assigned.Get(), nullptr);
  EXPECT_EQ(assigned.GetId(), -1);
  EXPECT_EQ(object.GetPointerList().GetCount(), 2);

  // The containers copy their elements through the copy constructor.
  DynaMem<SmartPtr<Target>, 4, 1> list;
  list.GetSlot(list.Add())->Set(&object);
  DynaMem<SmartPtr<Target>, 4, 1> listCopy(list);
  EXPECT_EQ(listCopy.GetSlot(0)->Get(), &object);
  EXPECT_NE(listCopy.GetSlot(0)->GetId(), list.GetSlot(0)->GetId());
  EXPECT_EQ(object.GetPointerList().GetCount(), 4);
}

TEST(SmartPtrTest, CopyingATargetNeverCopiesItsBackReferences) {
  auto first = std::make_unique<Target>();
  SmartPtr<Target> p(first.get());
  Target copy(*first);
  EXPECT_EQ(copy.GetPointerList().GetCount(), 0);

  Target other;
  SmartPtr<Target> q(&other);
  *first = other;  // the assigned object keeps the pointers already at it
  EXPECT_EQ(first->GetPointerList().GetCount(), 1);
  first.reset();
  EXPECT_EQ(p.Get(), nullptr);
  EXPECT_EQ(q.Get(), &other);
}

TEST(SmartPtrTest, MismatchedAndInvalidIdsAreLoggedAndIgnored) {
  Target object;
  SmartPtr<Target> held(&object);
  SmartPtr<Target> stranger;
  const int before = CountInLog("SmartClass: Pointer ID does not match pointer");
  object.UnregisterPointer(0, &stranger);
  EXPECT_EQ(CountInLog("SmartClass: Pointer ID does not match pointer"), before + 1);
  EXPECT_EQ(object.GetPointerList().GetSlot(0), &held);

  const int invalid = CountInLog("SmartClass: Invalid pointer ID");
  for (int id : {-1, 1, 2, 1000}) object.UnregisterPointer(id, &held);
  EXPECT_EQ(CountInLog("SmartClass: Invalid pointer ID"), invalid + 4);
  EXPECT_EQ(object.GetPointerList().GetCount(), 1);
  EXPECT_EQ(held.Get(), &object);
}

TEST(SmartPtrTest, WorksThroughAVirtualBaseAtAnOffset) {
  const int mismatches = CountInLog("SmartClass:");
  SmartPtr<Door> outside;
  SmartPtr<Target> asTarget;
  {
    Door door;
    door.self.Set(&door);
    outside = &door;
    asTarget = &door;
    EXPECT_EQ(outside.Get(), &door);
    EXPECT_EQ(static_cast<Target*>(asTarget), static_cast<Target*>(&door));
    EXPECT_EQ(door.GetPointerList().GetCount(), 3);
  }
  EXPECT_EQ(outside.Get(), nullptr);
  EXPECT_EQ(asTarget.Get(), nullptr);
  EXPECT_EQ(CountInLog("SmartClass:"), mismatches);
}

// A target that may destroy itself while it runs, as an element's update may delete the
// element: the guards of the frames that called it read false afterwards, those of frames
// that have returned are gone from it, and the target's own pointers are left alone.
struct SelfDeleting : public Padding, public Target {
  std::unique_ptr<SelfDeleting>* owner = nullptr;
  // Destroys the target at the given depth of nested calls; reports what each frame's guard
  // says after its inner call.
  void Run(int depth, int deleteAt, std::string& seen) {
    const SmartGuard self(this);
    if (depth == deleteAt) {
      owner->reset();
      seen += "x";
      return;
    }
    if (depth < 3) Run(depth + 1, deleteAt, seen);
    seen += self ? "1" : "0";
  }
};

TEST(SmartPtrTest, GuardsTellWhetherTheirTargetStillLives) {
  // Depth at which the target is destroyed (none: 9), the guards' answers from the inside out.
  const struct {
    int deleteAt;
    const char* seen;
  } cases[] = {{9, "1111"}, {3, "x000"}, {1, "x0"}, {0, "x"}};
  for (const auto& c : cases) {
    auto object = std::make_unique<SelfDeleting>();
    object->owner = &object;
    SmartPtr<Target> outside(object.get());
    std::string seen;
    object->Run(0, c.deleteAt, seen);
    EXPECT_EQ(seen, c.seen) << "destroyed at depth " << c.deleteAt;
    EXPECT_EQ(outside.Get() == nullptr, c.deleteAt != 9);
    // A target that lived on holds no guard of the calls that returned: a later guard and
    // the target's end touch none of them.
    if (object) {
      {
        const SmartGuard again(object.get());
        EXPECT_TRUE(again);
      }
      object.reset();
    }
  }
  // A guard of nothing is false and harmless.
  const SmartGuard none(nullptr);
  EXPECT_FALSE(none);
}

TEST(SmartPtrTest, ACopyStartsWithoutTheGuardsOfItsOriginal) {
  Target original;
  const SmartGuard guard(&original);
  {
    auto copy = std::make_unique<Target>(original);
    Target assigned;
    assigned = original;
  }
  // Neither the copy's end nor the assigned one's cleared the original's guard.
  EXPECT_TRUE(guard);
}
