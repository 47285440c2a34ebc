// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up check of the arithmetic the model relies on.
//
// Every result of the model assumes the x87 unit at 64-bit precision,
// rounding to nearest, with the invalid, division-by-zero and overflow
// exceptions masked (the model reads their flags). A library that changed
// the control word would silently change every figure, or crash the program
// at the first error, so the program checks it once at start.
#pragma once

#include <string>

namespace model {

// Empty when the x87 control word is as the model needs it; otherwise the
// message to show before the program stops, naming what is wrong, e.g.
// "The floating-point unit is set to 53-bit precision (x87 control word
// 0x027f); the model needs 64-bit precision, rounding to nearest and masked
// exceptions."
std::string CheckExtendedArithmetic();

}  // namespace model
