/*
 * Opens a workbook that should be refused and returns the reason; an exception other than
 * OpenError passes through to the caller.
 */
#include "tests/support/open_failure.h"

#include <gtest/gtest.h>

#include "excel/workbook_reader.h"

namespace soronea::test {

excel::OpenFailure failureOf(const std::string& path) {
    try {
        excel::readWorkbook(path);
    } catch (const excel::OpenError& e) {
        return e.failure();
    }
    ADD_FAILURE() << path << " opened";
    return excel::OpenFailure::NotFound;
}

}  // namespace soronea::test
