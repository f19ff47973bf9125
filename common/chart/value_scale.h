#pragma once
// The value axis of a plot: from 0 to a round number above the largest
// value shown, in steps of 1, 2 or 5 times a power of ten (about four of
// them), never finer than what a supply reports, with room above the
// largest value so that a steady line is not drawn on the plot's frame.

namespace kolvane {

struct ValueScale {
  double step;
  double top;  // the value at the plot's top line, a whole number of steps
};

// `resolution` is the smallest difference a supply reports in that unit
// (0.001 mA, 1 V): a finer step would give two lines the same label.
ValueScale ScaleFor(double largest, double resolution);

}  // namespace kolvane
