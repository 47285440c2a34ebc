// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/model_error.h"

namespace model {

namespace {

// Maps each error kind to a fixed text, which the constructor passes to std::runtime_error before
// it stores the kind.
const char* Message(ModelErrorKind kind)
{
    switch (kind) {
    case ModelErrorKind::Overflow:
        return "Floating point overflow";
    case ModelErrorKind::InvalidOperation:
        return "Invalid floating point operation";
    case ModelErrorKind::DivisionByZero:
        return "Floating point division by zero";
    }
    // Reached only by a value cast from outside the enumerators, since every case above returns.
    return "Invalid floating point operation";
}

}  // namespace

ModelError::ModelError(ModelErrorKind kind)
    : std::runtime_error(Message(kind))
    , kind_(kind)
{ }

}  // namespace model
