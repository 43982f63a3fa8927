#pragma once

#include <functional>

namespace Reports {

// Told now and then how far a long piece of work has come: done of total steps, where each piece of work
// says what a step is (a record laid out, a page written). It hears 0 of total before the first step and
// total of total once the work is complete, before its result is kept; total is 0 when there is nothing to
// count. Answering false stops the work, which then leaves no result. It is told once per record or page,
// never per drawing item, so it costs nothing worth measuring; an empty function is never called.
using Progress = std::function<bool(int done, int total)>;

} // namespace Reports
