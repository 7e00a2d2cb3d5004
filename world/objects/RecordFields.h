#pragma once
// One list of a record's fields for both directions: a record writes its fields down once, in
// a template over the direction, and runs it with a RecordWriter to save and a RecordReader
// to load, so the two can never disagree on the order. io(a, b, c) passes a, b and c in turn;
// Since(version) tells whether a file of that version holds the fields that follow (a written
// file always does).

#include <cstdint>

#include "core/File.h"
#include "world/objects/WorldElemBase.h"

class RecordWriter {
 public:
  explicit RecordWriter(File& file) : file(file) {}
  // The fields in order.
  template <class... T>
  void operator()(const T&... values) {
    (Field(values), ...);
  }
  template <class T>
  void Field(const T& value) {
    file.Write(value);
  }
  void Field(const String& text) { file.WriteString(text); }
  // A narrower field kept as a 32-bit word.
  template <class T>
  void Word(const T& value) {
    file.Write(int32_t(value));
  }
  // A flag kept as a byte 0 or 1.
  void Flag(bool value) { file.Write(uint8_t(value ? 1 : 0)); }
  // An element reference: written as the element's handle, read as the bare handle that the
  // owner resolves once the whole level is read.
  template <class Pointer>
  void Element(const Pointer& element, const int32_t&) {
    SaveElemPtr(file, element.Get());
  }
  bool Since(int) const { return true; }

  File& file;
};

class RecordReader {
 public:
  explicit RecordReader(File& file) : file(file) {}
  template <class... T>
  void operator()(T&... values) {
    (Field(values), ...);
  }
  template <class T>
  void Field(T& value) {
    file.Read(value);
  }
  void Field(String& text) { file.ReadString(text); }
  template <class T>
  void Word(T& value) {
    int32_t word = 0;
    file.Read(word);
    value = T(word);
  }
  void Flag(bool& value) {
    uint8_t flag = 0;
    file.Read(flag);
    value = flag != 0;
  }
  template <class Pointer>
  void Element(Pointer& element, int32_t& handle) {
    element = nullptr;
    file.Read(handle);
  }
  bool Since(int version) const { return file.GetVersion() >= version; }

  File& file;
};
