#pragma once
#include <string>
#include <vector>

namespace soronea::engine {

// A sheet as the one who asked for the run saw it: its 1-based position in the workbook
// and the name listed for it there. The run shows the listed name, not the workbook's.
struct ListedSheet {
    int number = 0;
    std::string name;
};

struct SheetPair {
    ListedSheet sheet1;  // of workbook 1
    ListedSheet sheet2;  // of workbook 2
};

// What one comparison run compares.
struct ComparisonRequest {
    // As typed: the run resolves them; an empty path names no file.
    std::string path1, path2;
    // Compared in this order. None: the run asks for a selection.
    std::vector<SheetPair> pairs;
    // Both sides naming one path make workbook 2 a temporary copy of it, so that the marks
    // of both compared sheets can be left in the one workbook that stays open. False opens
    // the file twice, as a tool asked for exactly that does.
    bool copySamePath = true;
    // The names were read from the files when their sheets were listed: a sheet that holds
    // another name at its position now means the file changed since, and the run stops
    // before anything is painted. Off for a tool whose names are only labels.
    bool checkListedNames = false;
};

// Pairs the k-th sheet of side 1 with the k-th of side 2; sheets beyond the shorter list
// are not compared.
std::vector<SheetPair> pairBySelectionOrder(const std::vector<ListedSheet>& selected1,
                                            const std::vector<ListedSheet>& selected2);

}  // namespace soronea::engine
