/*
 * Formats one file position; a null name prints as empty quotes.
 */
#include "core/FilePlace.h"

String FilePlace(const char* file, int line) {
  String place;
  if (line >= 1) place.Format("file:'%s', line: %i", file ? file : "", line);
  else place.Format("file:'%s'", file ? file : "");
  return place;
}
