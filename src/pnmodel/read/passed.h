// How a walk of a mapped model file tells the reader where it stands, so
// that the pages behind it can be given back while those read again are kept.
#pragma once

#include <cstddef>
#include <functional>

namespace pngen::pnmodel {

/// Told the offset a walk has passed, so that the reader can give back the pages behind it.
using PassedFn = std::function<void(std::size_t)>;
/// Told the bytes [from, to) that a walk reads again later, so that the reader keeps their
/// pages while it gives back the others.
using KeepFn = std::function<void(std::size_t from, std::size_t to)>;
/// Told the bytes [from, to) that a walk has read and will not need again soon, so that the
/// reader can give back their whole pages (from any thread).
using ReleaseFn = std::function<void(std::size_t from, std::size_t to)>;

}  // namespace pngen::pnmodel
