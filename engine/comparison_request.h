#pragma once
#include <string>
#include <vector>

#include "engine/side.h"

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

// A selected sheet that no pair holds: never compared, so never to be left unsaid.
struct UnpairedSheet {
    Side side = Side::One;
    std::string name;
    bool operator==(const UnpairedSheet&) const = default;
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
    // Selected sheets left out of every pair, said when the run ends.
    std::vector<UnpairedSheet> unpaired = {};
};

// Pairs the k-th sheet of side 1 with the k-th of side 2; sheets beyond the shorter list
// are not compared.
std::vector<SheetPair> pairBySelectionOrder(const std::vector<ListedSheet>& selected1,
                                            const std::vector<ListedSheet>& selected2);

// Pairs each sheet of `selected1` with the first sheet of `listed2` (workbook 2's sheets)
// listed under the same name; a sheet without a namesake is not compared.
std::vector<SheetPair> pairByName(const std::vector<ListedSheet>& selected1, const std::vector<ListedSheet>& listed2);

// The selected sheets of each side that `pairs` leaves out, side 1's first, in list order.
std::vector<UnpairedSheet> unpairedSheets(const std::vector<ListedSheet>& selected1,
                                          const std::vector<ListedSheet>& selected2, const std::vector<SheetPair>& pairs);
// "ファイル1のシート「在庫」は組になっていません。"
std::string unpairedText(const UnpairedSheet& sheet);

}  // namespace soronea::engine
