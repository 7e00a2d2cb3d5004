/*
 * Checks the matrix class and the segment test against results worked out another way:
 * determinants by cofactor expansion, solutions by multiplying back, errors by the thrown message
 * and its log line. Matrices are handles that share their elements and count references, so
 * several tests also check that an operation leaves its input or another handle alone. Value
 * arrays are given row by row.
 */
#include "core/MatrixT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "core/Error.h"

namespace {

// The thrown message of the call, and that it was logged as the system's error.
template <class F>
std::string ErrorOf(F call) {
  // Only ErrorMsg is caught; another exception type would leave this function and fail the test by
  // itself.
  try {
    call();
  } catch (const ErrorMsg& e) {
    std::string line = std::string("Error:ErrorClassSimple: ") + e.message;
    // Searched for, not compared, because the log may already hold lines from earlier calls.
    EXPECT_NE(ReadWholeFile("logfile.txt").find(line), std::string::npos) << line;
    return e.message;
  }
  return "(no error)";
}

// Cofactor expansion along the first row, independent of the elimination under test.
float CofactorDet(const matrixT& a) {
  // Needs at least one row: size 1 ends the recursion. For the "general" case below the first row
  // gives 2*4 + 3*11 + 1*8 = 49.
  int n = a.GetRowCount();
  if (n == 1) return a(0, 0);
  float sum = 0;
  for (int c = 0; c < n; ++c) {
    matrixT minor(n - 1, n - 1);
    // mk counts the columns of the minor and advances only when column c is not the one being
    // skipped, so the remaining columns close up.
    for (int r = 1; r < n; ++r)
      for (int k = 0, mk = 0; k < n; ++k)
        if (k != c) minor(r - 1, mk++) = a(r, k);
    sum += (c % 2 ? -1.0f : 1.0f) * a(0, c) * CofactorDet(minor);
  }
  return sum;
}

TEST(MatrixTest, Determinant) {
  const float swapped[] = {0, 1, 1, 0};
  const float zeroColumn[] = {1, 0, 2, 3, 0, 4, 5, 0, 6};
  const float general[] = {2, -3, 1, 2, 0, -1, 1, 4, 5};
  const float needsPivot[] = {0, 2, 1, 1, 1, 1, 3, 0, 2};
  const float fourByFour[] = {1, 2, 0, 1, 3, 1, 4, 0, 0, 5, 1, 2, 2, 0, 1, 3};
  const float dependentRows[] = {1, 2, 3, 2, 4, 6, 1, 0, 1};
  struct Case {
    const char* what;
    int n;
    const float* values;
    float det;
  } cases[] = {
      {"identity with rows swapped", 2, swapped, -1},
      {"a zero column", 3, zeroColumn, 0},
      {"general", 3, general, 49},
      {"zero in the first pivot place", 3, needsPivot, -1},
      {"4x4", 4, fourByFour, -74},
      {"dependent rows", 3, dependentRows, 0},
  };
  for (Case& c : cases) {
    matrixT a(c.n, c.n, c.values);
    EXPECT_NEAR(CofactorDet(a), c.det, 1e-4f) << c.what;
    EXPECT_NEAR(matrixT::Det(a), c.det, 1e-4f) << c.what;
    // i / n is the row and i % n the column of the flat index, so this compares the whole matrix
    // with its source after Det has run.
    for (int i = 0; i < c.n * c.n; ++i) EXPECT_EQ(a(i / c.n, i % c.n), c.values[i]) << "Det changed " << c.what;
  }
  EXPECT_EQ(matrixT::Det(matrixT(3, 3, zeroColumn)), 0);
  // A determinant without rows is the empty product, 1. CofactorDet is not asked, as its expansion
  // needs a row.
  EXPECT_EQ(matrixT::Det(matrixT(0, 0)), 1);
  const float five[] = {5};
  EXPECT_EQ(matrixT::Det(matrixT(1, 1, five)), 5);
}

TEST(MatrixTest, SolveWithTwoRightHandSides) {
  // The 0 in the first place forces a row exchange before the first division, and B's rows must
  // move along with A's.
  const float a[] = {0, 2, 1, 1, 1, 1, 3, 0, 2};
  const float b[] = {1, 0, 2, 5, -1, 3};
  matrixT A(3, 3, a), B(3, 2, b);
  matrixT X = matrixT::Solve(A, B);
  ASSERT_EQ(X.GetRowCount(), 3);
  ASSERT_EQ(X.GetColumnCount(), 2);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 2; ++k) {
      // Multiplies A by the solution and compares with B, one right-hand column k at a time, so no
      // solved values need to be written down.
      float sum = 0;
      for (int s = 0; s < 3; ++s) sum += A(r, s) * X(s, k);
      EXPECT_NEAR(sum, B(r, k), 1e-4f) << r << "," << k;
    }
  EXPECT_EQ(A(0, 0), 0) << "Solve changed its input";
}

TEST(MatrixTest, SolveOfSingularMatrixGivesZeros) {
  // The second row is twice the first while the right-hand sides are equal, so no solution exists;
  // the answer keeps its 2x1 shape and holds zeros.
  const float a[] = {1, 2, 2, 4};
  const float b[] = {1, 1};
  matrixT X = matrixT::Solve(matrixT(2, 2, a), matrixT(2, 1, b));
  ASSERT_EQ(X.GetRowCount(), 2);
  EXPECT_EQ(X(0, 0), 0);
  EXPECT_EQ(X(1, 0), 0);
}

