#pragma once
// The show's own sin, cos, asin and atan2: one implementation compiled into
// the program on every platform, so that the tables and pictures built from
// them do not depend on whose C library the program links against. Each one
// evaluates in double-double arithmetic (about 100 bits) and rounds once, so
// its result is the correctly rounded value: the same as glibc's for every
// argument the show uses.

namespace vesk::maths {

double sin(double x);
double cos(double x);
// |x| <= 1; NaN beyond.
double asin(double x);
double atan2(double y, double x);

// Which function a recorder is told about.
enum class Function { sin, cos, asin, atan2 };

// Sees every call with its arguments (y is 0 for the one-argument functions).
// For tests that collect the arguments the show really uses; null in the show.
class ArgumentRecorder {
 public:
  virtual ~ArgumentRecorder() = default;
  virtual void called(Function function, double x, double y) = 0;
};
void set_argument_recorder(ArgumentRecorder* recorder);

}  // namespace vesk::maths
