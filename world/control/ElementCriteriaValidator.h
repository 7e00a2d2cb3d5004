#pragma once
// A test that accepts or refuses a world element: the picks along a ray and the element
// queries of world control ask it for every candidate.

class WorldElem;

class ElementCriteriaValidatorBase {
 public:
  virtual ~ElementCriteriaValidatorBase() = default;
  // True when the element may be taken.
  virtual bool IsValid(WorldElem* element) = 0;
};

class ElementCriteriaValidator : public ElementCriteriaValidatorBase {};
