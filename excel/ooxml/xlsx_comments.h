#pragma once
#include <string>
#include <unordered_map>

#include "excel/sheet.h"

namespace soronea::excel::xlsx {

// The display names of a persons part by person id, for the threaded comments.
using Persons = std::unordered_map<std::string, std::string>;
Persons readPersons(const std::string& xml, const std::string& path, const std::string& part);

// A sheet's comments part: one legacy note per comment, its author from the part's list.
void readComments(const std::string& xml, const std::string& path, const std::string& part, Sheet& sheet);

// A sheet's threaded comments: one note per thread, the first comment's text and author,
// the others as its replies. Read after the legacy comments, whose placeholder each
// thread replaces.
void readThreadedComments(const std::string& xml, const std::string& path, const std::string& part,
                          const Persons& persons, Sheet& sheet);

}  // namespace soronea::excel::xlsx
