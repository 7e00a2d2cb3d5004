/*
 * Several handles can point at one heap block that carries its own count; copying a handle raises
 * the count, and a write first splits off a private block. Det and Solve each reduce a working
 * matrix of their own column by column, with Pivot bringing up the largest element before anything
 * is divided by it. The segment test sets up three equations, rules out a zero determinant and
 * then solves them. The count is a plain int, so sharing handles between threads needs a lock
 * outside.
 */
#include "core/MatrixT.h"

#include <cmath>
#include <utility>

#include "core/Utilities.h"

matrixT::matrixT(int rows, int columns, const float* values) { Create(rows, columns, values); }

matrixT::matrixT(const matrixT& other) : rep(other.rep) {
  if (rep) ++rep->referenceCount;
}

matrixT::matrixT(matrixT&& other) noexcept : rep(std::exchange(other.rep, nullptr)) {}

matrixT& matrixT::operator=(const matrixT& other) {
  Representation* shared = other.rep;
  // Counted before Release, so that assigning a handle to itself takes the count from 1 to 2 and
  // back instead of deleting the block.
  if (shared) ++shared->referenceCount;
  Release();
  rep = shared;
  return *this;
}

matrixT& matrixT::operator=(matrixT&& other) noexcept {
  if (this != &other) {
    Release();
    rep = std::exchange(other.rep, nullptr);
  }
  return *this;
}

matrixT::~matrixT() { Release(); }

void matrixT::Release() {
  if (rep && --rep->referenceCount == 0) delete rep;
  rep = nullptr;
}

void matrixT::Create(int rows, int columns, const float* values) {
  if (rows < 0 || columns < 0) FatalExit("matrixT::Create(): Invalid matrix size!");
  Release();
  rep = new Representation;
  rep->rowCount = rows;
  rep->columnCount = columns;
  rep->rows.assign(rows, std::vector<float>(columns, 0.0f));
  if (values)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) rep->rows[r][c] = values[r * columns + c];
}

void matrixT::MakeUnique() {
  if (!rep || rep->referenceCount == 1) return;
  Representation* copy = new Representation(*rep);
  // Copying the block copied its count too; the new one has a single owner.
  copy->referenceCount = 1;
  --rep->referenceCount;
  rep = copy;
}

void matrixT::CheckIndex(int row, int column) const {
  if (row < 0 || column < 0 || row >= GetRowCount() || column >= GetColumnCount())
    FatalExit("matrixT::operator(): Index out of range!");
}

float& matrixT::operator()(int row, int column) {
  CheckIndex(row, column);
  MakeUnique();
  return rep->rows[row][column];
}

float matrixT::operator()(int row, int column) const {
  CheckIndex(row, column);
  return rep->rows[row][column];
}

int matrixT::Pivot(int column) {
  CheckIndex(column, column);
  MakeUnique();
  std::vector<std::vector<float>>& rows = rep->rows;
  int best = -1;
  float bestSize = 0;
  for (int r = column; r < rep->rowCount; ++r) {
    float size = std::fabs(rows[r][column]);
    if (size > bestSize) {
      best = r;
      bestSize = size;
    }
  }
  if (best < 0) return -1;
  if (best == column) return 0;
  std::swap(rows[best], rows[column]);
  return best;
}

float matrixT::Det(const matrixT& a) {
  int n = a.GetRowCount();
  if (n != a.GetColumnCount()) FatalExit("matrixT::Det(): Determinant a non-square matrix!");
  matrixT work(a);
  work.MakeUnique();
  float product = 1;
  for (int c = 0; c < n; ++c) {
    int pivot = work.Pivot(c);
    if (pivot < 0) return 0;
    std::vector<std::vector<float>>& rows = work.rep->rows;
    // Each swap flips the determinant's sign, while the row subtractions below leave it alone. For
    // rows (0, 2) and (3, 4) the swap gives -1, then the diagonal 3 and 2 make it -6.
    if (pivot > 0) product = -product;
    product *= rows[c][c];
    for (int r = c + 1; r < n; ++r) {
      float factor = rows[r][c] / rows[c][c];
      for (int j = c; j < n; ++j) rows[r][j] -= factor * rows[c][j];
    }
  }
  return product;
}

matrixT matrixT::Solve(const matrixT& a, const matrixT& b) {
  int n = a.GetRowCount();
  if (n != a.GetColumnCount() || n != b.GetRowCount()) FatalExit("matrixT::Solve():Inconsistent matrices!");
  int k = b.GetColumnCount();

  matrixT augmented(n, n + k);
  // This reference stays good through the Pivot calls: augmented is the block's only handle, so
  // MakeUnique does not replace it.
  std::vector<std::vector<float>>& aug = augmented.rep->rows;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) aug[r][c] = a.rep->rows[r][c];
    for (int c = 0; c < k; ++c) aug[r][n + c] = b.rep->rows[r][c];
  }

  matrixT x(n, k);
  for (int c = 0; c < n; ++c) {
    if (augmented.Pivot(c) < 0) return x;
    float pivot = aug[c][c];
    for (int j = c; j < n + k; ++j) aug[c][j] /= pivot;
    for (int r = c + 1; r < n; ++r) {
      float factor = aug[r][c];
      for (int j = c; j < n + k; ++j) aug[r][j] -= factor * aug[c][j];
    }
  }
  std::vector<std::vector<float>>& out = x.rep->rows;
  for (int col = 0; col < k; ++col) {
    // The diagonal is 1 by now, so going from the last row up needs no division: each unknown is
    // its right-hand value less the terms already solved.
    for (int r = n - 1; r >= 0; --r) {
      float value = aug[r][n + col];
      for (int s = r + 1; s < n; ++s) value -= aug[r][s] * out[s][col];
      out[r][col] = value;
    }
  }
  return x;
}

bool SegmentParallelogramIntersect(Vec3 v0, Vec3 e1, Vec3 e2, Vec3 p, Vec3 q) {
  // Setting p + t(q - p) equal to v0 + u*e1 + v*e2 and sorting the unknowns gives the columns e1,
  // e2, p - q and the right side p - v0.
  Vec3 pq = p - q;
  Vec3 pv = p - v0;
  const float m[9] = {e1.x, e2.x, pq.x, e1.y, e2.y, pq.y, e1.z, e2.z, pq.z};
  const float b[3] = {pv.x, pv.y, pv.z};
  matrixT system(3, 3, m);
  // Solve answers a singular system with zeros, which would pass the range test below as a hit, so
  // this case must leave first.
  if (matrixT::Det(system) == 0) return false;
  matrixT x = matrixT::Solve(system, matrixT(3, 1, b));
  for (int i = 0; i < 3; ++i)
    if (x(i, 0) < 0 || x(i, 0) > 1) return false;
  return true;
}
