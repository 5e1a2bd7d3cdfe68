#pragma once

class HTag;
class HTextSource;

// The common face of the readers of outside text formats (the statement
// readers and the other import formats): a reader is made for one text,
// reads it once and is deleted by its caller.
class HTextFormat {
 public:
  virtual ~HTextFormat() = default;

  // Reads the whole source into a tree that the caller owns and deletes;
  // null when the text does not read as the format, or when the format has
  // no tree form.
  virtual HTag* Parse(HTextSource& source) = 0;

  // Two progress counters of the reader; what they count is the format's own.
  virtual int GetFirstCounter() const = 0;
  virtual int GetSecondCounter() const = 0;
};
