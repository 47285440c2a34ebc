// SPDX-License-Identifier: GPL-3.0-or-later
// The model's one error: an arithmetic failure, raised at the operation that
// caused it (recurrence.h) or by the logarithm and exponential themselves
// (extended_log_exp.h). A header of its own so that ln and exp, below the
// recurrence, need nothing of it.
#pragma once

#include <stdexcept>

namespace model {

enum class ModelErrorKind { Overflow, InvalidOperation, DivisionByZero };

// what() is the kind's fixed message, the text the user reads:
//   Overflow          "Floating point overflow"
//   InvalidOperation  "Invalid floating point operation"
//   DivisionByZero    "Floating point division by zero"
// Example: ModelError(ModelErrorKind::Overflow).what() is
// "Floating point overflow".
class ModelError : public std::runtime_error
{
public:
    explicit ModelError(ModelErrorKind kind);
    ModelErrorKind kind() const noexcept { return kind_; }

private:
    ModelErrorKind kind_;
};

}  // namespace model
