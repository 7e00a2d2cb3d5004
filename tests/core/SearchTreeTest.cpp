/*
 * Exercises SearchTree as a map from names to values: Insert hands out a pointer to the new value,
 * or null for a name already present, and Find returns that same pointer later. The iteration
 * position lives in the tree itself, so NamesInOrder resets it before walking and leaves it at the
 * end. ThrownMessage turns a reported error into text that the tests can compare. Further tests
 * cover the mode without exceptions, clearing and names longer than the iterator's buffer.
 */
#include "core/SearchTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Takes the tree by non-const reference because walking moves its iterator. A second walk on the
// same tree therefore disturbs one in progress.
template <class T>
std::vector<std::string> NamesInOrder(SearchTree<T>& tree) {
  std::vector<std::string> names;
  char name[255];
  tree.ResetIterator();
  while (tree.GetNext(name)) names.push_back(name);
  return names;
}

// Returns an empty text when the call throws nothing, so an empty expectation in a table means
// success. Exceptions of other types pass through and fail the test.
template <class T, class Call>
std::string ThrownMessage(SearchTree<T>& tree, Call call) {
  try {
    call();
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "SearchTree");
    return e.message;
  }
  (void)tree;
  return "";
}

}  // namespace

TEST(SearchTreeTest, CaseInsensitiveByDefault) {
  SearchTree<int> tree;
  int* health = tree.Insert("Health");
  ASSERT_NE(health, nullptr);
  *health = 100;
  // A duplicate under case folding is refused, and the spelling inserted first is the one that
  // iteration reports.
  EXPECT_EQ(tree.Insert("HEALTH"), nullptr);
  EXPECT_EQ(tree.Find("health"), health);
  EXPECT_EQ(tree.Find(String("hEaLtH")), health);
  // Neither a prefix of a stored name nor a longer name that begins with it counts as a match.
  EXPECT_EQ(tree.Find("Healt"), nullptr);
  EXPECT_EQ(tree.Find("Healthy"), nullptr);
  EXPECT_EQ(NamesInOrder(tree), (std::vector<std::string>{"Health"}));

  int* x = tree.Insert(String("x"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(tree.Find("X"), x);
  EXPECT_EQ(tree.Find("x"), x);
}

TEST(SearchTreeTest, CaseSensitiveKeepsSpellingsApart) {
  // With true, names that differ only in case are separate entries, each with its own value.
  SearchTree<int> tree(true);
  int* a = tree.Insert("Health");
  int* b = tree.Insert("HEALTH");
  int* c = tree.Insert("health");
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  EXPECT_EQ(tree.Insert("Health"), nullptr);
  EXPECT_EQ(tree.Find("HEALTH"), b);
  EXPECT_EQ(tree.Find("health"), c);
  EXPECT_EQ(tree.Find("hEALTH"), nullptr);
  // 'H' (72) comes before 'h' (104); within one first character, insertion order.
  EXPECT_EQ(NamesInOrder(tree), (std::vector<std::string>{"Health", "HEALTH", "health"}));
}

TEST(SearchTreeTest, IteratesByFirstCharacterThenInsertionOrder) {
  SearchTree<int> tree;
  for (const char* name : {"b", "A", "a2", " blank", "~tilde", "B1"}) ASSERT_NE(tree.Insert(name), nullptr);
  // The groups follow the character codes, from the blank (32) to the tilde (126). Upper and lower
  // case share a group, so A precedes a2 and b precedes B1 purely by order of insertion.
  EXPECT_EQ(NamesInOrder(tree), (std::vector<std::string>{" blank", "A", "a2", "b", "B1", "~tilde"}));
  // A reset starts over; the end stays the end.
  EXPECT_EQ(NamesInOrder(tree).size(), 6u);
  // The walk above left the iterator at its end, and further calls keep returning null instead of
  // starting over.
  EXPECT_EQ(tree.GetNext(), nullptr);
  EXPECT_EQ(tree.GetNext(), nullptr);
}

TEST(SearchTreeTest, ReportsEmptyNamesAndCharactersOutOfRange) {
  SearchTree<int> tree;
  EXPECT_EQ(ThrownMessage(tree, [&] { tree.Insert(""); }), "Empty name string");
  // A null pointer is reported like an empty name. The cast picks the overload for C strings.
  EXPECT_EQ(ThrownMessage(tree, [&] { tree.Insert(static_cast<const char*>(nullptr)); }), "Empty name string");
  EXPECT_EQ(ThrownMessage(tree, [&] { tree.Find(""); }), "Empty name string");
  struct Case {
    const char* name;
    const char* expected;
  };
  // Accepted first characters run from 32 to 127. The message prints the character as a signed
  // value, so 0xE9 appears as 233 - 256 = -23. The literal after \x7f is split because the d and e
  // of "del" would otherwise be read as further hex digits.
  const Case cases[] = {
      {"\tname", "Character in name string out of range: 9"},
      {"\x1f", "Character in name string out of range: 31"},
      {"\x7f" "del", ""},  // 127 is the last character in range
      {"\xe9t\xe9", "Character in name string out of range: -23"},
      {"\x80", "Character in name string out of range: -128"},
      {"\xff", "Character in name string out of range: -1"},
      {"a\xe9", ""},  // only the first character selects a child
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownMessage(tree, [&] { tree.Insert(c.name); }), c.expected) << c.name;
  EXPECT_EQ(ThrownMessage(tree, [&] { tree.Find("\xe9"); }), "Character in name string out of range: -23");
  // This entry came from the table's last case, and only its ASCII letter is folded.
  EXPECT_NE(tree.Find("A\xe9"), nullptr);
  EXPECT_EQ(tree.Find("A\xc9"), nullptr);  // case folding is ASCII only

  // Throwing does not replace logging: the same messages also reach the log file, with the class
  // name in front.
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Error:SearchTree: Character in name string out of range: -23"), std::string::npos);
  EXPECT_NE(log.find("Error:SearchTree: Empty name string"), std::string::npos);
}

TEST(SearchTreeTest, WithoutThrowingFailuresReturnTheirValues) {
  SearchTree<int> tree;
  tree.SetThrowOnError(false);
  EXPECT_EQ(tree.Insert(""), nullptr);
  EXPECT_EQ(tree.Insert("\tx"), nullptr);
  int value = 5;
  // A failed lookup leaves the output variable untouched, which the check for 5 at the end
  // confirms.
  EXPECT_EQ(tree.GetValue("", value), 0);
  // The result 1 is also what a duplicate gives, so it does not tell a bad name from a repeated
  // one.
  EXPECT_EQ(tree.AddUnique("\tx", 3), 1);
  EXPECT_TRUE(tree.IsErrorSet());
  EXPECT_EQ(value, 5);
}

TEST(SearchTreeTest, GetValueAndAddUnique) {
  SearchTree<int> tree;
  // The two results run in opposite senses: AddUnique gives 0 when it adds, GetValue gives 1 when
  // it finds.
  EXPECT_EQ(tree.AddUnique("Speed", 3), 0);
  EXPECT_EQ(tree.AddUnique("SPEED", 9), 1);
  int value = 0;
  EXPECT_EQ(tree.GetValue("speed", value), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(tree.GetValue("slow", value), 0);
  EXPECT_EQ(value, 3);
  const SearchTree<int>& constTree = tree;
  EXPECT_EQ(*constTree.Find("Speed"), 3);
}

TEST(SearchTreeTest, ClearEmptiesTheTreeForReuse) {
  SearchTree<String> tree;
  for (int i = 0; i < 300; ++i) {
    String name;
    // The first character runs through 40 codes, 'A' to 'h', so some names share a case-folded
    // group. The number keeps all 300 names distinct, so Insert never returns null for the
    // dereference that follows.
    name.Format("%c%i", 'A' + i % 40, i);
    *tree.Insert(name) = name;
  }
  EXPECT_EQ(NamesInOrder(tree).size(), 300u);
  EXPECT_STREQ(tree.Find("c2")->CStr(), "C2");
  tree.Clear();
  EXPECT_EQ(tree.Find("C2"), nullptr);
  EXPECT_TRUE(NamesInOrder(tree).empty());
  // After Clear the name no longer counts as a duplicate, so inserting it again succeeds.
  EXPECT_NE(tree.Insert("C2"), nullptr);
  EXPECT_EQ(NamesInOrder(tree), (std::vector<std::string>{"C2"}));
}

TEST(SearchTreeTest, GetNextCutsLongNamesToTheBuffer) {
  SearchTree<int> tree;
  const std::string longName(400, 'n');
  tree.Insert(longName.c_str());
  // The tree stores and compares all 400 characters; only the copy handed out by the iterator is
  // cut, to 254 plus the terminator.
  EXPECT_NE(tree.Find(longName.c_str()), nullptr);
  char name[255];
  tree.ResetIterator();
  ASSERT_NE(tree.GetNext(name), nullptr);
  EXPECT_EQ(std::string(name), longName.substr(0, 254));
}
