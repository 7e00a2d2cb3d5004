#pragma once
// A small dense float matrix with shared, reference-counted storage (copies of a handle share
// it until one of them writes), a linear-system solver and a determinant. Index and shape
// errors are reported through FatalExit (logged, ErrorMsg thrown).

#include <vector>

#include "core/Vector.h"

class matrixT {
 public:
  // An empty 0 x 0 matrix.
  matrixT() = default;
  // rows x columns, filled from values row by row when given, else zero.
  matrixT(int rows, int columns, const float* values = nullptr);
  matrixT(const matrixT& other);
  matrixT(matrixT&& other) noexcept;
  matrixT& operator=(const matrixT& other);
  matrixT& operator=(matrixT&& other) noexcept;
  ~matrixT();

  // Gives this handle a new representation of its own (count 1).
  void Create(int rows, int columns, const float* values = nullptr);
  // Gives this handle a private copy when its representation is shared.
  void MakeUnique();

  int GetRowCount() const { return rep ? rep->rowCount : 0; }
  int GetColumnCount() const { return rep ? rep->columnCount : 0; }
  // Handles sharing this one's representation (0 for an empty handle).
  int GetReferenceCount() const { return rep ? rep->referenceCount : 0; }

  // Element access; the writable form makes the representation unique first.
  float& operator()(int row, int column);
  float operator()(int row, int column) const;

  // Moves the row (from row column down) whose element in that column has the largest
  // absolute value up to row column. Returns -1 when that element is 0 (singular), the
  // index of the row swapped in, or 0 when no swap was needed.
  int Pivot(int column);

  // X with a * X = b. a must be square with as many rows as b. A singular a gives zeros.
  static matrixT Solve(const matrixT& a, const matrixT& b);
  // The determinant of the square a (0 when singular); a itself is not changed.
  static float Det(const matrixT& a);

 private:
  struct Representation {
    std::vector<std::vector<float>> rows;
    int rowCount = 0;
    int columnCount = 0;
    int referenceCount = 1;
  };

  void Release();
  void CheckIndex(int row, int column) const;

  Representation* rep = nullptr;
};

// Whether the segment p-q crosses the parallelogram with corner v0 and edges e1 and e2 (edge
// coordinates and segment parameter all in [0, 1]); false when they are parallel.
bool SegmentParallelogramIntersect(Vec3 v0, Vec3 e1, Vec3 e2, Vec3 p, Vec3 q);
