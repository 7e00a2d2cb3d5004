/*
 * Checks small helpers for paths, bounded copying, version texts, fatal exit, vectors, matrices
 * and cloning. Most text helpers run through tables of cases, with null or undersized input beside
 * them. Damage and FireDamage form a two-level hierarchy for the clone test, where Create and
 * CopyFrom must carry class and fields across a base pointer.
 */
#include "core/Utilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestSupport.h"
#include "core/DynamicObject.h"
#include "core/Error.h"
#include "core/Vector.h"

namespace {

// Makes comparisons go by content; EXPECT_EQ on two char16_t pointers would compare addresses.
std::u16string Text16(const char16_t* s) { return std::u16string(s); }

// The path is cut at its last separator of either kind, which belongs to neither part, so "save\"
// has an empty file name and "/b" an empty directory.
TEST(UtilitiesTest, PathParts) {
  struct Case {
    const char* path;
    const char* file;
    const char* directory;
  } cases[] = {
      {"levels\\menu\\menu.cfg", "menu.cfg", "levels\\menu"},
      {"levels/menu/menu.cfg", "menu.cfg", "levels/menu"},
      {"levels/menu\\menu.cfg", "menu.cfg", "levels/menu"},
      {"menu.cfg", "menu.cfg", ""},
      {"a/b", "b", "a"},
      {"save\\", "", "save"},
      {"/b", "b", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetFileNamePart(c.path).CStr(), c.file) << c.path;
    EXPECT_STREQ(GetDirectoryPart(c.path).CStr(), c.directory) << c.path;
  }
  EXPECT_STREQ(GetFileNamePart(nullptr).CStr(), "");
  EXPECT_STREQ(GetDirectoryPart(nullptr).CStr(), "");
}

// The result is the copied length plus one, or 1 when the text was cut: "abc" needs size 5 and
// gives 4, while size 4 keeps "ab" and gives 1. An empty source gives 1 too, so 1 alone does not
// prove a cut.
TEST(UtilitiesTest, CopyStringBoundedCopiesAtMostSizeMinusTwo) {
  struct Case {
    const char* source;
    int size;
    int result;
    const char* copied;
  } cases[] = {
      {"abc", 4, 1, "ab"},  {"abc", 5, 4, "abc"}, {"abc", 9, 4, "abc"}, {"", 4, 1, ""},
      {"abc", 2, 1, ""},    {"", 2, 1, ""},       {"abc", 1, 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // The fill makes a write past the given size visible.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(CopyStringBounded(c.source, buffer, c.size), c.result) << c.source << " " << c.size;
    EXPECT_STREQ(buffer, c.copied) << c.source << " " << c.size;
    for (int i = c.size; i < 16; ++i) ASSERT_EQ(buffer[i], 'X') << "written past the size " << c.size;
  }
  char buffer[4] = {'X', 'X', 'X', 'X'};
  EXPECT_EQ(CopyStringBounded(nullptr, buffer, 4), -1);
  EXPECT_EQ(CopyStringBounded("abc", nullptr, 4), -1);
  EXPECT_EQ(CopyStringBounded("abc", buffer, 0), -1);
  EXPECT_EQ(CopyStringBounded("abc", buffer, -5), -1);
  EXPECT_EQ(buffer[0], 'X');
}

// Dots, commas and semicolons part the fields, and a fifth field is ignored. Blanks vanish even
// inside a number, so "1 0.2" is 10 and 2. Empty or unreadable fields become 0.
TEST(UtilitiesTest, SplitVersionText) {
  struct Case {
    const char16_t* text;
    int32_t expected[4];
  } cases[] = {
      {u"1, 2, 0, 15", {1, 2, 0, 15}},
      {u"1.2", {1, 2, 0, 0}},
      {u"1.2.3.4.5", {1, 2, 3, 4}},
      {u"\t3 ; 4 ", {3, 4, 0, 0}},
      {u"1,,2", {1, 0, 2, 0}},
      {u"1 0.2", {10, 2, 0, 0}},
      {u"25e-1.-25e-1", {3, -3, 0, 0}},  // halves round away from zero
      {u"x.7", {0, 7, 0, 0}},
      {u"99999999999.1", {2147483647, 1, 0, 0}},
      {u"", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t version[4] = {-1, -1, -1, -1};
    SplitVersionText(c.text, version);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(version[i], c.expected[i]) << "field " << i;
  }
}

TEST(UtilitiesTest, ProductVersionIsTheBuildsVersion) {
  ProductVersionInfo info;
  ASSERT_TRUE(GetProductVersionInfo(info));
  EXPECT_EQ(Text16(info.productName), u"Brask");
  EXPECT_EQ(std::string(String(info.productVersion).CStr()), BRASK_EXPECTED_VERSION);
  EXPECT_EQ(info.version[0], BRASK_EXPECTED_VERSION_MAJOR);
  EXPECT_EQ(info.version[1], BRASK_EXPECTED_VERSION_MINOR);
}

TEST(UtilitiesTest, FatalExitReportsAndThrows) {
  // Capturing has to start before the call. ADD_FAILURE, unlike FAIL, does not leave the test, so
  // the captured output is still fetched below.
  testing::internal::CaptureStdout();
  try {
    FatalExit("Out of bounds: 7");
    ADD_FAILURE() << "FatalExit returned";
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "ErrorClassSimple");
    EXPECT_STREQ(e.message, "Out of bounds: 7");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of bounds: 7\n");
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Error:ErrorClassSimple: Out of bounds: 7"), std::string::npos);
}

TEST(UtilitiesTest, NormaliseVectors) {
  Vec2 a{3, 4};
  EXPECT_EQ(&Vec2Normalize(a), &a);
  EXPECT_NEAR(a.x, 0.6f, 1e-6f);
  EXPECT_NEAR(a.y, 0.8f, 1e-6f);
  Vec3 b{0, -2, 0};
  Vec3Normalize(b);
  EXPECT_EQ(b.y, -1);
  Vec2 zero2;
  Vec3 zero3;
  // A length of 0 cannot be divided by, so zero vectors must come back unchanged.
  Vec2Normalize(zero2);
  Vec3Normalize(zero3);
  EXPECT_TRUE(zero2 == Vec2{});
  EXPECT_TRUE(zero3 == Vec3{});
}

TEST(UtilitiesTest, TransformCoordDividesByW) {
  Matrix4 translate;
  // Only the nonzero entries are set, so this relies on a new Matrix4 being all zeros. Points are
  // row vectors: the translation sits in row 3.
  for (int i = 0; i < 4; ++i) translate.m[i][i] = 1;
  translate.m[3][0] = 10;
  translate.m[3][1] = 20;
  translate.m[3][2] = 30;
  Vec3 out;
  TransformCoord(translate, out, {1, 2, 3});
  EXPECT_TRUE(out == (Vec3{11, 22, 33}));

  // w = z + 1: a perspective division.
  Matrix4 project;
  project.m[0][0] = project.m[1][1] = project.m[2][2] = 1;
  // Adds z to w: for z = 3, w is 3 + 1 = 4, and {2, 4, 3} becomes 0.5, 1 and 0.75.
  project.m[2][3] = 1;
  project.m[3][3] = 1;
  TransformCoord(project, out, {2, 4, 3});
  EXPECT_NEAR(out.x, 0.5f, 1e-6f);
  EXPECT_NEAR(out.y, 1, 1e-6f);
  EXPECT_NEAR(out.z, 0.75f, 1e-6f);
}

class Damage : public rkDynamicObject {
 public:
  float amount = 0;
  void CopyFrom(const rkDynamicObject& source) override {
    if (auto* d = dynamic_cast<const Damage*>(&source)) amount = d->amount;
  }
  rkDynamicObject* Create() const override { return new Damage; }
};

class FireDamage : public Damage {
 public:
  int burnTime = 0;
  void CopyFrom(const rkDynamicObject& source) override {
    // Copies the inherited amount, which would otherwise stay 0 in a new object.
    Damage::CopyFrom(source);
    if (auto* d = dynamic_cast<const FireDamage*>(&source)) burnTime = d->burnTime;
  }
  // Without this override, Create on a FireDamage would return a plain Damage, which has no
  // burnTime.
  rkDynamicObject* Create() const override { return new FireDamage; }
};

TEST(UtilitiesTest, CloneDynamicObjectKeepsClassAndFields) {
  FireDamage fire;
  fire.amount = 2.5f;
  fire.burnTime = 7;
  const rkDynamicObject& base = fire;
  rkDynamicObject* clone = CloneDynamicObject(&base);
  auto* copy = dynamic_cast<FireDamage*>(clone);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &fire);
  EXPECT_EQ(copy->amount, 2.5f);
  EXPECT_EQ(copy->burnTime, 7);
  copy->burnTime = 1;
  EXPECT_EQ(fire.burnTime, 7);
  delete clone;

  rkDynamicObject plain;
  clone = CloneDynamicObject(&plain);
  EXPECT_NE(clone, nullptr);
  delete clone;
  EXPECT_EQ(CloneDynamicObject(nullptr), nullptr);
}

}  // namespace
