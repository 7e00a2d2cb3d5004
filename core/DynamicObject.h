#pragma once
// The small polymorphic base of the records that a game may replace by subclasses (damage,
// protection and action records): generic code creates a new object of the same dynamic
// class and copies one object into another without knowing the concrete class.

class rkDynamicObject {
 public:
  virtual ~rkDynamicObject() = default;
  // Copies the fields of source that this class knows; nothing in the base.
  virtual void CopyFrom(const rkDynamicObject& source) { (void)source; }
  // A new, default-constructed object of the receiver's own class; the caller owns it.
  virtual rkDynamicObject* Create() const { return new rkDynamicObject; }
  // Double dispatch: the target copies this object through its own CopyFrom.
  virtual void CopyTo(rkDynamicObject& target) const { target.CopyFrom(*this); }
};
