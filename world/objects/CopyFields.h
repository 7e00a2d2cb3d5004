#pragma once
// The copy of a class's plain fields where a class copies a chosen set of its members (an
// element's copy leaves out what belongs to its place in the world).

// Assigns each listed member of from to the same member of to, in the order listed.
template <class T, class... Members>
void CopyFields(T& to, const T& from, Members... members) {
  ((to.*members = from.*members), ...);
}
