// Whether standard error is a terminal (a console on Windows), where the
// converters show the control characters of names as ^X.
#pragma once

namespace converters {

bool StandardErrorIsTerminal();

}  // namespace converters
