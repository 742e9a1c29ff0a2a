#pragma once
#include <string>

#include "excel/open_error.h"

namespace soronea::test {

// Why the reader refuses the file; a file that opens fails the test (and gives NotFound).
excel::OpenFailure failureOf(const std::string& path);

}  // namespace soronea::test