TEST(MatrixTest, ShapeAndIndexErrorsAreReported) {
  matrixT square(3, 3), tall(3, 2), column(2, 1);
  const matrixT& constSquare = square;
  // The ErrorOf calls run while this array is being filled, so all errors have been raised before
  // the loop compares them.
  struct Case {
    const char* what;
    std::string message;
    std::string expected;
  } cases[] = {
      {"Det of 3x2", ErrorOf([&] { matrixT::Det(tall); }), "matrixT::Det(): Determinant a non-square matrix!"},
      {"Solve with non-square A", ErrorOf([&] { matrixT::Solve(tall, matrixT(3, 1)); }),
       "matrixT::Solve():Inconsistent matrices!"},
      {"Solve with too few rows in B", ErrorOf([&] { matrixT::Solve(square, column); }),
       "matrixT::Solve():Inconsistent matrices!"},
      {"row past the end", ErrorOf([&] { square(3, 0) = 1; }), "matrixT::operator(): Index out of range!"},
      {"negative column", ErrorOf([&] { (void)constSquare(0, -1); }), "matrixT::operator(): Index out of range!"},
      {"element of an empty handle", ErrorOf([&] { (void)matrixT()(0, 0); }),
       "matrixT::operator(): Index out of range!"},
      {"pivot past the end", ErrorOf([&] { tall.Pivot(2); }), "matrixT::operator(): Index out of range!"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, c.expected) << c.what;
}

TEST(MatrixTest, CopiesShareUntilWritten) {
  const float values[] = {1, 2, 3, 4};
  matrixT a(2, 2, values);
  matrixT b = a;
  EXPECT_EQ(a.GetReferenceCount(), 2);
  // Read through a const reference to select the const operator(); element access on the non-const
  // handle is the form that writes, and it gives b its own copy below.
  const matrixT& constB = b;
  EXPECT_EQ(constB(1, 1), 4);
  EXPECT_EQ(a.GetReferenceCount(), 2) << "reading does not copy";

  b(0, 0) = 9;
  EXPECT_EQ(a.GetReferenceCount(), 1);
  EXPECT_EQ(b.GetReferenceCount(), 1);
  EXPECT_EQ(a(0, 0), 1);
  EXPECT_EQ(b(0, 0), 9);

  matrixT c;
  c = b;
  const matrixT& same = c;
  // Assigned through a second name for c. Releasing the old elements before taking the new ones
  // would go wrong here if c were their last owner.
  c = same;
  EXPECT_EQ(b.GetReferenceCount(), 2);
  EXPECT_EQ(c.GetRowCount(), 2) << "assignment to itself keeps the matrix";
  // Create drops c's share, leaving b as the only owner, and the new element starts at 0.
  c.Create(1, 1);
  EXPECT_EQ(b.GetReferenceCount(), 1);
  EXPECT_EQ(c(0, 0), 0);
}

TEST(MatrixTest, PivotChoosesTheLargestMagnitude) {
  // |-3| is largest; of the equal sizes -3 and 3 the first wins.
  const float values[] = {1, 0, -3, 0, 3, 0};
  matrixT m(3, 2, values);
  matrixT shared = m;
  // Row 1 holds -3 and moves up to row 0, whose 1 goes down to row 1. The result is 0 when the row
  // stays in place and -1 when the column offers only zeros.
  EXPECT_EQ(m.Pivot(0), 1);
  EXPECT_EQ(m(0, 0), -3);
  EXPECT_EQ(m(1, 0), 1);
  EXPECT_EQ(shared(0, 0), 1) << "pivoting writes a private copy";

  const float noSwap[] = {5, 1, -5, 2};
  matrixT n(2, 2, noSwap);
  EXPECT_EQ(n.Pivot(0), 0);
  const float singular[] = {1, 0, 2, 0};
  matrixT s(2, 2, singular);
  EXPECT_EQ(s.Pivot(1), -1);
}

// The area is v0 + s*e1 + t*e2 with s and t from 0 to 1. In the skewed cases (1.5, 0.5) gives s =
// 1, t = 0.5, so the edge counts as inside, while (0.2, 0.5) gives s = -0.3 and misses. The wall
// is crossed at y = 2, where s = 0.25 and t = 0.001.
TEST(MatrixTest, SegmentParallelogramIntersect) {
  struct Case {
    const char* what;
    Vec3 v0, e1, e2, p, q;
    bool result;
  } cases[] = {
      {"through the middle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true},
      {"beside it", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.5f, 0.5f, 1}, {1.5f, 0.5f, -1}, false},
      {"segment stops short", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f}, false},
      {"parallel to the plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, false},
      {"segment of length 0", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, false},
      {"skewed: inside the parallelogram", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.5f, 0.5f, 1}, {1.5f, 0.5f, -1}, true},
      {"skewed: outside it", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.2f, 0.5f, 1}, {0.2f, 0.5f, -1}, false},
      {"upright wall", {0, 2, 0}, {4, 0, 0}, {0, 0, 1000}, {1, 0, 1}, {1, 5, 1}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SegmentParallelogramIntersect(c.v0, c.e1, c.e2, c.p, c.q), c.result) << c.what;
}

}  // namespace
