#pragma once
#include <string>
#include <vector>

#include "engine/folder_entry.h"
#include "engine/folder_walk.h"

namespace soronea::engine {

enum class NamePairing { SamePath, SimilarNames };

// The lines of a folder run, in path order: workbooks paired by relative path; with
// SimilarNames, a workbook left on one side also paired with the most similar name left
// on the other in the same folder (see similarNames). A path either walk could not take
// up is one Unreadable line.
std::vector<FolderEntry> pairFolders(const FolderListing& side1, const FolderListing& side2, NamePairing pairing);

// How alike two file names are for a similar-name pair, 0 to 1: 0 unless both have the same
// extension (case ignored); else 1 - (edit distance between the stems, in characters) /
// (the longer stem's length in characters).
double nameSimilarity(const std::string& name1, const std::string& name2);

// The least nameSimilarity of a similar-name pair.
constexpr double kSimilarNameThreshold = 0.6;

}  // namespace soronea::engine
